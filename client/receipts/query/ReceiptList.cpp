/*
 * Drives the receipt query: a paged list of receipts in one grid and the lines of the focused
 * receipt in a second. Column layouts give the field lists that the reads ask for, so new columns
 * are followed by a new read. After a list read the first row is selected, and that selection
 * starts the read of its lines. The reads run in jobs, which use Synchronize to update pager,
 * columns and lines. Two shared values steer this: SelectionLoads mutes row changes while a list
 * is refilled, and DetailSaleId names the receipt whose lines may be shown.
 */
#include "client/receipts/query/ReceiptList.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "client/core/jobs/Jobs.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/receipts/logic/ReceiptReads.h"

namespace qv {

namespace {

const QString kMasterGrid = QStringLiteral("收据查询主项");
const QString kDetailGrid = QStringLiteral("收据查询明细1");
const QString kMasterKeys = QStringLiteral("saleid,billtype");
const QString kDetailKeys = QStringLiteral("saleid,saledetailid");

DataGrid* MakeGrid(QWidget* parent, const char* name, MemTableModel* model) {
    auto* g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSourceModel(model);
    g->setCheckBoxSelection(true);
    g->setEditable(false);
    g->setIndicatorWidth(35);
    g->setFooterVisible(false);
    g->setRowsFitText(true);
    ApplyGridStyles(g);
    return g;
}

// The cell goes through its text form, so "12" gives 12, while an empty text or "12.5" gives the
// fallback. A closed table, an unknown column or a row out of range gives the fallback too.
int IntAt(const MemTable& t, int row, const char* field, int fallback) {
    const int col = t.fieldIndex(field);
    if (!t.isOpen() || col < 0 || row < 0 || row >= t.recordCount()) return fallback;
    bool ok = false;
    const int v = QString::fromStdString(t.textAt(row, col)).toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

ReceiptList::ReceiptList(QWidget* window) : QObject(window), steps(window), window_(window) {
    masterModel_ = new MemTableModel(&FDM_Master1, this);
    detailModel_ = new MemTableModel(&FDM_Detail1, this);
    cxGrid1 = MakeGrid(window, "cxGrid1", masterModel_);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid2 = MakeGrid(window, "cxGrid2", detailModel_);
    PageControl2 = new QTabWidget(window);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(cxGrid2, QStringLiteral("收据明细"));
    AID_Detail1 = new ActivityIndicator(cxGrid2);
    AID_Detail1->setObjectName(QStringLiteral("AID_Detail1"));
    AID_Detail1->hide();

    steps.addTable(&FDM_Master1, cxGrid1);
    steps.addTable(&FDM_Detail1, cxGrid2, true);
    // The end of a list read: lines on again, the first receipt with its lines.
    steps.setSelectFirstRow([this] {
        // The flag must be on before the selection, or SelectionChanged would return at once and
        // no lines would load. The direct call below covers a first row that already had the
        // focus, and an empty grid, where it clears the lines.
        SelectionLoads = true;
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
        SelectionChanged();
    });

    BuildMenus();
    BuildPager();
    connect(cxGrid1, &DataGrid::focusedRowChanged, this, [this](int) { SelectionChanged(); });
}

ReceiptList::~ReceiptList() {
    // The models are children of this object, so Qt deletes them only in the QObject destructor,
    // after this class's own members are gone. Detaching here cuts their tie to the tables before
    // that.
    if (masterModel_) masterModel_->detach();
    if (detailModel_) detailModel_->detach();
}

void ReceiptList::BuildMenus() {
    AutoResfreshPop1 = new QMenu(window_);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = new QAction(QStringLiteral("刷新"), AutoResfreshPop1);
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    Refresh1->setShortcut(QKeySequence(Qt::Key_F5));
    Refresh1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid1->addAction(Refresh1);  // F5 while the list has the focus
    N8 = new QAction(QStringLiteral("修改单据"), AutoResfreshPop1);
    N8->setObjectName(QStringLiteral("N8"));
    N9 = new QAction(QStringLiteral("操作日志"), AutoResfreshPop1);
    N9->setObjectName(QStringLiteral("N9"));
    N5 = CreateGridColCfgAction(kMasterGrid, AutoResfreshPop1, [this] { StartColumnsThread(1); });
    N5->setObjectName(QStringLiteral("N5"));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { AutoResfreshPop1->exec(cxGrid1->mapToGlobal(at)); });
    connect(Refresh1, &QAction::triggered, this, &ReceiptList::StartLoadReceiptsThread);
    connect(N9, &QAction::triggered, this, &ReceiptList::N9Click);

    DetailPop1 = new QMenu(window_);
    DetailPop1->setObjectName(QStringLiteral("DetailPop1"));
    MenuItem1 = CreateGridColCfgAction(kDetailGrid, DetailPop1, [this] { StartColumnsThread(2); });
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    DetailPop1->addAction(MenuItem1);
    cxGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { DetailPop1->exec(cxGrid2->mapToGlobal(at)); });
}

void ReceiptList::BuildPager() {
    BuildPagerBar(*this, window_, this, [this](PageAction a) { PageClick(a); });
    PagerPanel->setFixedHeight(21);
    // UpdatePager uses cxGrid1 and FDM_Master1, so the constructor must create the grids before it
    // builds the pager.
    UpdatePager(0, 0);
}

// ---- columns ----

void ReceiptList::StartColumnsThread(int columnMode) {
    if (!window_) return;
    ColumnMode = columnMode;
    StartJob(window_, [this, columnMode] {
        // Closing and refilling the tables can move the focused row; with the flag off,
        // SelectionChanged ignores such moves.
        SelectionLoads = false;
        RunColumnJob(steps, [this, columnMode] {
            GridLayout master, detail;
            // Mode 1 means the list only, mode 2 the lines only, and any other value both.
            if (columnMode != 2) master = ReadGridLayout(kMasterGrid, kMasterKeys, false);
            if (columnMode != 1) detail = ReadGridLayout(kDetailGrid, kDetailKeys, false);
            // The layouts are locals captured by reference, so this relies on Synchronize
            // returning only after the lambda has run.
            Synchronize([this, &master, &detail, columnMode] {
                if (columnMode != 2) ApplyColumns(master, true);
                if (columnMode != 1) ApplyColumns(detail, false);
            });
        }, -1);
        Synchronize([this, columnMode] {
            SelectionLoads = true;
            // ApplyColumns closed the table it changed, so its rows must be read again with the
            // new fields. New line columns need only the lines; otherwise the list is read, and
            // its first row brings the lines along.
            if (columnMode == 2)
                StartReceiptLinesThread();
            else
                StartLoadReceiptsThread();
        });
    });
}

void ReceiptList::ApplyColumns(const GridLayout& layout, bool master) {
    MemTable& table = master ? FDM_Master1 : FDM_Detail1;
    table.close();
    std::vector<GridColumnSpec> columns = layout.columns;
    for (GridColumnSpec& c : columns) {
        if (c.editor == EditorKind::Combo) c.editor = EditorKind::Text;  // the query shows a drop-down's text
        c.footer = {};
        c.groupSummary = {};
    }
    // Receipt states at pictures 0..2, 待打印 at 3.
    ApplyStandardItems(columns, 0, 3);
    DataGrid* grid = master ? cxGrid1 : cxGrid2;
    if (master) grid->setImages(ReceiptListPictures());
    grid->setColumns(std::move(columns));
    // A layout without a field list falls back to the key fields, so the list still has the saleid
    // and billtype that CurrentSaleId and CurrentBillType look up.
    const QString& keys = master ? kMasterKeys : kDetailKeys;
    (master ? MasterFields : DetailFields) = layout.fieldList.isEmpty() ? keys : layout.fieldList;
}

// ---- the list ----

void ReceiptList::PageClick(PageAction action) {
    // RequestPage has to change Pager first, because StartLoadReceiptsThread copies it for the
    // job.
    RequestPage(Pager, action);
    StartLoadReceiptsThread();
}

void ReceiptList::StartLoadReceiptsThread() {
    if (!window_) return;
    // Pager and fields are copied before the job starts, so a page click or a column change during
    // the read cannot alter a request already under way.
    const PagerState pager = Pager;
    const QString fields = MasterFields;
    StartJob(window_, [this, pager, fields] {
        SelectionLoads = false;
        RunLoadJob(
            steps,
            [this, pager, fields] {
                QString condition;
                Synchronize([this, &condition] {
                    // The condition is built anew for every list read, page changes included. With
                    // no builder set, the last QueryCondition stays in force.
                    if (buildQueryCondition) QueryCondition = buildQueryCondition();
                    condition = QueryCondition;
                });
                const ReceiptRead r = ReceiptListRead(condition);
                GetPackData(FDM_Master1, NHP_Master1, pager.PagedFlag, r.table, fields, r.sort, pager.CurPage, r.condition);
                // These counts belong to the read just made, so they are copied at once and passed
                // on by value.
                const int pages = gPageCount, rows = gRowCount;
                Synchronize([this, pager, pages, rows] {
                    // The page shown is the one this read asked for.
                    Pager = pager;
                    UpdatePager(rows, pages);
                });
            },
            gTextLoading, 0);
        // An empty list (or a failed read) selects nothing: the lines go.
        Synchronize([this] {
            if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
                ClearLines();
                // Without this, a list that ends up empty could leave the flag off, and later row
                // changes would load no lines.
                SelectionLoads = true;
            }
        });
    });
}

