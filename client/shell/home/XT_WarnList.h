#pragma once
// The reminder list: for one of four kinds (5 收费提醒, 6 合同提醒, 7 生日提醒,
// 8 业主提醒) the records that need the office's attention, in a grid whose
// columns come from the operator's layout, with check boxes for the rows a
// reminder message goes to. Modal; the opener sets WarnKind, shows it and
// frees it.
#include <QDialog>
#include <QPointer>
#include <functional>

#include "client/core/layouts/GridLayouts.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/shell/home/WarnListLogic.h"

class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QSplitter;
class QToolButton;

namespace qv {

class DataGrid;
class MemTableModel;
class TFrm_XT_WarnList;

// The windows of later modules that two of the list's buttons open. A button
// stays disabled while its hook is not set.
struct WarnListHooks {
    // "发送提醒短信": the bulk message composer with the list's grid as its
    // source view, FDM_Master1 as its source table and WarnKind as its mode;
    // it composes one message for each ticked row.
    std::function<void(TFrm_XT_WarnList* list)> sendReminderSms;
    // "转入开单": the main window's CopyReceiptToNew(0), after the hand-over
    // values of the focused row have been set.
    std::function<void()> copyReceiptToNew;
};
void SetWarnListHooks(WarnListHooks hooks);
const WarnListHooks& CurrentWarnListHooks();

class TFrm_XT_WarnList : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_XT_WarnList(QWidget* owner = nullptr);
    ~TFrm_XT_WarnList() override;

    int WarnKind = 0;       // set before showing
    QString GridName;       // the layout of the kind
    QString WarnCondition;  // the condition of the last list read

    void StartColumnJob();
    void StartLoadJob();
    void BuildColumns(const GridLayout& layout);  // main thread

    // The buttons' commands.
    void SpeedButton28Click();  // "查询"
    void SpeedButton1Click();   // "发送提醒短信"
    void SpeedButton2Click();   // "导出"
    void SpeedButton3Click();   // "转入开单"

    // What the list sends for its current choices (main thread).
    WarnListInputs CurrentInputs() const;

    QFrame* Panel1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;   // 转入开单
    QToolButton* SpeedButton1 = nullptr;   // 发送提醒短信
    QToolButton* SpeedButton2 = nullptr;   // 导出
    QToolButton* SpBtClose = nullptr;      // 退出
    QSplitter* Splitter1 = nullptr;
    QFrame* Panel_Filter = nullptr;        // kind 8 only
    QLabel* Label_Cutoff = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QComboBox* Box_Chargestatus = nullptr;
    QToolButton* SpeedButton28 = nullptr;  // 查询
    DataGrid* cxGrid1 = nullptr;
    QAction* N6 = nullptr;  // 刷新
    QAction* N8 = nullptr;  // 表格列配置
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    TWaitSteps steps;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SetUpKind();
    void ColumnJob(const QString& grid, const QString& key, bool grouping);
    void LoadJob(const WarnKindInfo& info, const QString& condition);
    void ShowContextMenu(const QPoint& at);
    void UpdateHookButtons();

    MemTableModel* model_ = nullptr;
    bool shown_ = false;
};

}  // namespace qv
