#pragma once
// "更改登陆密码": the logged-in operator changes his own login password (the
// server checks the old one) or resets it to an empty password. Nothing in
// the session changes; the new password counts from the next login.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

// The local checks of 保存: "" when the new password may be sent, else the
// message ("两次新密码不一致，请重新输入！", "新密码内容太长，请重新输入！").
QString CheckNewPassword(const QString& newPwd, const QString& repeat);

class TFrm_Clt_UserChangePWD : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_UserChangePWD(QWidget* owner = nullptr);

    // "editflag" of the request: 2 change, 0 reset to empty.
    int PwdEditFlag = 2;

    void BitBtn1Click();       // 保存
    void SpeedButton1Click();  // 重置密码为空
    void StartSaveJob();

    // The question box of the reset; tests replace it.
    std::function<bool(const QString&)> AskQuestion;

    QLineEdit* ComboBox1 = nullptr;  // the operator's name, read-only
    QLineEdit* MaskEdit1 = nullptr;  // old password
    QLineEdit* MaskEdit2 = nullptr;  // new password
    QLineEdit* MaskEdit3 = nullptr;  // new password again
    QPushButton* BitBtn1 = nullptr;  // 保存(&S)
    QPushButton* BitBtn2 = nullptr;  // 退出(&C)
    QPushButton* SpeedButton1 = nullptr;  // 重置密码为空
    HttpClient NHP_Edit1;


protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TWaitSteps steps;
};

}  // namespace qv