void ReceiptList::UpdatePager(int rowCount, int pageCount) {
    ClearGridSort(cxGrid1);
    // The read's page count first: the texts show it.
    buttons_ = AfterPageRead(Pager, pageCount);
    // Keeps the row count the server gave beside the rows held now, as the base for
    // ShowRowCountChange. If 50 rows were held and one is removed, it compares 49 with this 50
    // without another read.
    read_ = {rowCount, FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0};
    ShowPagerState(*this, buttons_, PagerStatusTexts(rowCount, Pager));
}

void ReceiptList::ShowRowCountChange() {
    const int now = FDM_Master1.isOpen() ? FDM_Master1.recordCount() : 0;
    ShowPagerState(*this, buttons_, PagerStatusTextsSinceRead(read_, now, Pager));
}

int ReceiptList::CurrentSaleId() const {
    const int row = cxGrid1->focusedRow();
    // The focused row is a grid position, which sorting can make differ from the table's row, so
    // sourceRow must translate it before the table is read. The result is 0 when no receipt is
    // focused.
    return row < 0 ? 0 : IntAt(FDM_Master1, cxGrid1->sourceRow(row), "saleid", 0);
}

int ReceiptList::CurrentBillType() const {
    const int row = cxGrid1->focusedRow();
    // Uses -1 for no row, so that a receipt whose billtype is 0 can be told from no receipt.
    return row < 0 ? -1 : IntAt(FDM_Master1, cxGrid1->sourceRow(row), "billtype", -1);
}

