/*
 * Runs a paged query window through two kinds of background job, a load of one page and a delete
 * of the ticked rows. A tree click, a search or a pager button first changes the pager state, the
 * derived window's condition or both, and then calls StartLoadThread. That job copies both on the
 * main thread, reads into FDM_Master1, and returns to the main thread to correct the pager and its
 * buttons. A delete works by row keys instead of positions and puts the ticks of the surviving
 * rows back once the model has been reset.
 */
#include "client/office/smsquery/DateTreeQueryWindow.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/QueryConditions.h"
#include "client/office/smsquery/QueryPager.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

namespace {

// The key of a table row as a whole number; false for a row without one.
bool KeyAt(const MemTable& t, int row, int keyCol, int64_t& key) {
    // A number may arrive as an integer or as a double, so 12 and 12.0 both give key 12. Any other
    // content, such as text, returns false and leaves key as it was.
    const Value& v = t.valueAt(row, keyCol);
    if (auto* i = std::get_if<int64_t>(&v)) key = *i;
    else if (auto* d = std::get_if<double>(&v)) key = static_cast<int64_t>(*d);
    else return false;
    return true;
}

}  // namespace

// BuildTree has to run before BuildLayout, which puts the tree into its tab. Nothing is loaded
// here: Opening is pure virtual and a derived override can't be reached while the base is being
// constructed, so the first load waits for showEvent.
DateTreeQueryWindow::DateTreeQueryWindow(QWidget* owner, QueryListSpec spec, std::vector<GridColumnSpec> columns)
    : QWidget(owner), spec_(std::move(spec)), steps_(this) {
    // The parameter spec has been moved from at this point; use spec_ from here on.
    setWindowTitle(spec_.caption);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    FDM_Master1.setName("FDM_Master1");
    // Deletes go through NHP_Edit1 while loads use NHP_Master1. Setting the request as a
    // replaceable function lets a caller swap it before a delete starts.
    DeleteRequest = [this](const QString& table, const QString& condition) {
        return DeleteData(NHP_Edit1, table, condition);
    };

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(false);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setRowsFitText(true);
    cxGrid1->setAutoColumnWidth(true);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setColumns(std::move(columns));
    steps_.addTable(&FDM_Master1, cxGrid1);
    steps_.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N6 = AddRefreshAction(this, PopupMenu1, "N6");
    PopupMenu1->addSeparator();
    N1 = PopupMenu1->addAction(QStringLiteral("导出数据"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupOnRightClick(cxGrid1, PopupMenu1);
    connect(N6, &QAction::triggered, this, &DateTreeQueryWindow::N6Click);
    connect(N1, &QAction::triggered, this, &DateTreeQueryWindow::N1Click);
    // The delete job's rows come back in one reset at its end.
    connect(model_, &QAbstractItemModel::modelReset, this, &DateTreeQueryWindow::RetickAfterDelete);

    BuildTree();
    BuildLayout();
    ResizeToMainClient(this, spec_.designSize);
}

// FDM_Master1 is a member and is destroyed before QWidget's destructor deletes the child objects.
// The model is such a child and would otherwise outlive the table it points to.
DateTreeQueryWindow::~DateTreeQueryWindow() {
    if (model_) model_->detach();
}

void DateTreeQueryWindow::BuildTree() {
    TreeView1 = new TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    TreeView1->setSelectionAlwaysVisible(true);
    TreeView1->setHeaderHidden(true);
    // The 0 and 1 are positions in the image list set above: the plain picture and the one for the
    // selected node.
    QTreeWidgetItem* root = TreeView1->addNode(nullptr, DateTreeRootCaption(), {}, 0, 1);
    for (const QString& c : DateTreeNodeCaptions()) TreeView1->addNode(root, c, {}, 0, 1);
    TreeView1->expandAll();
    connect(TreeView1, &TreeView::nodeClicked, this, [this](QTreeWidgetItem*) { TreeView1Click(); });
}

void DateTreeQueryWindow::BuildLayout() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(TreeView1, QStringLiteral("日期"));
    PageControl1->setMinimumWidth(150);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel3"));
    top->setFixedHeight(46);
    auto* topLay = new QHBoxLayout(top);
    topLay->setContentsMargins(8, 4, 8, 4);
    Label1 = new QLabel(QStringLiteral("请输入查询关键词："), top);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(top);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(spec_.keywordHint);
    Edit1->setMinimumWidth(260);
    SpeedButton3 = MakeIconButton(top, "SpeedButton3", QStringLiteral("查询"), IconKind::Search);
    SpBtDel = MakeIconButton(top, "SpBtDel", QStringLiteral("删除"), IconKind::RecordDelete, 24);
    SpBtClose = MakeIconButton(top, "SpBtClose", QStringLiteral("退出"), IconKind::Exit, 24);
    topLay->addWidget(Label1);
    topLay->addWidget(Edit1);
    topLay->addWidget(SpeedButton3);
    topLay->addStretch(1);
    topLay->addWidget(SpBtDel);
    topLay->addWidget(SpBtClose);

    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));

    // The pager bar comes before the next steps because they write to StatusPanels and place
    // PagerPanel.
    BuildPagerBar(*this, this, this, [this](PageAction a) { Page(a); });
    const QString texts[3] = {QStringLiteral("总记录："), QStringLiteral("总页数："), QStringLiteral("当前页：")};
    for (int i = 0; i < 3; ++i) StatusPanels[i]->setText(texts[i]);

    SplitBesideGrid(this, PageControl1, top, cxGrid1, {170, 900})->addWidget(PagerPanel);

    connect(Edit1, &QLineEdit::returnPressed, this, &DateTreeQueryWindow::SpeedButton3Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &DateTreeQueryWindow::SpeedButton3Click);
    connect(SpBtDel, &QToolButton::clicked, this, &DateTreeQueryWindow::SpBtDelClick);
    connect(SpBtClose, &QToolButton::clicked, this, &DateTreeQueryWindow::SpBtCloseClick);
}

