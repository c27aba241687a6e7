#pragma once
// "发送短信": one free text queued to typed mobile numbers (each optionally
// with a contact after a comma) or numbers read from a text file. Modal.
#include <QString>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace qv {

class TFrm_Clt_SM_Send1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_SM_Send1(QWidget* owner = nullptr);
    ~TFrm_Clt_SM_Send1() override;

    void StartLoadPhrasesThread();
    void StartQueueThread();
    void FillPhraseBox();
    void BitBtn4Click();       // 发送(&S)
    void SpeedButton1Click();  // 导入客户: nothing to import yet
    void SpeedButton2Click();  // 清空号码
    void SpeedButton3Click();  // 清空内容
    void SpeedButton4Click();  // 导入文本: the file dialog
    // The file's lines into the numbers box; false (box unchanged, reason shown) when not read.
    bool ImportNumbersFile(const QString& path);
    void BoxPhraseChange(int index);
    void RichEdit2PropertiesChange();

    QGroupBox* GroupBox1 = nullptr;  // 接收手机号码和联系人
    QLabel* LabelHint = nullptr;
    QTextEdit* RichEdit1 = nullptr;  // numbers
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // 发送内容
    QTextEdit* RichEdit2 = nullptr;  // content
    QLabel* LB_CharCnt = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QComboBox* BoxPhrase = nullptr;
    QProgressBar* ProgressBar1 = nullptr;  // the messages queued while a send runs
    QPushButton* BitBtn4 = nullptr;  // 发送(&S)
    QPushButton* BitBtn1 = nullptr;  // 退出(&C)

    MemTable FDM_Master1;
    HttpClient NHP_Master1, NHP_Edit1;

    static QString TextFileFilter() { return QStringLiteral("文本文件(*.txt,*TXT) (*.txt *TXT)"); }

protected:
    void FirstShow() override;

private:
    void LoadPhrasesJob();
    void QueueTypedNumbers(const QString& numbers, const QString& content, int accountId, int operatorId);
    void ShowQueueProgress(int queued, int total);
    void SetSendBusy(bool on, const QString& text, bool focus);

    TWaitSteps steps;
};

}  // namespace qv
