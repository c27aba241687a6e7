#pragma once
// The operation log of one owner record or one receipt: who did what and
// when, in the order the server wrote it. Read-only apart from the export.
#include <QDialog>

#include "client/core/jobs/JobDialog.h"
#include <QFrame>
#include <QToolButton>

#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

class DataGrid;
class MemTableModel;

class TFrm_Clt_OpLog : public FirstShowDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_OpLog(QWidget* owner = nullptr);
    ~TFrm_Clt_OpLog() override;

    int RecordId = 0;  // houseid (LogFlag 1) or saleid (LogFlag 2)
    int LogFlag = 0;

    void StartLoadJob();
    void LoadJob(int id, int flag);  // job thread

    QFrame* Panel1 = nullptr;
    QToolButton* SpBtAdd = nullptr;    // "导出"
    QToolButton* SpBtClose = nullptr;  // "退出"
    DataGrid* cxGrid1 = nullptr;
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    TWaitSteps steps;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* e) override;

private:
    MemTableModel* model_ = nullptr;
};

// Shows the log of the record modally (id: houseid or saleid; logflag 1
// owner, 2 receipt) and frees the window afterwards. Main thread only.
void ShowOpLog(int id, int logflag);

}  // namespace qv
