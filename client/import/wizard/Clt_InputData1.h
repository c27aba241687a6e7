#pragma once
// 导入数据: the import wizard of one kind. Page 1 picks the workbook and its
// sheet, page 2 maps the system's fields to the sheet's columns, page 3 lists
// what the run imported and what it did not. The workbook is read on a job
// thread behind the wait window when chosen (for its sheets' names) and again when
// going to page 2, and held for the run.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/import/logic/ImportKinds.h"
#include "client/import/logic/ImportRun.h"
#include "client/import/receipts/ReceiptImport.h"
#include "client/platform/spreadsheet/SheetData.h"

namespace qv {

// The session values an import uses, copied on the main thread as it starts: the job never
// reads the session's own while a reload writes them.
struct ImportSession {
    QString baseUrl, exeDir;
    int accountId = 0, operatorId = 0;
    import::ReceiptImportSettings receipts;
    SmsSettings sms;
    static ImportSession Take();
};

class TFrm_Clt_InputData1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_InputData1(QWidget* owner = nullptr);

    int ImportKind = import::kOwnersKind;  // set before the window is shown

    QLabel* Label1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Box_InputFlag = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // 选择文件
    QLabel* Label5 = nullptr;             // 查看导入模板
    QLabel* Label6 = nullptr;
    QComboBox* Box_Sheet = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QTableWidget* ValueListEditor1 = nullptr;  // 系统字段 / 文件字段
    QLabel* Label9 = nullptr;
    QTreeWidget* ListView3 = nullptr;  // 成功信息
    QLabel* Label10 = nullptr;
    QTreeWidget* ListView2 = nullptr;  // 错误信息
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // 上一步(&P)
    QPushButton* BitBtn2 = nullptr;  // 下一步(&N)
    QPushButton* BitBtn4 = nullptr;  // 退出(&C)
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* LB_OfficialURL = nullptr;

    HttpClient NHP_Edit1;

    // The file chosen on page 1 (what SpeedButton1 does after its dialog).
    void ChooseFile(const QString& path);
    void SpeedButton1Click();
    void Label5Click();
    void BitBtn1Click();
    void BitBtn2Click();
    void N1Click();
    void N2Click();
    void LB_OfficialURLClick();

    import::Mapping CurrentMapping() const;
    // The combo of a mapping row's value cell.
    QComboBox* MappingBox(int row) const;
    const sheet::Sheet* HeldSheet() const { return held_.get(); }

    void StartImportThread();
    void ImportJob(const ImportSession& session);  // job thread
    void ShowImportWait(bool on, const QString& text);
    // 0 shows the bar for count rows, 1 steps it by count rows, 2 hides it.
    void StepImportProgress(int step, int count = 0);

protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(int page);
    void FillMapping();
    void ExportList(QTreeWidget* list, const QString& fileName);
    // The run's lines are held until it ends (the lists are frozen meanwhile), then listed.
    void AddLines(const import::RunBatch& batch);
    void ShowRunLines();

    std::unique_ptr<sheet::Workbook> book_;  // the chosen file's sheets
    std::unique_ptr<sheet::Sheet> held_;     // the sheet of pages 2 and 3
    QStringList columns_;
    std::vector<std::pair<bool, QString>> pendingLines_;  // failed, line
};

// Opens the wizard modally for one kind (the ribbon's 业主资料, 导入收费项目 and 批量导入收据).
void RunDataImportWizard(QWidget* mainWindow, int kind);

}  // namespace qv
