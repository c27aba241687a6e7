/*
 * Shows the owners in a paged list and the focused owner's charge items below it. On first
 * showing, the trees load and a job fetches the column layouts, applies them and then starts the
 * read of the owners; selecting the first row starts the detail read. DetailEnabled holds detail
 * reads back while the list is being rebuilt, and CurHouseId and detailTicket_ decide whether a
 * read is needed and whether its result is still wanted. Work in jobs reaches the widgets through
 * Synchronize.
 */
#include "client/basedata/ownerlist/AA_HouseList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

#include "client/basedata/ownerlist/OwnerEditorHook.h"
#include "client/basedata/patterns/ListWindowParts.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// Each name selects a grid's layout in ReadGridLayout; the column command must be given the same
// text as the read, or it would configure another grid.
const QString kMasterGrid = QStringLiteral("业主目录主项");
const QString kDetailGrid = QStringLiteral("业主目录明细1");

}  // namespace

TFrm_AA_HouseList::TFrm_AA_HouseList(QWidget* owner) : QWidget(owner) {
    SetUpForm(this, QStringLiteral("Frm_AA_HouseList"), QStringLiteral("业主目录"));
    ListSpec spec;
    // The alias a is needed by the query conditions, which prefix their columns with "a."; deletes
    // name the table aa_house instead of this view.
    spec.table = QStringLiteral("v_aa_houseList a");
    spec.keyField = QStringLiteral("houseid");
    spec.sort = QStringLiteral("houseid asc");
    spec.fields = QStringLiteral("houseid");
    spec.moduleRow = 10;
    spec.deleteTable = QStringLiteral("aa_house");
    spec.paged = true;
    spec.statusRadios = true;
    spec.childWindow = true;
    List = new RecordList(this, spec);
    MasterFields = spec.fields;
    List->treeClause = [this] { return TreeClause(); };
    List->areaId = [this] { return AreaId(); };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    List->detailReads = [this](bool on) { DetailReads(on); };
    List->afterRead = [this] {
        // Forgets the shown owner, so that the detail is read again even if the same owner gets
        // the focus after the read.
        CurHouseId = 0;
        if (!List->FDM_Master1.isOpen() || List->FDM_Master1.isEmpty()) {
            FDM_Detail1.close();
            DetailEnabled = true;
        }
    };
    // After a read: detail reads on again, then the first owner with his items.
    List->steps.setSelectFirstRow([this] {
        DetailEnabled = true;
        if (List->cxGrid1->rowCount() > 0) SelectFirstGridRow(List->cxGrid1);
        // If selecting the row has already started the read through focusedRowChanged, CurHouseId
        // equals the focused id and this call does nothing.
        StartDetailRead(false);
    });
    TrackOwnerEditorControl(List->SpBtAdd);
    TrackOwnerEditorControl(List->SpBtEdit);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    detailModel_ = new MemTableModel(&FDM_Detail1, this);
    cxGrid2->setSourceModel(detailModel_);
    cxGrid2->setEditable(false);
    cxGrid2->setCheckBoxSelection(true);
    cxGrid2->setIndicatorWidth(35);
    cxGrid2->setFooterVisible(false);
    ApplyGridStyles(cxGrid2);
    AID_Detail1 = new ActivityIndicator(cxGrid2);
    AID_Detail1->setObjectName(QStringLiteral("AID_Detail1"));
    AID_Detail1->hide();
    List->steps.addTable(&FDM_Detail1, cxGrid2, true);

    // The order matters: BuildLayout places cxGrid2, created above, and creates the trees that
    // BuildMenus attaches its menus to.
    BuildLayout();
    BuildMenus();
    connect(List->cxGrid1, &DataGrid::focusedRowChanged, this, [this](int) { StartDetailRead(false); });
    resize(1044, 511);
}

TFrm_AA_HouseList::~TFrm_AA_HouseList() {
    // FDM_Detail1 is a member and is destroyed before QWidget deletes its children, so the model
    // must let go of the table first.
    if (detailModel_) detailModel_->detach();
}

