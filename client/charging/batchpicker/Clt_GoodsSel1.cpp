/*
 * Lets the operator tick charge items in a paged list and copies them into the line table the
 * opener has supplied. The list's condition is put together from the search text, the selected
 * category and a fixed filter, and each fetched page gets its pictures before it is shown.
 * Choosing collects the keys of the ticked rows and leaves the copying to AppendPickedItems, which
 * calls back to untick each row it has dealt with. LinesTable and LinesGrid have to be set before
 * the dialog runs; adding and editing items goes through the registered editor hook.
 */
#include "client/charging/batchpicker/Clt_GoodsSel1.h"

#include <QDate>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/basedata/patterns/ListWindowParts.h"
#include "client/charging/batchpicker/GoodsSelEditorHook.h"
#include "client/charging/batchpicker/GoodsSelRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/Requests.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

namespace {

// Shared by the column job and the column configuration entry, so both work on the same layout.
const QString kGridName = QStringLiteral("选择收费项目主项");

}  // namespace

TFrm_Clt_GoodsSel1::TFrm_Clt_GoodsSel1(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("Frm_Clt_GoodsSel1"));
    setWindowTitle(QStringLiteral("批量选择收费项目"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    ListSpec spec;
    spec.table = QStringLiteral("v_aa_chargeitemlist a");
    spec.keyField = QStringLiteral("chargeitemid");
    spec.sort = QStringLiteral("chargeitemid asc");
    spec.moduleRow = 7;
    spec.paged = true;
    spec.ownAreaOnly = false;
    List = new RecordList(this, spec);
    // The condition is built when the list asks for it, so it follows the current tree selection
    // without the tree having to store anything in QueryCondition.
    List->fixedCondition = [this] {
        return GoodsListCondition(List->QueryCondition, TreeLevelCondition(TreeView1, TreeView1->selectedNode()));
    };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    // Still on the read's job, behind the wait window: the pictures of the page.
    List->afterFetch = [this] {
        // Pictures use NHP_File1, a client of this dialog's own. Each item with a picture name
        // costs one request, so a full page can take noticeably longer than its rows alone.
        LoadItemPictures(List->FDM_Master1,
                         [this](const QString& uid) { return PostGetFile(NHP_File1, QStringLiteral("1"), uid); });
    };
    // Rows are ticked here, never opened by a double click.
    disconnect(List->cxGrid1, &DataGrid::rowDoubleClicked, List, nullptr);
    List->cxGrid1->setIndicatorFitted();

    // BuildMenus needs the TreeView1 made by BuildLayout, so the two can't be swapped.
    BuildLayout();
    BuildMenus();
    setMinimumSize(835, 500);
    resize(924, 508);
}

void TFrm_Clt_GoodsSel1::BuildLayout() {
    // Left: the category tree.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TreeView1 = MakeListTree(PageControl1, "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionAlwaysVisible(true);
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    PageControl1->addTab(TreeView1, QStringLiteral("类别"));
    AID_Tree = MakeTreeIndicator(TreeView1, "AID_Tree");
    AID_Tree->move(8, 8);
    // A click always starts again at page 1, because the page reached in one category may not
    // exist in another.
    connect(TreeView1, &TreeView::nodeClicked, List, [this](QTreeWidgetItem*) { List->ReadFirstPage(); });

    // Tool bar: 新增 and 修改 hidden (the grid's menu reaches them), 选择, 退出.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(46);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(6, 2, 6, 2);
    ToolButton7 = MakeIconButton(ToolBar1, "ToolButton7", QStringLiteral("新增"), IconKind::RecordAdd, 24);
    ToolButton8 = MakeIconButton(ToolBar1, "ToolButton8", QStringLiteral("修改"), IconKind::RecordEdit, 24);
    ToolButton1 = MakeIconButton(ToolBar1, "ToolButton1", QStringLiteral("选择"), IconKind::RecordSaveClose, 24);
    ToolButton4 = MakeIconButton(ToolBar1, "ToolButton4", QStringLiteral("    退出    "), IconKind::Exit, 24);
    ToolButton7->hide();
    ToolButton8->hide();
    for (QToolButton* b : {ToolButton7, ToolButton8, ToolButton1, ToolButton4}) bar->addWidget(b);
    bar->addStretch(1);
    connect(ToolButton1, &QToolButton::clicked, this, &TFrm_Clt_GoodsSel1::ToolButton1Click);
    // reject() only closes the dialog. Lines appended by earlier choices stay in LinesTable.
    connect(ToolButton4, &QToolButton::clicked, this, [this] { reject(); });
    connect(ToolButton7, &QToolButton::clicked, List, &RecordList::AddClick);
    connect(ToolButton8, &QToolButton::clicked, List, &RecordList::EditClick);
    // Tracking sets the enabled state now and again at each later registration, so the buttons
    // need no check of their own for a missing editor.
    TrackGoodsSelEditorControl(ToolButton7);
    TrackGoodsSelEditorControl(ToolButton8);

    // Search bar.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* search = new QHBoxLayout(Panel3);
    search->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("请输入查询关键词："), Panel3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("编号/名称/助记码/规格型号/条码"));
    Edit1->setMinimumWidth(240);
    Label1->setBuddy(Edit1);
    SpeedButton1 = MakeIconButton(Panel3, "SpeedButton1", QStringLiteral("查询"), IconKind::Search, 16);
    CheckBox1 = new QCheckBox(QStringLiteral("连续选择"), Panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    search->addWidget(Label1);
    search->addWidget(Edit1);
    search->addWidget(SpeedButton1);
    search->addStretch(1);
    search->addWidget(CheckBox1);
    // Enter in the text and the button share one handler, so both restart at page 1.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_GoodsSel1::SpeedButton1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_GoodsSel1::SpeedButton1Click);

    auto* right = new QWidget(this);
    auto* rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(0);
    rightLay->addWidget(Panel3);
    rightLay->addWidget(List->cxGrid1, 1);
    List->PagerPanel->setFixedHeight(21);
    rightLay->addWidget(List->PagerPanel);
    // The list's own button row is not used: the tool bar takes its place.
    List->Panel2->hide();

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(PageControl1);
    Splitter1->addWidget(right);
    // Extra width goes to the right side; the tree keeps its size when the dialog grows.
    Splitter1->setStretchFactor(1, 1);
    // 185 + 739 = 924, the width the constructor gives the dialog.
    Splitter1->setSizes({185, 739});
    Splitter1->setChildrenCollapsible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(Splitter1, 1);
}

void TFrm_Clt_GoodsSel1::BuildMenus() {
    // The last argument is the reload callback, which runs the same tree load as FirstShow.
    TreePop1 = MakeTreeMenu(this, TreeView1, "TreePop1", "MenuItem13", "MenuItem16", "MenuItem17",
                            [this] { LoadCategoryTree(); })
                   .menu;

    // 刷新, 新增产品, 修改产品, 表格列配置: no export here.
    QMenu* pop = RestartListPopup(List);
    N3 = pop->addAction(QStringLiteral("新增产品"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = pop->addAction(QStringLiteral("修改产品"));
    N4->setObjectName(QStringLiteral("N4"));
    pop->addSeparator();
    N1 = CreateGridColCfgAction(kGridName, this, [this] { StartColumnJob(); });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);
    // The entries go through the list's own add and edit handlers, which reach the editor through
    // List->openEditor, that is OpenEditor here.
    connect(N3, &QAction::triggered, List, &RecordList::AddClick);
    connect(N4, &QAction::triggered, List, &RecordList::EditClick);
    TrackGoodsSelEditorControl(N3);
    TrackGoodsSelEditorControl(N4);
}

// Query and page are reset before the jobs start, so the first read finds an unfiltered condition
// and page 1.
void TFrm_Clt_GoodsSel1::FirstShow() {
    setWindowTitle(QStringLiteral("批量选择收费项目"));
    SetChildFormSize(this);
    CentreOnScreen();
    List->QueryCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    LoadCategoryTree();
    StartColumnJob();
}

void TFrm_Clt_GoodsSel1::LoadCategoryTree() {
    // Without qv:: the name would resolve to this method, which takes no arguments.
    qv::LoadCategoryTree(this, List, QStringLiteral("aa_chargeitemtype"), TreeView1, QStringLiteral("chargeitemtypeid"),
                         AID_Tree);
}

void TFrm_Clt_GoodsSel1::StartColumnJob() {
    StartListColumnJob(this, List, kGridName, QStringLiteral("chargeitemid"),
                       [this](const GridLayout& layout) { ApplyLayout(layout); });
}

void TFrm_Clt_GoodsSel1::ApplyLayout(const GridLayout& layout) {
    // The old rows are dropped before the columns change. Until the next read opens the table,
    // ToolButton1Click treats it as having no ticked items.
    List->FDM_Master1.close();
    // The layout is const, so the standard items and the description flag are applied to a copy.
    std::vector<GridColumnSpec> columns = layout.columns;
    ApplyStandardItems(columns);
    for (GridColumnSpec& c : columns)
        if (c.editor == EditorKind::ImageCombo) c.showDescriptions = true;
    List->cxGrid1->setColumns(std::move(columns));
    // The layout's field list is not used: the read asks for every column.
}

void TFrm_Clt_GoodsSel1::SpeedButton1Click() {
    // An empty text gives " 1=1". The selected category still applies, since fixedCondition adds
    // it at the read.
    List->QueryCondition = GoodsSearchCondition(Edit1->text());
    PageFirst(List->Pager);
    List->StartRead();
}

void TFrm_Clt_GoodsSel1::ToolButton1Click() {
    DataGrid* grid = List->cxGrid1;
    QItemSelectionModel* sel = grid->view()->selectionModel();
    // The ticked rows in the order they were ticked.
    std::vector<QPersistentModelIndex> ticked;
    // Runs parallel to ticked: entry i of both belongs to the same row. AppendPickedItems knows
    // just the keys and reports i back, which the callback turns into a row to untick.
    std::vector<QString> keys;
    MemTable& items = List->FDM_Master1;
    // With the table closed the field is -1, the loop skips every row, and the operator gets the
    // hint to tick something.
    const int keyField = items.isOpen() ? items.fieldIndex("chargeitemid") : -1;
    // selectedRows returns a row only when all its columns are selected, one index per row, so no
    // item is collected twice.
    for (const QModelIndex& idx : sel->selectedRows(0)) {
        // Sorting or filtering can make the view's row differ from the table's, so the index is
        // mapped to a source row before the table is read.
        const int src = grid->sourceRow(grid->gridModel()->viewRowOf(idx));
        if (keyField < 0 || src < 0 || src >= items.recordCount()) continue;
        ticked.emplace_back(idx);
        keys.push_back(QString::fromStdString(items.textAt(src, keyField)));
    }
    if (keys.empty()) {
        ShowHint(QStringLiteral("请勾选产品！"));
        return;
    }
    PickOutcome out;
    // Both grids are held still while lines are added and rows unticked, and released in reverse
    // order. LinesGrid may be null, so each use is guarded.
    grid->beginUpdate();
    if (LinesGrid) LinesGrid->beginUpdate();
    if (LinesTable) {
        // Rows are unticked one at a time as they are finished. After a failure, the failed item
        // and those not yet reached are still ticked and can be chosen again.
        out = AppendPickedItems(items, keys, *LinesTable, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                [&](size_t i) { sel->select(ticked[i], QItemSelectionModel::Deselect | QItemSelectionModel::Rows); });
    } else {
        out.error = QStringLiteral("操作失败：没有收据明细！");
    }
    if (LinesGrid) LinesGrid->endUpdate();
    grid->endUpdate();
    if (!out.error.isEmpty()) ShowHint(out.error);
    if (!CheckBox1->isChecked()) accept();
}

// Only an add takes the category from the tree, and only one with a positive id; otherwise the
// request keeps 0 and an empty name. An edit finds its item through the grid's focused row.
void TFrm_Clt_GoodsSel1::OpenEditor(int openMode) {
    GoodsSelEditorRequest r;
    r.openMode = openMode;
    if (openMode == 0) {
        const std::optional<NODEDATA> node = NodeData(TreeView1->selectedNode());
        if (node && node->id > 0) {
            r.presetTypeId = node->id;
            r.presetTypeName = node->name;
        }
    }
    OpenGoodsSelEditor(this, List->cxGrid1, r);
}

}  // namespace qv