// ---- the lines ----

void ReceiptList::ClearLines() {
    // With the id at 0, a line read still running finds another id when it ends and neither
    // refills the closed table nor starts a new read.
    DetailSaleId = 0;
    FDM_Detail1.close();
}

void ReceiptList::SelectionChanged() {
    if (!SelectionLoads) return;
    // Set before the read starts: StartReceiptLinesThread takes its id from here, and reads that
    // finish later compare theirs with it.
    DetailSaleId = CurrentSaleId();
    if (DetailSaleId <= 0) {
        ClearLines();
        return;
    }
    StartReceiptLinesThread();
}

// Reads of quick selection changes may overlap; each reads into a table of
// its own and only a read of the receipt selected last is shown. A read that
// ends for another receipt, with no other read running (the newer read could
// not start meanwhile), starts the read of the selected receipt.
void ReceiptList::StartReceiptLinesThread() {
    if (!window_) return;
    const int id = DetailSaleId;
    if (id <= 0) {
        ClearLines();
        return;
    }
    const QString fields = DetailFields;
    StartJob(window_, [this, id, fields] {
        Synchronize([this] {
            // Counts overlapping reads, so only the first shows the indicator and only the last
            // hides it. Two overlapping reads take the count through 1, 2, 1, 0.
            if (linesBusy_++ == 0) steps.SetBusy(AID_Detail1, true);
        });
        auto rows = std::make_shared<MemTable>();
        HttpClient http{30000, 5000};
        // An exception must not end the job here, because the Synchronize below has to run to
        // bring linesBusy_ down again; otherwise the indicator would stay on.
        try {
            const ReceiptRead r = ReceiptListLinesRead(id);
            GetPackData(*rows, http, 0, r.table, fields, r.sort, 1, r.condition);
        } catch (...) {
        }
        Synchronize([this, rows, id] {
            if (--linesBusy_ == 0) steps.SetBusy(AID_Detail1, false);
            // Say receipt 5 is selected and then 8. When the read of 5 ends, its id no longer
            // matches: with the read of 8 running the count is still 1 and nothing happens, but at
            // 0 the read of 8 starts here.
            if (id == DetailSaleId) {
                cxGrid2->beginUpdate();
                // After a failed read the table is closed, so the lines of the receipt shown
                // before do not stay under the new selection.
                if (rows->isOpen())
                    FDM_Detail1.copyFrom(*rows);
                else
                    FDM_Detail1.close();
                cxGrid2->endUpdate();
            } else if (linesBusy_ == 0 && DetailSaleId > 0 && SelectionLoads) {
                StartReceiptLinesThread();
            }
        });
    });
}