QTreeWidgetItem* DateTreeQueryWindow::NodeOf(const QString& caption) const {
    return TreeView1->findNode([&](const QTreeWidgetItem* n) { return n->text(0) == caption; });
}

// Only the first show loads; a window hidden and shown again keeps its rows, page and condition.
// The tree selection, the first page and Opening's state must all be set before StartLoadThread,
// since the job begins by reading them.
void DateTreeQueryWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (QTreeWidgetItem* today = NodeOf(QStringLiteral("今日"))) TreeView1->selectNode(today);
    PageFirst(Pager);
    Opening();
    StartLoadThread();
}

void DateTreeQueryWindow::Page(PageAction action) {
    RequestPage(Pager, action);
    StartLoadThread();
}

void DateTreeQueryWindow::SpBtFirstClick() { Page(PageAction::First); }
void DateTreeQueryWindow::SpBtPriorClick() { Page(PageAction::Prior); }
void DateTreeQueryWindow::SpBtNextClick() { Page(PageAction::Next); }
void DateTreeQueryWindow::SpBtLastClick() { Page(PageAction::Last); }

// A node without a parent is the root. The derived window takes the click first, then paging
// returns to the first page, because the old page number belonged to another result.
void DateTreeQueryWindow::TreeView1Click() {
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node) return;
    NodeClicked(node, node->parent() == nullptr);
    PageFirst(Pager);
    StartLoadThread();
}

void DateTreeQueryWindow::SpeedButton3Click() {
    KeywordQuery(Edit1->text());
    PageFirst(Pager);
    StartLoadThread();
}

// Pager is left alone, so the same page and action are requested and UpdateQueryPager takes the
// same branch again. BuildCondition still runs anew.
void DateTreeQueryWindow::N6Click() { StartLoadThread(); }

void DateTreeQueryWindow::N1Click() { ExportGridData(this, cxGrid1, ExportDialogs); }

void DateTreeQueryWindow::SpBtCloseClick() {
    CloseChildWindow(this);
}

// The condition and the pager are copied on the main thread into locals of the job, so the request
// doesn't read widgets or members that belong to the main thread. Synchronize must block until its
// function has run, because the first call fills those locals by reference.
void DateTreeQueryWindow::StartLoadThread() {
    StartJob(this, [this] {
        RunLoadJob(
            steps_,
            [this] {
                QString condition;
                PagerState pager;
                Synchronize([this, &condition, &pager] {
                    BuildCondition();
                    condition = QueryCondition;
                    pager = Pager;
                });
                // The page the request set, before the pager's corrections.
                GetPackData(FDM_Master1, NHP_Master1, pager.PagedFlag, spec_.table, QStringLiteral("*"), spec_.sort,
                            pager.CurPage, condition);
                // The counts of this read are taken from the globals at once and passed on by
                // value, so UpdatePager doesn't depend on what the globals hold later.
                const int pages = gPageCount, rows = gRowCount;
                Synchronize([this, pages, rows] { UpdatePager(rows, pages); });
            },
            gTextLoading, 0);
    });
}

