#pragma once
// 批量选择收费项目: the charge items in use, by category, searched and paged;
// the ticked ones are appended to the receipt being entered, one line each
// (an item already among the lines is skipped). With "连续选择" the window
// stays open for a further choice. Opened modally by the receipt entry.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/layouts/GridColumnBuilder.h"

class QSplitter;

namespace qv {

class ActivityIndicator;
class DataGrid;
class TreeView;

class TFrm_Clt_GoodsSel1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_GoodsSel1(QWidget* owner = nullptr);

    // Set by the opener before exec(): the receipt's line table (shaped as a
    // "v_ss_saledetail" read, its beforePost the line computation), its grid
    // and the mode (0). Only the table is written.
    MemTable* LinesTable = nullptr;
    DataGrid* LinesGrid = nullptr;
    int Mode = 0;

    RecordList* List = nullptr;  // the items: paging members, QueryCondition, FullCondition, FDM_Master1
    HttpClient NHP_File1{30000, 5000};

    // Left.
    QTabWidget* PageControl1 = nullptr;  // the page "类别"
    TreeView* TreeView1 = nullptr;
    ActivityIndicator* AID_Tree = nullptr;
    QMenu* TreePop1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    // Tool bar.
    QFrame* ToolBar1 = nullptr;
    QToolButton* ToolButton7 = nullptr;  // 新增, hidden
    QToolButton* ToolButton8 = nullptr;  // 修改, hidden
    QToolButton* ToolButton1 = nullptr;  // 选择
    QToolButton* ToolButton4 = nullptr;  // 退出
    // Search bar.
    QFrame* Panel3 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;  // 查询
    QCheckBox* CheckBox1 = nullptr;       // 连续选择
    // Grid popup beyond 刷新.
    QAction* N3 = nullptr;  // 新增产品
    QAction* N4 = nullptr;  // 修改产品
    QAction* N1 = nullptr;  // 表格列配置

    void SpeedButton1Click();  // the search
    void ToolButton1Click();   // 选择: append the ticked items
    void LoadCategoryTree();
    void StartColumnJob();

protected:
    void FirstShow() override;

private:
    void BuildLayout();
    void BuildMenus();
    void ApplyLayout(const GridLayout& layout);
    void OpenEditor(int openMode);
};

}  // namespace qv
