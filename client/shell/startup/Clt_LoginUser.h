#pragma once
// The login and lock dialog "系统登陆": the operator picks an account set
// and an operator from the server's lists, types the password and logs in
// on a job behind the dialog's own wait window. LoginMode 1 start-up, 2
// change of operator, 3 screen lock, 4 fresh login after a logout. The
// outcome is gLoggedIn and the operator globals.
#include <QPointer>
#include <atomic>

#include "client/platform/widgets/FramelessDialog.h"
#include "client/core/http/HttpClient.h"
#include "client/shell/startup/LoginLogic.h"
#include "common/MemTable.h"
#include "client/core/jobs/WaitSteps.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace qv {

class ActivityIndicator;
class ClickLabel;
class MemTableModel;
class PopupEdit;

class TFrm_Clt_LoginUser : public FramelessDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_LoginUser(QWidget* owner = nullptr);
    ~TFrm_Clt_LoginUser() override;

    int LoginMode = kLoginStartup;
    int PickKind = kPickAccountSets;
    QString PickCondition;
    QString SearchCondition = QStringLiteral(" 1=1");

    QLabel* Image1 = nullptr;
    ClickLabel* LB_Ver = nullptr;
    QWidget* GridPanel1 = nullptr;
    QLabel* Image2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel *Label4 = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    PopupEdit *Box_LoginAct = nullptr, *Box_LoginUser = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    ClickLabel *LB_CopyRight_S = nullptr, *LB_OfficialURL = nullptr;

    // The picker panel both boxes drop down.
    QFrame* PL_Login = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton *SpBtSearch = nullptr, *SpBtClear = nullptr, *SpBtRefresh = nullptr, *SpBtClose = nullptr;
    QTableView* cxGrid1 = nullptr;  // the view cxGDBTV_Q over FDM_Pop
    ActivityIndicator* AID_PopData = nullptr;

    HttpClient NHP_User;
    HttpClient NHP_Pop;
    MemTable FDM_Pop;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void Box_LoginActPropertiesInitPopup();
    void Box_LoginUserPropertiesInitPopup();
    void SpBtSearchClick();
    void SpBtRefreshClick();
    void SpBtClearClick();
    void SpBtCloseClick();
    void LB_VerClick();

    void SetupPicker();
    QString BuildPickCondition();
    void PickRow();
    bool PickerLoading() const { return loading_; }

    // Job bodies and their main-thread steps.
    void LoginThread();
    void LoadThread();
    void ShowLoginWait(bool on, const QString& text);
    void ShowLoginQueued(int round);
    void ShowPickerBusy(bool on);
    void ShowResult(const QString& text);
    void CloseDialog();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void BuildPickerPanel();
    void StartLoadThread();
    void StartLoginThread();
    PopupEdit* PickerBox() const;
    void ClosePicker();
    int CurrentPickRow() const;

    TWaitSteps steps_;
    int waitRound_ = 0;  // counts the login waits' starts and ends, so a late notice finds its own
    MemTableModel* popModel_ = nullptr;
    bool loading_ = false;
    // The inputs of the running list job, copied before it starts.
    struct PickRequest {
        int kind = kPickAccountSets;
        int account = 0;
        int operatorId = 0;
        QString condition;
    } pickRequest_;
    // The inputs of the running login job, copied before it starts.
    LoginRequest request_;
    QString accountName_, operatorName_;
    bool remember_ = false;
};

}  // namespace qv
