#pragma once
// The staff picker "选择员工": the residential areas on the left, the staff of
// the chosen area on the right with check boxes, a keyword search above. The
// caller sets SelectMode, shows it modally and, when Confirmed is 1, reads the
// ticked rows (CheckedStaffIds).
//
// Its reads run on the main thread and block the dialog until the server
// answers: the areas when it is created, the staff when it is shown, when an
// area is clicked and when a search runs.
#include <QDialog>

#include "client/core/jobs/JobDialog.h"
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

class TFrm_Clt_StaffSelect1 : public FirstShowDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_StaffSelect1(QWidget* owner = nullptr);

    // Set by the caller before showing: 0 all staff in use, 1 staff who may
    // log in, 2 as 1 without the logged-in operator.
    int SelectMode = 0;
    int SortColumn = 0;
    int SortDirection = 1;  // 1 ascending, 0 descending
    QString Condition;      // "1=1" or the keyword clause of the last search
    int Confirmed = 0;

    // The staff ids of the ticked rows, in list order.
    QStringList CheckedStaffIds() const;

    void LoadStaff();
    void Search();
    void SortByColumn(int column);  // a click on the column's header

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;  // "确定"
    QToolButton* ToolButton4 = nullptr;  // "    退出    "
    QLabel* Label4 = nullptr;            // "关键词："
    QLineEdit* Edit3 = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // "查询"
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "部门"
    TreeView* TreeView1 = nullptr;
    QTreeWidget* ListView1 = nullptr;

    MemTable FDM_Master1, FDM_Department;
    HttpClient NHP_Master1, NHP_Department;

    // Column of ListView1 that carries the staff id (not shown).
    static constexpr int kStaffIdColumn = 4;

protected:
    void FirstShow() override;

private:
    void BuildAreaTree();
    void Confirm();

};

}  // namespace qv
