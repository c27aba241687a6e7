/*
 * Runs a list window: builds its buttons, grid, popup and optional radios and pager, and turns
 * clicks into reads, edits, deletes and exports. A read composes its condition on the main thread,
 * fetches into FDM_Master1 on a job and goes back to the main thread to update the pager. A delete
 * sends one request for each ticked row and removes the rows that succeeded. The grid's model sits
 * directly on FDM_Master1, so its signals drive the row counts and the renewed ticks. Commands
 * test their right before they do anything else.
 */
#include "client/basedata/patterns/RecordList.h"

#include <QAction>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// The ticked rows of a data grid with their grid numbers and keys, in grid order.
std::vector<SelectedRow> TickedRows(DataGrid* grid, const QString& keyField) {
    // An empty result covers a closed table and a missing key field as well as no ticks, so
    // callers need only one test.
    std::vector<SelectedRow> out;
    MemTable* t = grid->table();
    if (!t || !t->isOpen()) return out;
    const int key = t->fieldIndex(keyField.toStdString());
    if (key < 0) return out;
    for (int viewRow : grid->selectedRows()) {
        const int src = grid->sourceRow(viewRow);
        // The grid may be sorted, so a view row is not a table row; one without a table row behind
        // it is skipped.
        if (src < 0 || src >= t->recordCount()) continue;
        const Value& v = t->valueAt(src, key);
        SelectedRow r;
        r.rowNo = viewRow + 1;
        // The key may arrive as an integer or a double: 12 and 12.0 both give 12. A row whose key
        // is null or text is left out and so never deleted.
        if (auto* i = std::get_if<int64_t>(&v))
            r.key = *i;
        else if (auto* d = std::get_if<double>(&v))
            r.key = static_cast<int64_t>(*d);
        else
            continue;
        out.push_back(r);
    }
    return out;
}

}  // namespace

RecordList::RecordList(QWidget* window, ListSpec spec) : QObject(window), steps(window), window_(window) {
    // Comes first because the radios, the pager and the event filter below are chosen from spec_.
    setSpec(std::move(spec));

    Panel2 = new QFrame(window);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(50);
    auto* top = new QHBoxLayout(Panel2);
    top->setContentsMargins(8, 4, 8, 4);
    auto button = [this](const char* name, const QString& text, IconKind icon) {
        return MakeIconButton(Panel2, name, text, icon, 24);
    };
    SpBtAdd = button("SpBtAdd", QStringLiteral("新增"), IconKind::RecordAdd);
    SpBtEdit = button("SpBtEdit", QStringLiteral("修改"), IconKind::RecordEdit);
    SpBtDelete = button("SpBtDelete", QStringLiteral("删除"), IconKind::RecordDelete);
    SpBtClose = button("SpBtClose", QStringLiteral("退出"), IconKind::Exit);
    top->addWidget(SpBtAdd);
    top->addWidget(SpBtEdit);
    top->addWidget(SpBtDelete);
    top->addStretch(1);
    top->addWidget(SpBtClose);

    cxGrid1 = new DataGrid(window);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setEditable(false);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(false);
    ApplyGridStyles(cxGrid1);

    AutoResfreshPop1 = new QMenu(window);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    N6 = AutoResfreshPop1->addAction(QStringLiteral("刷新"));
    N6->setObjectName(QStringLiteral("N6"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    // Limits F5 to the grid and its child widgets, so it does not fire while the focus is
    // elsewhere in the window.
    N6->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid1->addAction(N6);  // F5 while the grid has the focus
    AutoResfreshPop1->addSeparator();
    N8 = AutoResfreshPop1->addAction(QStringLiteral("导出数据"));
    N8->setObjectName(QStringLiteral("N8"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { AutoResfreshPop1->exec(cxGrid1->mapToGlobal(at)); });

    // Without this the three radio pointers stay null, which ComposeCondition uses to tell that
    // there is no status filter.
    if (spec_.statusRadios) BuildRadios();
    if (spec_.paged) BuildPager();

    steps.addTable(&FDM_Master1, cxGrid1);
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });

    connect(SpBtAdd, &QToolButton::clicked, this, &RecordList::AddClick);
    connect(SpBtEdit, &QToolButton::clicked, this, &RecordList::EditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &RecordList::DeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, [this] { CloseWindow(); });
    if (spec_.childWindow) window->installEventFilter(this);
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { EditClick(); });
    connect(N6, &QAction::triggered, this, &RecordList::StartRead);
    connect(N8, &QAction::triggered, this, &RecordList::ExportClick);
    // The delete job's rows come back in one reset at its end (the grid follows the model's own),
    // and so does the count of the rows that went.
    connect(model_, &QAbstractItemModel::modelReset, this, &RecordList::RetickAfterDelete);
    connect(model_, &QAbstractItemModel::modelReset, this, &RecordList::ShowRowCountChange);
    // A row an editor added (or a delete removed) counts in the status bar at once.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &RecordList::ShowRowCountChange);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &RecordList::ShowRowCountChange);
}

