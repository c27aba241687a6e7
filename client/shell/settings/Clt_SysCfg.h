#pragma once
// "系统设置": an administrator edits the values of the account set's own
// settings (tab "功能设置") and the bill-number rules (tab "编号设置") and
// saves both in one request. Each rule row is checked as it is posted (see
// BillNumberRules.h). SettingsSaved tells the opener that the session's
// settings must be read again.
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "common/MemTable.h"
#include "client/core/requests/Requests.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

class ActivityIndicator;
class DataGrid;
class MemTableModel;

class TFrm_Clt_SysCfg : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_SysCfg(QWidget* owner = nullptr);
    ~TFrm_Clt_SysCfg() override;

    // 1 once a save succeeded; read by the command after the dialog has closed.
    int SettingsSaved = 0;

    void StartLoadJob();
    void StartRulesLoadJob();
    void StartSaveJob();
    // Posts a cell still being typed in and a pending row edit of both tables.
    void PostPendingEdits();

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // 功能设置
    QWidget* TabSheet2 = nullptr;  // 编号设置
    DataGrid* cxGDBTV_M1 = nullptr;
    DataGrid* cxGDBTV_M2 = nullptr;
    ActivityIndicator* AID_Tree = nullptr;
    QPushButton* BitBtn4 = nullptr;  // 保存(&S)
    QPushButton* BitBtn1 = nullptr;  // 退出(&C)

    MemTable FDM_Master1;  // settings
    MemTable FDM_Master2;  // bill-number rules
    HttpClient NHP_Master1, NHP_Master2, NHP_Edit1;


protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LoadJob();
    void RulesLoadJob();
    void SaveJob(const RequestBody& body);
    void RulesBusy(bool on);

    TWaitSteps steps;       // the settings grid and the wait window
    TWaitSteps rulesSteps;  // the rules grid, held by its own light read
    MemTableModel* model1_ = nullptr;
    MemTableModel* model2_ = nullptr;
    bool rulesLoading_ = false;
};

}  // namespace qv