void TFrm_AA_HouseList::BuildLayout() {
    // Left: the two trees, the status radios below them.
    QWidget* left = MakeTreeSide(this, List, PageControl1, [this](QTabWidget* pages) {
        TreeView1 = MakeListTree(pages, "TreeView1");
        TreeView2 = MakeListTree(pages, "TreeView2");
        pages->addTab(TreeView1, QStringLiteral("类别"));
        pages->addTab(TreeView2, QStringLiteral("小区"));
        AID_Tree1 = MakeTreeIndicator(TreeView1, "AID_Tree1");
        AID_Tree2 = MakeTreeIndicator(TreeView2, "AID_Tree2");
    });
    const QueryBar bar = InsertQueryBar(List, OwnerQueryModeNames(), this, [this] { SpeedButton3Click(); },
                                        [this] { ComboBox1Change(); });
    Label6 = bar.fieldLabel;
    ComboBox1 = bar.modes;
    Label7 = bar.textLabel;
    Edit1 = bar.text;
    SpeedButton3 = bar.search;

    // Detail: the focused owner's fixed charge items.
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->addTab(cxGrid2, QStringLiteral("固定收费项目"));

    LayOutTreeList(this, List, left, [this](QWidget* main) {
        auto* Splitter2 = new QSplitter(Qt::Vertical, main);
        Splitter2->setObjectName(QStringLiteral("Splitter2"));
        Splitter2->addWidget(List->cxGrid1);
        Splitter2->addWidget(PageControl2);
        // Only the owners' grid has a stretch factor, so it takes the extra height when the window
        // grows.
        Splitter2->setStretchFactor(0, 1);
        Splitter2->setSizes({300, 204});
        return Splitter2;
    });

    // A click in either tree changes the filter, so reading starts again at page 1.
    connect(TreeView1, &QTreeWidget::itemClicked, List, [this] { List->ReadFirstPage(); });
    connect(TreeView2, &QTreeWidget::itemClicked, List, [this] { List->ReadFirstPage(); });
}

void TFrm_AA_HouseList::BuildMenus() {
    TreePop1 = MakeTreeMenu(this, TreeView1, "TreePop1", "MenuItem13", "MenuItem16", "MenuItem17",
                            [this] { LoadCategoryTree(); })
                   .menu;
    TreePop2 = MakeTreeMenu(this, TreeView2, "TreePop2", "MenuItem1", "MenuItem3", "MenuItem4",
                            [this] { LoadAreaTree(); })
                   .menu;

    QMenu* pop = RestartListPopup(List);
    N9 = AddPicFilesEntry(this, List, pop, "N9", "houseid", kPicOwner);
    N2 = pop->addMenu(QStringLiteral("批量更新"));
    N2->setObjectName(QStringLiteral("N2"));
    N20 = N2->addAction(QStringLiteral("更新业主类别"));
    N20->setObjectName(QStringLiteral("N20"));
    N2->addSeparator();
    N3 = N2->addAction(QStringLiteral("更新物业状态"));
    N3->setObjectName(QStringLiteral("N3"));
    N12 = N2->addAction(QStringLiteral("更新所属小区"));
    N12->setObjectName(QStringLiteral("N12"));
    N2->addSeparator();
    N21 = N2->addAction(QStringLiteral("更新业主标志"));
    N21->setObjectName(QStringLiteral("N21"));
    pop->addSeparator();
    pop->addAction(List->N8);
    N11 = pop->addAction(QStringLiteral("操作日志"));
    N11->setObjectName(QStringLiteral("N11"));
    pop->addSeparator();
    N1 = CreateGridColCfgAction(kMasterGrid, this, [this] {
        // Mode 1 leaves the detail grid's columns alone; only the owners' layout is read and
        // applied again.
        ColCfgMode = 1;
        StartColumnJob();
    });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);

    connect(N11, &QAction::triggered, this, [this] {
        // Without a focused owner the id is 0 and no log opens.
        if (const int id = FocusedHouseId(); id > 0) ShowOpLog(id, 1);
    });
    connect(N20, &QAction::triggered, this, &TFrm_AA_HouseList::BatchCategory);
    connect(N3, &QAction::triggered, this, [this] { BatchByDialog(2, QStringLiteral("housestatusid")); });
    connect(N12, &QAction::triggered, this, [this] { BatchByDialog(3, QStringLiteral("departmentid")); });
    connect(N21, &QAction::triggered, this, [this] { BatchByDialog(-12, QStringLiteral("useflag")); });
}

void TFrm_AA_HouseList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window is shown again; the flag keeps the user's query
    // and page from being reset then.
    if (shown_) return;
    shown_ = true;
    // A new opening: page 1, no query, 未停用; trees and columns at once, the owners after the columns.
    ComboBox1->setCurrentIndex(0);
    List->QueryCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    LoadCategoryTree();
    LoadAreaTree();
    // Must be set before StartColumnJob, which copies it; 0 loads the columns of both grids.
    ColCfgMode = 0;
    StartColumnJob();
}

// ---- trees ----

QString TFrm_AA_HouseList::TreeClause() const { return TreeLevelCondition(TreeView1, TreeView1->selectedNode()); }

int TFrm_AA_HouseList::AreaId() const { return SelectedAreaId(TreeView2); }

void TFrm_AA_HouseList::LoadCategoryTree() {
    // The qv:: is needed: inside the class the plain name finds this method, not the free
    // function. The same holds for LoadAreaTree.
    qv::LoadCategoryTree(this, List, QStringLiteral("aa_housetype"), TreeView1, QStringLiteral("housetypeid"), AID_Tree1);
}

void TFrm_AA_HouseList::LoadAreaTree() { qv::LoadAreaTree(this, List, TreeView2, AID_Tree2); }

// ---- columns ----