// UpdateQueryPager may change Pager.CurPage, so the status texts are made after it; made earlier
// they could show a page that doesn't exist.
void DateTreeQueryWindow::UpdatePager(int rowCount, int pageCount) {
    ClearGridSort(cxGrid1);
    UpdateQueryPager(Pager, pageCount, buttons_);
    ShowPagerState(*this, buttons_, PagerStatusTexts(rowCount, Pager));
}

// The right is checked first, so a user without it sees the refusal even when the list is empty.
// The question comes last, when there are rows to delete from.
void DateTreeQueryWindow::SpBtDelClick() {
    if (const QString no = DeleteRefusal(); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    if (!ShowQuestion(QStringLiteral("是否确定删除？"))) return;
    StartDeleteThread();
}

// Everything the job needs is collected here as values: the key and the shown number of each
// ticked row. A missing key column, or no ticked row with a readable key, ends the delete before a
// job starts.
void DateTreeQueryWindow::StartDeleteThread() {
    // The ticked rows in grid order with their numbers; the walk goes from the last.
    std::vector<SelectedRow> rows;
    const int keyCol = FDM_Master1.isOpen() ? FDM_Master1.fieldIndex(spec_.keyField.toStdString()) : -1;
    if (keyCol < 0) return;
    for (int viewRow : cxGrid1->selectedRows()) {
        // The grid's row order can differ from the table's, so the view row is translated before
        // the table is read. The row number stays that of the view, counted from 1: view row 4 is
        // listed as 5.
        const int src = cxGrid1->sourceRow(viewRow);
        SelectedRow r;
        r.rowNo = viewRow + 1;
        if (src >= 0 && src < FDM_Master1.recordCount() && KeyAt(FDM_Master1, src, keyCol, r.key)) rows.push_back(r);
    }
    if (rows.empty()) return;
    // Filled before the job starts, so the keys are ready whenever its reset arrives.
    retick_.clear();
    for (const SelectedRow& r : rows) retick_.push_back(r.key);
    // The job gets its own copies of the function and the rows, because the local vector is gone
    // once this method returns.
    const auto send = DeleteRequest;
    const bool started = StartJob(this, [this, rows, send] {
        MultiRowJobSteps s;
        s.request = [this, send](const SelectedRow& r) {
            return send(spec_.deleteTable, RowKeyCondition(spec_.keyField, r.key));
        };
        // Removal goes by key because each removed row shifts the positions of those after it.
        s.onSuccess = [this](const SelectedRow& r) { RemoveRowByKey(FDM_Master1, spec_.keyField, r.key); };
        RunMultiRowJob(steps_, gTextDeleting, rows, s);
    });
    // No job means no reset of its own; keys left here would tick rows after some later load.
    if (!started) retick_.clear();
}

void DateTreeQueryWindow::RetickAfterDelete() {
    // The rows left keep their ticks; the deleted ones took theirs with them.
    if (retick_.empty()) return;
    // The keys are taken out before the walk, so one delete restores its ticks once and the resets
    // of ordinary loads return above.
    const std::vector<int64_t> keys = std::move(retick_);
    retick_.clear();
    const int keyCol = FDM_Master1.isOpen() ? FDM_Master1.fieldIndex(spec_.keyField.toStdString()) : -1;
    if (keyCol < 0) return;
    for (int vr = 0; vr < cxGrid1->rowCount(); ++vr) {
        const int src = cxGrid1->sourceRow(vr);
        int64_t k = 0;
        if (src < 0 || src >= FDM_Master1.recordCount() || !KeyAt(FDM_Master1, src, keyCol, k)) continue;
        // With 12, 11 and 10 ticked and only 11 refused by the server, 12 and 10 are no longer in
        // the table and 11 alone is ticked again.
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) cxGrid1->selectRow(vr);
    }
}

void DateTreeQueryWindow::keyPressEvent(QKeyEvent* e) {
    if (!CloseOnPlainEscape(this, e)) QWidget::keyPressEvent(e);
}

bool DateTreeQueryWindow::event(QEvent* e) {
    return ChildWindowEvent(this, e, [&] { return QWidget::event(e); }, [this] {
        // The table is closed only when this window has no running job, since a load fills it and
        // a delete removes rows from it.
        if (RunningJobCount(this) == 0) FDM_Master1.close();
    });
}

}  // namespace qv
