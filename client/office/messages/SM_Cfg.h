#pragma once
// "短信参数设置": the account set's text-message settings row: when a
// receipt's message is queued by itself, the default format, the gateway
// account the server sends with, and the six templates. Modal; a save the
// server accepts sets the session's message settings and closes.
#include <array>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/office/messages/SmsCfgLogic.h"
#include "common/MemTable.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qv {

class TFrm_SM_Cfg : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_SM_Cfg(QWidget* owner = nullptr);
    ~TFrm_SM_Cfg() override;

    void StartLoadCfgThread();
    void StartSaveCfgThread();
    void ShowSmsCfg();   // main thread: the loaded row into the controls
    void ApplySmsCfg(const SmsCfgValues& v);  // main thread: the session globals, then close
    void BitBtn4Click();
    // What a save sends, from the controls.
    SmsCfgValues CurrentValues() const;

    QTabWidget* PageControl1 = nullptr;  // 参数设置, 免责声明
    QComboBox* BoxSendType = nullptr;
    QComboBox* BoxDefaulttemplet = nullptr;
    QLineEdit* Edit3 = nullptr;      // 账号
    QLineEdit* MaskEdit2 = nullptr;  // 密码
    QTabWidget* PageControl2 = nullptr;  // the templates and the two reference tabs
    std::array<QPlainTextEdit*, 6> Memo{};  // Memo1 … Memo6
    QPushButton* BitBtn4 = nullptr;  // 保存(&S)
    QPushButton* BitBtn1 = nullptr;  // 退出(&C)

    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LoadCfgJob();
    void SaveSmsCfg(const SmsCfgValues& v, int64_t key);
    void SetCfgBusy(bool on, const QString& text, bool focus);

    TWaitSteps steps;
    bool loadFailed_ = false;
    SmsCfgValues loaded_;
};

}  // namespace qv
