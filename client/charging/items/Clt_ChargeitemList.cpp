/*
 * Shows the charge items as a paged list beside a category tree. The constructor describes the
 * list in a ListSpec, creates a RecordList from it and then builds the tree, query bar and menus
 * around that. The list's condition combines the query, the status radios and the selected
 * category. The first show starts the tree and column jobs, and ApplyLayout passes the delivered
 * columns to the list; changing the column configuration runs the column job again.
 */
#include "client/charging/items/Clt_ChargeitemList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/basedata/patterns/ListWindowParts.h"
#include "client/charging/items/ChargeItemQuery.h"
#include "client/charging/items/ChargeItemRecord.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

TFrm_Clt_ChargeitemList::TFrm_Clt_ChargeitemList(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Frm_Clt_ChargeitemList"));
    setWindowTitle(QStringLiteral("收费项目"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    ListSpec spec;
    spec.table = QString::fromLatin1(chargeitem::kView);
    spec.keyField = QString::fromLatin1(chargeitem::kKey);
    // Sorting by the key gives the pages a definite order, so that a row does not turn up on two
    // pages or on none.
    spec.sort = QStringLiteral("chargeitemid asc");
    // Only the key is named until the column job brings the operator's layout; ApplyLayout then
    // replaces MasterFields.
    spec.fields = spec.keyField;
    spec.moduleRow = 7;
    spec.deleteTable = QString::fromLatin1(chargeitem::kTable);
    spec.paged = true;
    spec.statusRadios = true;
    spec.ownAreaOnly = false;  // charge items belong to no residential area
    spec.childWindow = true;
    List = new RecordList(this, spec);
    MasterFields = spec.fields;
    List->RadioButton2->setText(QStringLiteral("正常"));
    List->RadioButton3->setText(QStringLiteral("停用"));
    // A function rather than a stored text, so each call sees the radios, query and tree selection
    // of that moment.
    List->fixedCondition = [this] {
        const StatusFilter status = List->RadioStatus();
        return ChargeItemListCondition(List->QueryCondition, status, TreeClause());
    };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    BuildLayout();
    BuildMenus();
    // The main window's client size is used only when both sides are known; a single zero falls
    // back to the fixed size.
    if (gMainClientWidth > 0 && gMainClientHeight > 0)
        resize(gMainClientWidth, gMainClientHeight);
    else
        resize(1044, 511);
}

TFrm_Clt_ChargeitemList::~TFrm_Clt_ChargeitemList() = default;

void TFrm_Clt_ChargeitemList::BuildLayout() {
    // The callback sets TreeView1 and AID_Tree, and the click connection below relies on TreeView1
    // being there.
    QWidget* left = MakeTreeSide(this, List, PageControl1, [this](QTabWidget* pages) {
        TreeView1 = MakeListTree(pages, "TreeView1");
        TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
        pages->addTab(TreeView1, QStringLiteral("类别"));
        AID_Tree = MakeTreeIndicator(TreeView1, "AID_Tree");
    });
    const QueryBar bar = InsertQueryBar(List, ChargeItemQueryModeNames(), this, [this] { SpeedButton3Click(); },
                                        [this] { ComboBox1Change(); });
    Label6 = bar.fieldLabel;
    ComboBox1 = bar.modes;
    Label7 = bar.textLabel;
    Edit1 = bar.text;
    SpeedButton3 = bar.search;
    LayOutTreeList(this, List, left);
    // The clicked item is not needed, since TreeClause asks the tree for its selected node.
    // Reading restarts at page 1 because the current page may not exist in the new category.
    connect(TreeView1, &QTreeWidget::itemClicked, List, [this] { List->ReadFirstPage(); });
}

void TFrm_Clt_ChargeitemList::BuildMenus() {
    TreePop1 = MakeTreeMenu(this, TreeView1, "TreePop1", "MenuItem13", "MenuItem16", "MenuItem17",
                            [this] { LoadCategoryTree(); })
                   .menu;

    QMenu* pop = RestartListPopup(List);
    N2 = pop->addMenu(QStringLiteral("批量更新"));
    N2->setObjectName(QStringLiteral("N2"));
    // Ties the action names of the patch table to the members. A patch whose name is not listed
    // here still gets its menu entry, but no member points to it.
    const std::pair<const char*, QAction**> members[] = {{"N20", &N20}, {"N9", &N9}, {"N4", &N4}, {"N3", &N3}, {"N21", &N21}};
    for (const ChargeItemPatch& p : ChargeItemPatches()) {
        QAction* a = N2->addAction(QString::fromUtf8(p.caption));
        a->setObjectName(QString::fromLatin1(p.action));
        for (const auto& [name, member] : members)
            if (qstrcmp(name, p.action) == 0) *member = a;
        if (p.mode == kPatchChargeItemCategory) {
            connect(a, &QAction::triggered, this, &TFrm_Clt_ChargeitemList::BatchCategory);
        } else {
            // The lambda runs long after the loop has ended, so it keeps its own copies of mode
            // and field instead of referring to p.
            connect(a, &QAction::triggered, this,
                    [this, mode = p.mode, field = QString::fromLatin1(p.field)] { BatchByDialog(mode, field); });
        }
        // The category, the three lookups and the flag in their own groups.
        if (a == N20 || a == N3) N2->addSeparator();
    }
    pop->addSeparator();
    pop->addAction(List->N8);
    pop->addSeparator();
    // The callback repeats the column job, so changed columns appear without reopening the window.
    N1 = CreateGridColCfgAction(QString::fromUtf8(chargeitem::kGrid), this, [this] { StartColumnJob(); });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);
}

void TFrm_Clt_ChargeitemList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window is shown again; the flag keeps the operator's
    // page and query then. It is set before the jobs start, so a nested show cannot start them
    // twice.
    if (shown_) return;
    shown_ = true;
    // A new opening: page 1, no query, 正常; the tree and the columns at once, the items after the columns.
    ComboBox1->setCurrentIndex(kItemQueryAny);
    // True for every row, so the query part of the condition is never empty.
    List->QueryCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    LoadCategoryTree();
    StartColumnJob();
}

