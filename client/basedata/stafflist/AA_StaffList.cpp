/*
 * Puts a staff window together around a RecordList: an area tree on the left, a query bar above
 * the rows, and a popup menu with extra commands. The first show resets query and page, then
 * starts loading the tree and the grid layout, and the staff rows follow the layout. After that,
 * tree clicks and the query bar start new reads, the bar by writing List->QueryCondition first.
 * The selected area is asked of the tree whenever it is needed and is not stored in the window.
 */
#include "client/basedata/stafflist/AA_StaffList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

#include "client/basedata/patterns/ListWindowParts.h"
#include "client/basedata/staff/StaffEditors.h"
#include "client/basedata/staff/StaffRecord.h"
#include "client/basedata/stafflist/StaffQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/text/TextUtils.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// The column job and the column configuration entry both use this one name, so what is configured
// is what gets loaded.
const QString kMasterGrid = QString::fromUtf8(staff::kLayoutName);

}  // namespace

TFrm_AA_StaffList::TFrm_AA_StaffList(QWidget* owner) : QWidget(owner) {
    SetUpForm(this, QStringLiteral("Frm_AA_StaffList"), QStringLiteral("员工目录"));
    ListSpec spec;
    spec.table = QString::fromLatin1(staff::kView);
    spec.keyField = QString::fromLatin1(staff::kKey);
    spec.sort = QStringLiteral("staffid asc");
    spec.fields = QStringLiteral("staffid");
    spec.moduleRow = 4;
    spec.deleteTable = QString::fromLatin1(staff::kTable);
    spec.paged = true;
    spec.statusRadios = true;
    spec.ownAreaOnly = false;  // the restriction limits the tree only
    spec.childWindow = true;
    List = new RecordList(this, spec);
    // Until ApplyLayout runs, the key is the whole field list; the layout's fields replace it
    // there.
    MasterFields = spec.fields;
    List->RadioButton2->setText(QStringLiteral("在职"));
    List->RadioButton3->setText(QStringLiteral("离职"));
    List->areaId = [this] { return AreaId(); };
    // Mode 0 hands the editor the selected area as a preset. In the other modes the area goes in
    // as 0 with an empty name, so the tree selection has no influence on an existing member.
    List->openEditor = [this](int mode) {
        OpenStaffEditor(this, List->cxGrid1, mode, mode == 0 ? AreaId() : 0, mode == 0 ? AreaName() : QString());
    };

    // The order matters: BuildMenus attaches the tree menu to the TreeView1 that BuildLayout
    // creates.
    BuildLayout();
    BuildMenus();
    // Width and height fall back separately: a stored width of 1200 with a height of 0 gives 1200
    // x 511.
    resize(gMainClientWidth > 0 ? gMainClientWidth : 1044, gMainClientHeight > 0 ? gMainClientHeight : 511);
}

void TFrm_AA_StaffList::BuildLayout() {
    QWidget* left = MakeTreeSide(this, List, PageControl1, [this](QTabWidget* pages) {
        TreeView1 = MakeListTree(pages, "TreeView1");
        TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
        pages->addTab(TreeView1, QStringLiteral("小区"));
        AID_Tree = MakeTreeIndicator(TreeView1, "AID_Tree");
    });
    const QueryBar bar = InsertQueryBar(List, StaffQueryModeNames(), this, [this] { SpeedButton3Click(); },
                                        [this] { ComboBox1Change(); });
    ComboBox1 = bar.modes;
    Edit1 = bar.text;
    SpeedButton3 = bar.search;
    LayOutTreeList(this, List, left);
    // itemClicked also fires for the node that is already selected, so clicking it again reads the
    // list afresh.
    connect(TreeView1, &QTreeWidget::itemClicked, List, [this] { List->ReadFirstPage(); });
}

void TFrm_AA_StaffList::BuildMenus() {
    PopupMenu1 = MakeTreeMenu(this, TreeView1, "PopupMenu1", "MenuItem13", "MenuItem16", "MenuItem17",
                              [this] { LoadAreaTree(); })
                     .menu;

    QMenu* pop = RestartListPopup(List);
    N20 = AddPicFilesEntry(this, List, pop, "N20", "staffid", kPicStaff);
    N2 = pop->addAction(QStringLiteral("重置密码"));
    N2->setObjectName(QStringLiteral("N2"));
    pop->addSeparator();
    pop->addAction(List->N8);
    pop->addSeparator();
    // The callback runs the same column job as the first show, so a changed layout goes through
    // ApplyLayout again.
    N1 = CreateGridColCfgAction(kMasterGrid, this, [this] { StartColumnJob(); });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);

    connect(N2, &QAction::triggered, this, &TFrm_AA_StaffList::N2Click);
}