void TFrm_AA_HouseList::StartColumnJob() {
    // Copied before the job starts, so a later change of ColCfgMode does not alter which grids
    // this job handles.
    const int mode = ColCfgMode;
    StartJob(this, [this, mode] {
        // Focus changes while the owners' grid is rebuilt must not start detail reads. The
        // first-row step turns them on again after the read, and afterRead does so for an empty
        // list.
        DetailEnabled = false;
        RunColumnJob(List->steps, [this, mode] {
            const GridLayout master = ReadGridLayout(kMasterGrid, QStringLiteral("houseid"), false);
            GridLayout detail;
            if (mode == 0) detail = ReadGridLayout(kDetailGrid, QStringLiteral("houseid,housechargeitemid"), false);
            // The layouts are local to the job and passed by reference, which relies on
            // Synchronize returning only after the lambda has run.
            Synchronize([this, &master, &detail, mode] { ApplyLayout(master, mode == 0 ? &detail : nullptr); });
        }, -1);
        // The owners are read after the column job, so they arrive in a grid that has its new
        // columns.
        Synchronize([this] { List->StartRead(); });
    });
}

// A null detail means that only the owners' grid is changed. The column lists are copied because
// the layouts are const and the grids take the lists by move.
void TFrm_AA_HouseList::ApplyLayout(const GridLayout& master, const GridLayout* detail) {
    std::vector<GridColumnSpec> columns = master.columns;
    ApplyStandardItems(columns);
    MasterFields = ApplyListColumns(List, std::move(columns), master.fieldList, QStringLiteral("houseid"));
    if (!detail) return;
    // The rows are dropped before the columns change; the read of the owners that follows brings
    // the items back.
    FDM_Detail1.close();
    std::vector<GridColumnSpec> items = detail->columns;
    ApplyStandardItems(items);
    cxGrid2->setColumns(std::move(items));
    DetailFields = detail->fieldList;
}

// ---- detail ----

int TFrm_AA_HouseList::FocusedHouseId() const { return FocusedListKey(List, "houseid"); }

// Given to the list and to the batch updates to pause detail reads. Switching on starts no read
// itself; it only clears the detail when no owners are left, so no items of a vanished owner stay
// visible.
void TFrm_AA_HouseList::DetailReads(bool on) {
    DetailEnabled = on;
    if (!on) return;
    Synchronize([this] {
        if (!List->FDM_Master1.isOpen() || List->FDM_Master1.isEmpty()) {
            CurHouseId = 0;
            FDM_Detail1.close();
        }
    });
}

// Reads of quick selection changes may overlap: each reads into a table of
// its own and only the latest one is shown; a read that ends while the
// focused owner differs from the one shown (a newer read could not start)
// starts the read of the focused owner, so the items always end up his.
void TFrm_AA_HouseList::StartDetailRead(bool force) {
    if (!DetailEnabled) return;
    const int id = FocusedHouseId();
    // Without an owner the ticket still advances, so a read under way cannot fill the detail
    // afterwards.
    if (id <= 0) {
        CurHouseId = 0;
        ++detailTicket_;
        FDM_Detail1.close();
        return;
    }
    // The same owner is not read twice; force is for the case where his data may have changed, as
    // after the editor.
    if (!force && id == CurHouseId) return;
    CurHouseId = id;
    // Example: owner A gets ticket 1, then B gets ticket 2. If A's read ends first, 1 differs from
    // 2 and its rows are dropped; B's rows match and are shown.
    const int ticket = ++detailTicket_;
    StartJob(this, [this, id, ticket] {
        Synchronize([this] {
            // Counts overlapping reads, so the indicator appears with the first and goes away with
            // the last. The counter is changed only inside Synchronize and needs no lock.
            if (detailBusy_++ == 0) List->steps.SetBusy(AID_Detail1, true);
        });
        // Shared with the closing lambda, which keeps the rows alive until they have been copied
        // into the displayed table.
        auto rows = std::make_shared<MemTable>();
        HttpClient http{30000, 5000};
        // A failed read shows no message; if the table was not opened, the detail is closed below
        // and does not keep the previous owner's items.
        try {
            GetPackData(*rows, http, 0, QStringLiteral("v_aa_housechargeitemlist a"), QStringLiteral("*"),
                        QStringLiteral("by_chargeitemno asc"), 1, QStringLiteral("houseid=") + QString::number(id));
        } catch (...) {
        }
        Synchronize([this, rows, ticket] {
            if (--detailBusy_ == 0) List->steps.SetBusy(AID_Detail1, false);
            if (ticket == detailTicket_) {
                cxGrid2->beginUpdate();
                if (rows->isOpen())
                    FDM_Detail1.copyFrom(*rows);
                else
                    FDM_Detail1.close();
                cxGrid2->endUpdate();
            } else if (detailBusy_ == 0 && DetailEnabled) {
                StartDetailRead(true);  // the newest read did not start
            }
        });
    });
}

QWidget* CreateHouseListWindow(QWidget* mainWindow) { return new TFrm_AA_HouseList(mainWindow); }

}  // namespace qv
