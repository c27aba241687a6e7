#pragma once
// The main window: a multiple-document frame with the ribbon that opens
// every module, the strip of child-window tabs at the bottom and the status
// bar. After it is shown it loads the session's settings on a job; the idle
// lock runs between session loads; closing asks once, logs out, removes the
// temporary folder and ends the program.
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/core/rights/Rights.h"
#include "client/core/jobs/WaitSteps.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace qv {

class ClickLabel;
class IdleTimeSource;
class InputIdleTracker;
class PageStrip;
class Ribbon;
class SessionIdleTime;

class TFrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_Main(QWidget* parent = nullptr);
    ~TFrm_Main() override;

    Ribbon* dxRibbon1 = nullptr;
    QMdiArea* MdiArea = nullptr;
    PageStrip* cxPageControl1 = nullptr;
    QList<ClickLabel*> StatusPanels;  // dxRibbonStatusBar1's panels 0 to 4
    QList<QIcon> cxImgs_Tree, cxImgs_Toolbar;

    HttpClient NHP_User, NHP_SysSet, NHP_DefaultData, NHP_SmsCfg;
    MemTable FDM_SysSet, FDM_DefaultData, FDM_SmsCfg;
    QTimer LockTM;

    // 0: the load of a new session, the first after start-up and the one after a change of
    // server, account set or operator: settings, receipt defaults and the home page. 1: a reload
    // of the same session (unlocked, system settings saved): the settings only.
    int ReloadFlag = 0;
    int NewTabSheet = -1;
    bool ExitWithoutQuestion = false;
    bool ReceiptEntryWasOpen = false;

    // ---- session load ----
    virtual void StartLoadJob();
    void LoadJob(int reloadFlag);
    void RefreshCaptionAndStatus();
    // Opens the home page, or loads the open one again for the session that has just begun.
    void OpenHomePage();

    // ---- child windows ----
    bool SelectChildWindow(const QString& caption);
    // Puts a module's window into the child area and shows it.
    QMdiSubWindow* ShowChildWindow(QWidget* window);
    // The page strip's tab of a window ShowChildWindow just opened.
    void AddChildTab(QMdiSubWindow* window);
    QStringList ChildCaptions() const;
    bool cxPageControl1CanClose(int index);

    // ---- window commands ----
    void dxBarLargeButton1Click();  // 层叠
    void dxBarLargeButton2Click();  // 平铺
    void dxBarLargeButton3Click();  // 排列图标
    void dxBarLargeButton4Click();  // 全部关闭
    void dxBarLargeButton5Click();  // 全部最小化

    // ---- module commands ----
    void RunModuleCommand(const QString& component);
    void CopyReceiptToNew(int mode);
    void B_M_URLClick();
    void dxBarLargeButton12Click();  // 安装目录
    void dxBarLargeButton13Click();  // 计算器
    // Enables each command whose window exists.
    void UpdateCommandStates();
    RightsSession Session() const;

    // ---- session commands and the idle lock ----
    void B_S_ConCfgClick();
    void B_S_ChangeActClick();
    void B_S_ChangeOPClick();
    void B_S_LockClick();
    void LockTMTimer();
    // Where the idle time comes from (tests give their own clock); not owned.
    void SetIdleTimeSource(IdleTimeSource* source) { idle_ = source; }

    // ---- exit ----
    void StartExitJob();
    void ExitJob();
    void FinishExit();
    void DeleteTmpFolder();

protected:
    // The dialogs and the logout of the session commands (tests replace them).
    virtual void RunConCfgDialog(int mode);
    virtual void RunLoginDialog(int mode);
    virtual void SendSessionLogout();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The child area's size for the windows that open in it; the home page's frame refuses to close.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildRibbon();
    void BuildStatusBar();
    // After a session command's dialogs: the load of a new session or a reload of the same one.
    void Reload(bool newSession);
    bool RefuseSessionCommand();

    TWaitSteps steps_;
    QPointer<QMdiSubWindow> homeFrame_;
    std::unique_ptr<InputIdleTracker> inputIdle_;
    std::unique_ptr<SessionIdleTime> sessionIdle_;
    IdleTimeSource* idle_ = nullptr;
    bool firstShow_ = true;
    bool exiting_ = false;
};

}  // namespace qv