RecordList::~RecordList() {
    // FDM_Master1 is destroyed as a member right after this body, while the model, a child object,
    // lives until the QObject base is torn down. Detaching keeps it from reaching a table that is
    // gone.
    if (model_) model_->detach();
}

void RecordList::setSpec(ListSpec spec) {
    spec_ = std::move(spec);
    // Defaults fill only what is empty: key departmentid gives the sort "departmentid asc". A spec
    // copied from spec() already has its sort and deleteTable filled, so a caller changing the key
    // or table must set or empty these too.
    if (spec_.sort.isEmpty()) spec_.sort = spec_.keyField + QStringLiteral(" asc");
    // Cuts the alias off: "v_aa_houseList a" gives "v_aa_houseList".
    if (spec_.deleteTable.isEmpty()) spec_.deleteTable = spec_.table.section(u' ', 0, 0);
}

void RecordList::BuildRadios() {
    RadioButton1 = new QRadioButton(QStringLiteral("全部"), window_);
    RadioButton2 = new QRadioButton(QStringLiteral("未停用"), window_);
    RadioButton3 = new QRadioButton(QStringLiteral("已停用"), window_);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton2->setChecked(true);
    // Uses clicked, which setChecked does not emit, so the default choice above starts no read
    // before the window is ready.
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3})
        connect(r, &QRadioButton::clicked, this, &RecordList::ReadFirstPage);
}

void RecordList::BuildPager() {
    BuildPagerBar(*this, window_, this, [this](PageAction a) { PageClick(a); });
    // Puts the bar into its state for no rows and no pages until the first read ends.
    ApplyPager(0, 0);
}

QString RecordList::Refusal(int operationColumn) const {
    const QString code = RightCode(spec_.moduleRow, operationColumn);
    if (HasRight(Session(), code)) return {};
    return RightRefusalText(code, MenuPathForCommand(code, true));
}

StatusFilter RecordList::RadioStatus() const {
    return RadioButton1->isChecked()   ? StatusFilter::All
           : RadioButton2->isChecked() ? StatusFilter::InUse
                                       : StatusFilter::OutOfUse;
}

QString RecordList::ComposeCondition() const {
    // Replaces the whole condition: the query, status, tree and own-area parts are all left out,
    // so a window that needs one of them must put it in its own hook.
    if (fixedCondition) return fixedCondition();
    ListFilters f;
    f.query = QueryCondition;
    if (RadioButton1) f.status = RadioStatus();
    if (treeClause) f.treeClause = treeClause();
    if (areaId) f.areaId = areaId();
    if (spec_.ownAreaOnly) f.ownArea = DepartmentCondition(Session());
    return ComposeListCondition(f);
}

void RecordList::StartRead() {
    if (!window_) return;
    // The job works on this copy, since clicks can change Pager while it runs. If page 2 is being
    // read and Pager moves to 3 meanwhile, the end of the read sets it back to 2, matching the
    // rows shown.
    const PagerState pager = Pager;
    StartJob(window_, [this, pager] {
        if (detailReads) detailReads(false);
        RunLoadJob(
            steps,
            [this, pager] {
                QString condition;
                // Radios, trees and hooks may only be read on the main thread. The local is filled
                // by reference and used right after, so this relies on Synchronize returning only
                // once the block has run.
                Synchronize([this, &condition] {
                    FullCondition = ComposeCondition();
                    condition = FullCondition;
                });
                GetPackData(FDM_Master1, NHP_Master1, spec_.paged ? pager.PagedFlag : 0, spec_.table, spec_.fields,
                            spec_.sort, spec_.paged ? pager.CurPage : 1, condition);
                // Copied out of the globals at once, before afterFetch, which may send requests of
                // its own.
                const int pages = gPageCount, rows = gRowCount;
                if (afterFetch) afterFetch();
                Synchronize([this, pager, pages, rows] {
                    // The rows come in the order of spec_.sort, so a sort the user had put on the
                    // grid no longer applies.
                    ClearGridSort(cxGrid1);
                    // The page shown is the one this read asked for, whatever was clicked meanwhile.
                    Pager = pager;
                    ApplyPager(rows, pages);
                    if (afterRead) afterRead();
                });
            },
            gTextLoading, 0);
    });
}

void RecordList::ReadFirstPage() {
    QueryCondition = QStringLiteral("1=1");
    PageFirst(Pager);
    StartRead();
}

void RecordList::PageClick(PageAction action) {
    // Pager must be changed before StartRead, which takes its copy of it at once.
    RequestPage(Pager, action);
    StartRead();
}

void RecordList::ApplyPager(int rowCount, int pageCount) {
    if (!spec_.paged) return;
    // The read's page count first: the texts show it.
    buttons_ = AfterPageRead(Pager, pageCount);
    // Keeps the server's total beside the number of rows held here. With 120 in total and 50
    // loaded, deleting two leaves 48 here, and the status texts are worked out from that
    // difference.
    read_ = {rowCount, FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0};
    ShowPagerState(*this, buttons_, PagerStatusTexts(rowCount, Pager));
}

