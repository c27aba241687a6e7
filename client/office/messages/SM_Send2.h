#pragma once
// "批量发送短信": one text message for each selected record of another
// window's list (receipts, or one kind of reminder), filled from the mode's
// template, shown for correction, deletion and export, then put into the
// server's send queue in requests the server takes. Modal; the opener sets SendMode,
// SourceView and SourceTable before showing it.
#include <QDialog>

#include "client/core/jobs/JobDialog.h"

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QAction;
class QFrame;
class QProgressBar;
class QToolButton;

namespace qv {

class DataGrid;
class MemTableModel;

class TFrm_SM_Send2 : public FirstShowDialog {
    Q_OBJECT
public:
    explicit TFrm_SM_Send2(QWidget* owner = nullptr);
    ~TFrm_SM_Send2() override;

    int SendMode = 0;
    DataGrid* SourceView = nullptr;
    MemTable* SourceTable = nullptr;

    void StartComposeThread();
    void StartQueueSmsThread();
    void SpeedButton3Click();  // 发送短信
    void SpeedButton2Click();  // 导出
    void N8Click();            // 删除

    QFrame* Panel1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // 发送短信
    QProgressBar* ProgressBar1 = nullptr;  // the messages queued while a send runs
    QToolButton* SpeedButton2 = nullptr;  // 导出
    QToolButton* SpBtClose = nullptr;     // 退出
    DataGrid* cxGrid1 = nullptr;          // the composed rows (key smstmpid)
    QAction* N8 = nullptr;                // 删除
    MemTable FDM_Master1;
    HttpClient NHP_Master1, NHP_Edit1;

protected:
    void FirstShow() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ComposeSmsRows(int mode);
    void QueueSmsRows(int mode, int accountId, int operatorId);
    void ShowQueueProgress(int queued, int total);
    void SetComposerBusy(bool on, const QString& text);
    void ClearComposerSort();
    void ShowComposerHint(const QString& text);
    // The keys of the source view's selected rows, in the view's order.
    std::vector<int64_t> SelectedSourceKeys(const char* keyField) const;

    TWaitSteps steps;
    MemTableModel* model_ = nullptr;
};

// The opener of both lists: right 0102003, then, for a list with rows, the
// composer shown modally.
void OpenBulkSmsComposer(QWidget* parent, DataGrid* sourceView, MemTable* sourceTable, int sendMode);

}  // namespace qv