void TFrm_AA_StaffList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window reappears, for example after being minimised.
    // Without this flag the query, the page and the tree would be reset every time.
    if (shown_) return;
    shown_ = true;
    // A new opening: page 1, no query, 在职; the tree and the columns at once, the staff after the columns.
    ComboBox1->setCurrentIndex(0);
    List->QueryCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    LoadAreaTree();
    StartColumnJob();
}

// ---- tree ----

int TFrm_AA_StaffList::AreaId() const { return SelectedAreaId(TreeView1); }

QString TFrm_AA_StaffList::AreaName() const {
    // The id test also guards the pointer: with nothing selected AreaId() is 0 and selectedNode()
    // is not dereferenced.
    return AreaId() > 0 ? TreeView1->selectedNode()->text(0) : QString();
}

// The qv:: prefix is needed because the method hides the free function of the same name.
void TFrm_AA_StaffList::LoadAreaTree() { qv::LoadAreaTree(this, List, TreeView1, AID_Tree); }

// ---- columns ----

void TFrm_AA_StaffList::StartColumnJob() {
    StartListColumnJob(this, List, kMasterGrid, QStringLiteral("staffid"),
                       [this](const GridLayout& master) { ApplyLayout(master); });
}

void TFrm_AA_StaffList::ApplyLayout(const GridLayout& master) {
    std::vector<GridColumnSpec> columns = master.columns;
    // Staff columns carry no display formats of their own.
    for (GridColumnSpec& c : columns) c.displayFormat.clear();
    // The working copy of the columns is given away here; MasterFields keeps the field list that
    // ApplyListColumns returns for the layout and the key.
    MasterFields = ApplyListColumns(List, std::move(columns), master.fieldList, QStringLiteral("staffid"));
}

// ---- commands ----

int TFrm_AA_StaffList::FocusedStaffId() const { return FocusedListKey(List, "staffid"); }

// Choosing 显示全部 reads at once. Every other mode only moves the focus to the text, and nothing is
// read until the query button is pressed.
void TFrm_AA_StaffList::ComboBox1Change() {
    if (ComboBox1->currentIndex() == kStaffQueryShowAll) {
        List->ReadFirstPage();
        return;
    }
    Edit1->setFocus();
}

void TFrm_AA_StaffList::SpeedButton3Click() {
    const QString text = Edit1->text();
    const int mode = ComboBox1->currentIndex();
    // 显示全部 with a text typed: the change handler has shown every member already.
    if (mode == kStaffQueryShowAll && !QuoteSql(text).isEmpty()) return;
    // Mode 1 with "007" gives " a.tablecode like '%007%'". An empty text gives " 1=1" and so lists
    // everyone the other conditions allow.
    List->QueryCondition = StaffQueryCondition(mode, text);
    // Back to page 1 before the read: the page reached under the old query may not exist in the
    // new result.
    PageFirst(List->Pager);
    List->StartRead();
}

void TFrm_AA_StaffList::N2Click() {
    if (!IsAdministrator(gRoleName)) {
        ShowHint(AdminRefusalText());
        return;
    }
    // The id is taken before the job starts and captured by value, so moving the focus meanwhile
    // can't redirect the reset to another member. A running job of this window blocks a second
    // one.
    const int id = FocusedStaffId();
    if (id <= 0 || RunningJobCount(this) > 0) return;
    StartJob(this, [this, id] {
        // Shared ownership keeps the text alive for both the load step and the message, since
        // N2Click has returned by then.
        auto result = std::make_shared<QString>();
        // Flag 1: the rows and the selection stay as they are.
        RunLoadJob(List->steps, [this, id, result] { *result = ChangeLoginPwd(List->NHP_Edit1, 1, QString(), QString(), id); },
                   gTextSaving, 1);
        // An empty result counts as success; any other text is shown to the operator as it came.
        // The hint is a widget matter, hence the hand-over by Synchronize.
        Synchronize([result] { ShowHint(result->isEmpty() ? QStringLiteral("重置密码成功！") : *result); });
    });
}

// The main window is the Qt parent and deletes the window with itself at the latest.
QWidget* CreateStaffListWindow(QWidget* mainWindow) { return new TFrm_AA_StaffList(mainWindow); }

}  // namespace qv
