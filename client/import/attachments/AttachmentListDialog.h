#pragma once
// What the upload dialog and the bulk import share: the description label, the row buttons,
// the progress bar with its indicator, the grid of the eight attachment columns over
// FDM_Master1, the load job and the add-files job.
#include <QLabel>
#include <QProgressBar>
#include <QStringList>
#include <QToolButton>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QHBoxLayout;
class QPushButton;

namespace qv {

class ActivityIndicator;
class DataGrid;
class MemTableModel;
struct GridColumnSpec;

// The eight columns: 状态, 默认, 名称, 备注, 类型, 大小, 路径, 保密.
std::vector<GridColumnSpec> AttachmentColumns();

class AttachmentListDialog : public JobDialog {
    Q_OBJECT
public:
    explicit AttachmentListDialog(QWidget* owner, bool withCopyAndCamera);
    ~AttachmentListDialog() override;

    int ReferKind = 0;
    QString ListCondition;

    void StartLoadJob();
    void LoadRowsJob(const QString& condition);  // job thread
    // Chooses files with the file dialog (several, existing, no filter) and adds their rows.
    void SpBtAddClick();
    void StartAddFilesThread(const QStringList& files);
    void AddFilesJob(const QStringList& files);  // job thread
    void SpeedButton2Click();                    // 删除
    void SpeedButton4Click();                    // 清空
    // step 0: shown with the maximum, 1: one further, 2: hidden and reset.
    void ShowProgress(int step, int maximum = 0);
    // Posts the row being edited.
    void PostEditedRow();

    QLabel* Label1 = nullptr;
    QToolButton* SpBtAdd = nullptr;       // 选择图文
    QToolButton* SpeedButton1 = nullptr;  // 图像采集
    QToolButton* SpeedButton3 = nullptr;  // 复制图文
    QToolButton* SpeedButton2 = nullptr;  // 删除
    QToolButton* SpeedButton4 = nullptr;  // 清空
    QPushButton* BitBtn4 = nullptr;       // 保存(&O)
    QPushButton* BitBtn1 = nullptr;       // 退出(&C)
    QProgressBar* ProgressBar1 = nullptr;
    ActivityIndicator* Indicator = nullptr;
    DataGrid* cxGrid1 = nullptr;
    MemTable FDM_Master1;
    HttpClient NHP_Master1, NHP_File1;
    TWaitSteps steps;

    // Tests: the files the next "选择图文" takes instead of asking.
    static void SetChosenFilesForTest(std::function<QStringList()> chooser);

protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    QHBoxLayout* TopRow = nullptr;  // the row of the buttons; subclasses add their controls
    bool addMode_ = true;

private:
    MemTableModel* model_ = nullptr;
};

}  // namespace qv