// ---- one row ----

void ReceiptList::ReloadReceiptRow(int saleId) {
    const ReceiptRead r = ReceiptRowRead(saleId);
    // Asks for the same fields as the list read, so the fresh row has the columns that the copy
    // below looks up by name.
    GetPackData(FDM_Edit1, NHP_Edit1, 0, r.table, MasterFields, r.sort, 1, r.condition);
    Synchronize([this, saleId] {
        MemTable& m = FDM_Master1;
        // An empty or failed read leaves the list row as it was; it is not removed here.
        if (!FDM_Edit1.isOpen() || FDM_Edit1.isEmpty() || !m.isOpen()) return;
        // Finds the row by key, not by position, since the list may have changed during the read.
        // A receipt no longer in the list is skipped.
        if (!m.locate({"saleid"}, {Value{static_cast<int64_t>(saleId)}})) return;
        FDM_Edit1.first();
        m.edit();
        try {
            for (int i = 0; i < m.fieldCount(); ++i) {
                const int from = FDM_Edit1.fieldIndex(m.fieldDef(i).name);
                if (from < 0) break;  // the first field that cannot be copied ends the copy
                m.field(i).setValue(FDM_Edit1.valueAt(FDM_Edit1.recNo(), from));
            }
        } catch (...) {
        }
        // Runs after a copy that stopped early as well, so the row does not stay in edit state;
        // the values copied up to then are kept.
        if (m.state() != TableState::Browse) m.post();
    });
}

void ReceiptList::StartReloadRowJob() {
    if (!window_) return;
    const int id = CurrentSaleId();
    if (id <= 0) return;
    StartJob(window_, [this, id] {
        // The row's new values reach the grid at the wait's end; the lines are read once, after it.
        SelectionLoads = false;
        RunLoadJob(steps, [this, id] { ReloadReceiptRow(id); }, gTextLoading, 1);
        Synchronize([this] {
            SelectionLoads = true;
            // The focused receipt is looked up again, not taken from id, because row changes made
            // while the flag was off were ignored and the user may now be on another receipt.
            DetailSaleId = CurrentSaleId();
            StartReceiptLinesThread();
        });
    });
}

void ReceiptList::N9Click() {
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    if (const int id = CurrentSaleId(); id > 0) ShowOpLog(id, 2);
}

}  // namespace qv