void RecordList::ShowRowCountChange() {
    if (!spec_.paged) return;
    // read_ and buttons_ stay as the last read left them, so several changes in a row are each
    // measured from that read and do not add up twice.
    const int now = FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0;
    ShowPagerState(*this, buttons_, PagerStatusTextsSinceRead(read_, now, Pager));
}

void RecordList::AddClick() {
    if (const QString no = Refusal(3); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    if (openEditor) openEditor(0);
}

void RecordList::EditClick() {
    if (const QString no = Refusal(4); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    // Double clicks come here too, so the right and the empty list are tested for them as well.
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    if (openEditor) openEditor(1);
}

void RecordList::DeleteClick() {
    if (const QString no = Refusal(5); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    if (!ShowQuestion(QStringLiteral("是否确定删除？"))) return;
    StartDeleteJob();
}

std::vector<SelectedRow> RecordList::RowsToWalk() {
    std::vector<SelectedRow> rows = TickedRows(cxGrid1, spec_.keyField);
    // Ticks the focused row and walks the ticks again, so its key passes the same tests and the
    // user sees which row is meant. This changes the selection even if no job follows.
    if (rows.empty() && deleteFocusedWhenNoneTicked && cxGrid1->focusedRow() >= 0) {
        // Nothing ticked: the focused row is the one meant.
        cxGrid1->selectRow(cxGrid1->focusedRow());
        rows = TickedRows(cxGrid1, spec_.keyField);
    }
    return rows;
}

void RecordList::StartDeleteJob() {
    // Taken before the job starts and captured by value, so neither removed rows nor later clicks
    // change what is deleted.
    const std::vector<SelectedRow> rows = RowsToWalk();
    if (rows.empty() || !window_) return;
    // Filled before the job starts, because the model reset that reads it comes at the job's end.
    retick_.clear();
    if (keepRefusedTicked)
        for (const SelectedRow& r : rows) retick_.push_back(r.key);
    const bool started = StartJob(window_, [this, rows] {
        MultiRowJobSteps s;
        s.precheck = deletePrecheck;
        s.request = [this](const SelectedRow& r) {
            return DeleteData(NHP_Edit1, spec_.deleteTable, spec_.keyField + u'=' + QString::number(r.key));
        };
        // Found by key and not by row number, since each removal shifts the rows after it.
        s.onSuccess = [this](const SelectedRow& r) { RemoveRowByKey(FDM_Master1, spec_.keyField, r.key); };
        if (detailReads) detailReads(false);
        RunMultiRowJob(steps, gTextDeleting, rows, s);
        if (detailReads) detailReads(true);
    });
    // No job means no reset of its own, and leftover keys would be ticked by the next ordinary
    // read.
    if (!started) retick_.clear();
}

void RecordList::RetickAfterDelete() {
    // Every model reset calls this, reads included; the list holds keys only for a delete with
    // keepRefusedTicked.
    if (retick_.empty()) return;
    // Taken over and emptied first, so one delete renews its ticks just once. With 5, 8 and 9
    // ticked and 8 refused, only 8 is still found below and ticked again.
    const std::vector<int64_t> keys = std::move(retick_);
    retick_.clear();
    MemTable& t = FDM_Master1;
    const int key = t.isOpen() ? t.fieldIndex(spec_.keyField.toStdString()) : -1;
    if (key < 0) return;
    for (int vr = 0; vr < cxGrid1->rowCount(); ++vr) {
        const int src = cxGrid1->sourceRow(vr);
        if (src < 0 || src >= t.recordCount()) continue;
        const Value& v = t.valueAt(src, key);
        int64_t k = 0;
        if (auto* i = std::get_if<int64_t>(&v))
            k = *i;
        else if (auto* d = std::get_if<double>(&v))
            k = static_cast<int64_t>(*d);
        else
            continue;
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) cxGrid1->selectRow(vr);
    }
}

void RecordList::ExportClick() {
    if (const QString no = Refusal(10); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    ExportGridData(window_, cxGrid1);
}

void RecordList::CloseWindow() {
    if (!window_) return;
    CloseChildWindow(window_);
}

bool RecordList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && spec_.childWindow) {
        // Only Esc is swallowed; the other events are acted on here and still reach the window.
        switch (event->type()) {
            case QEvent::WindowActivate: ChildWindowActivated(window_); break;
            case QEvent::Resize: EnsureMinChildSize(window_); break;
            case QEvent::Close:
                if (event->isAccepted()) {
                    WindowClosed();
                    SelectOrCloseTab(false, window_->windowTitle());
                }
                break;
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                    CloseWindow();
                    return true;
                }
                break;
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RecordList::WindowClosed() {
    // A running job may still be filling or walking FDM_Master1, so the table is closed only when
    // none is left.
    if (window_ && RunningJobCount(window_) == 0) FDM_Master1.close();
}

}  // namespace qv
