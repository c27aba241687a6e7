#pragma once
// The connection settings dialog "服务器配置": chooses the application server
// and proves that it answers. Mode 0 (start-up) connects at once with the
// stored server; modes 1 (main window) and 2 (login dialog) wait for the
// user. The test runs on a job behind the dialog's own wait window; the
// outcome is only in the connection globals (gConnected and the rest).
#include <QPointer>
#include <atomic>

#include "client/shell/startup/ConnectLogic.h"
#include "client/platform/widgets/FramelessDialog.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace qv {

class ClickLabel;

class TFrm_Clt_ConCfg : public FramelessDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_ConCfg(QWidget* owner = nullptr);
    ~TFrm_Clt_ConCfg() override;

    int ConCfgMode = 0;
    std::atomic<bool> ConnectTried{false};

    QLabel* Image1 = nullptr;
    QWidget* GridPanel1 = nullptr;
    QLabel* Image2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLabel *Label12 = nullptr, *Label5 = nullptr, *Label9 = nullptr, *Label13 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
    ClickLabel *LB_CopyRight_S = nullptr, *LB_OfficialURL = nullptr;

    HttpClient NHP_Conn;

    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();

    // The job body and its main-thread steps.
    void ConnectThread();
    void ShowConnectWait(bool on);
    void FillInputs(int mode, const QString& host, int port, const QString& accessCode);
    void ShowResult(const QString& text);
    void FocusAddress(int field);
    void CloseDialog();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void FormShow();
    void StartConnectJob();
    ConnectInputs CurrentInputs() const;

    TWaitSteps steps_;
    bool shown_ = false;
};

}  // namespace qv
