#pragma once
// "表格列配置": the logged-in operator edits his column layout of one grid
// (caption, width, order, visibility of every column), saves it, goes back to
// the defaults, or copies it to other operators. Opened through
// OpenGridColCfg (GridHelpers.h) once RegisterGridColCfgEditor has run.
#include <QDialog>

#include "client/core/jobs/JobDialog.h"
#include <QPushButton>
#include <QStringList>
#include <atomic>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

class DataGrid;
class MemTableModel;

class TFrm_Clt_GridCfg : public FirstShowDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_GridCfg(QWidget* owner = nullptr);
    ~TFrm_Clt_GridCfg() override;

    QString GridName;  // set before showing
    // 1 once a save or a restore was started (and again when a save succeeded).
    int Changed = 0;
    // The staff ids picked for a copy; emptied before each pick and after each copy.
    QStringList CopyStaffIds;

    void StartLoadJob();
    void StartSaveJob();
    void StartRestoreJob();
    void StartCopyJob();

    // The three commands as the buttons run them.
    void SaveClick();     // "保存(&S)"
    void RestoreClick();  // "恢复默认列配置"
    void CopyClick();     // "复制操作员列配置"

    // What the commands ask and show; tests replace them.
    std::function<bool(const QString&)> AskQuestion;  // Yes/No box "询问"
    std::function<void(const QString&)> Inform;       // box "提示"
    // The staff picker in mode 2; the ticked staff ids, empty when cancelled.
    std::function<QStringList(QWidget*)> PickStaff;

    DataGrid* cxGrid1 = nullptr;
    QPushButton* SpeedButton7 = nullptr;  // "恢复默认列配置"
    QPushButton* SpeedButton6 = nullptr;  // "复制操作员列配置"
    QPushButton* BitBtn1 = nullptr;       // "保存(&S)"
    QPushButton* BitBtn3 = nullptr;       // "退出(&C)"
    MemTable FDM_Master1;
    HttpClient NHP_Edit1;
    TWaitSteps steps;

protected:
    void FirstShow() override;

private:
    void LoadJob(const QString& grid);
    void SaveJob(const QString& grid);
    void RestoreJob(const QString& grid);
    void CopyJob(const QString& grid, const QStringList& ids);
    void CopyLoadedRows();
    void PostPendingEdit();
    void Waiting(bool on, const QString& text);

    MemTableModel* model_ = nullptr;
};

// Opens the column editor for the grid after checking the right "0102603"
// (表格列配置, 新增); without it shows the refusal and returns 0. Returns 1
// when a save or restore was started. Main thread only.
int OpenGridColCfgWindow(const QString& gridName);
// Makes OpenGridColCfg and the "表格列配置" menu commands of the lists use
// this editor. Start-up calls it once.
void RegisterGridColCfgEditor();

}  // namespace qv