QString TFrm_Clt_ChargeitemList::TreeClause() const { return TreeLevelCondition(TreeView1, TreeView1->selectedNode()); }

void TFrm_Clt_ChargeitemList::LoadCategoryTree() {
    // The qv:: is required: inside the class the plain name finds the member without parameters,
    // which hides the namespace function.
    qv::LoadCategoryTree(this, List, QStringLiteral("aa_chargeitemtype"), TreeView1, QStringLiteral("chargeitemtypeid"),
                         AID_Tree);
}

void TFrm_Clt_ChargeitemList::StartColumnJob() {
    StartListColumnJob(this, List, QString::fromUtf8(chargeitem::kGrid), QString::fromLatin1(chargeitem::kKey),
                       [this](const GridLayout& layout) { ApplyLayout(layout); });
}

void TFrm_Clt_ChargeitemList::ApplyLayout(const GridLayout& layout) {
    std::vector<GridColumnSpec> columns = layout.columns;
    // Kinds, cycles and apportion methods show their names; no footer sums.
    ApplyStandardItems(columns);
    // Runs after ApplyStandardItems and resets each footer to the default, whatever the layout had
    // set.
    for (GridColumnSpec& c : columns) c.footer = SummarySpec{};
    // The columns are moved away and must not be used afterwards. The returned field list is kept
    // so that MasterFields matches the columns in the grid.
    MasterFields = ApplyListColumns(List, std::move(columns), layout.fieldList, QString::fromLatin1(chargeitem::kKey));
}

// The window is a child of mainWindow, so Qt deletes it together with that parent.
QWidget* CreateChargeItemListWindow(QWidget* mainWindow) { return new TFrm_Clt_ChargeitemList(mainWindow); }

}  // namespace qv
