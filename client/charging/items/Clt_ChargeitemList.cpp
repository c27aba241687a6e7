#include "client/charging/items/Clt_ChargeitemList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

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
    spec.sort = QStringLiteral("chargeitemid asc");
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
    List->fixedCondition = [this] {
        const StatusFilter status = List->RadioButton1->isChecked()   ? StatusFilter::All
                                    : List->RadioButton2->isChecked() ? StatusFilter::InUse
                                                                      : StatusFilter::OutOfUse;
        return ChargeItemListCondition(List->QueryCondition, status, TreeClause());
    };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    BuildLayout();
    BuildMenus();
    if (gMainClientWidth > 0 && gMainClientHeight > 0)
        resize(gMainClientWidth, gMainClientHeight);
    else
        resize(1044, 511);
}

TFrm_Clt_ChargeitemList::~TFrm_Clt_ChargeitemList() = default;

void TFrm_Clt_ChargeitemList::BuildLayout() {
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("Panel1"));
    left->setMinimumWidth(120);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(left);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TreeView1 = new TreeView(PageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
    PageControl1->addTab(TreeView1, QStringLiteral("类别"));
    AID_Tree = new ActivityIndicator(TreeView1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->hide();
    leftLay->addWidget(PageControl1, 1);
    auto* radios = new QHBoxLayout;
    radios->setContentsMargins(6, 4, 6, 4);
    radios->addWidget(List->RadioButton1);
    radios->addWidget(List->RadioButton2);
    radios->addWidget(List->RadioButton3);
    leftLay->addLayout(radios);

    // The query bar goes into the list's button row, before its buttons.
    Label6 = new QLabel(QStringLiteral("字段名："), List->Panel2);
    ComboBox1 = new QComboBox(List->Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(ChargeItemQueryModeNames());
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    ComboBox1->setMinimumWidth(130);
    Label7 = new QLabel(QStringLiteral("条件："), List->Panel2);
    Edit1 = new QLineEdit(List->Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(160);
    SpeedButton3 = MakeIconButton(List->Panel2, "SpeedButton3", QStringLiteral("查询"), IconKind::Search, 24);
    if (auto* bar = qobject_cast<QHBoxLayout*>(List->Panel2->layout())) {
        int at = 0;
        for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(ComboBox1),
                           static_cast<QWidget*>(Label7), static_cast<QWidget*>(Edit1),
                           static_cast<QWidget*>(SpeedButton3)})
            bar->insertWidget(at++, w);
        bar->insertSpacing(at, 16);
    }

    auto* main = new QWidget(this);
    auto* mainLay = new QVBoxLayout(main);
    mainLay->setContentsMargins(0, 0, 0, 0);
    mainLay->setSpacing(0);
    mainLay->addWidget(List->Panel2);
    mainLay->addWidget(List->cxGrid1, 1);
    List->PagerPanel->setFixedHeight(21);
    mainLay->addWidget(List->PagerPanel);

    auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(left);
    Splitter1->addWidget(main);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({195, 849});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);

    connect(TreeView1, &QTreeWidget::itemClicked, List, [this] { List->ReadFirstPage(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_Clt_ChargeitemList::SpeedButton3Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_ChargeitemList::SpeedButton3Click);
    ComboBox1->installEventFilter(this);
}

void TFrm_Clt_ChargeitemList::BuildMenus() {
    TreePop1 = new QMenu(this);
    TreePop1->setObjectName(QStringLiteral("TreePop1"));
    QAction* refresh = TreePop1->addAction(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("MenuItem13"));
    TreePop1->addSeparator();
    QAction* expand = TreePop1->addAction(QStringLiteral("展开"));
    expand->setObjectName(QStringLiteral("MenuItem16"));
    QAction* collapse = TreePop1->addAction(QStringLiteral("收拢"));
    collapse->setObjectName(QStringLiteral("MenuItem17"));
    connect(refresh, &QAction::triggered, this, &TFrm_Clt_ChargeitemList::LoadCategoryTree);
    connect(expand, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, TreePop1,
            [this](const QPoint& at) { TreePop1->exec(TreeView1->viewport()->mapToGlobal(at)); });

    QMenu* pop = List->AutoResfreshPop1;
    for (QAction* a : pop->actions()) pop->removeAction(a);
    pop->addAction(List->N6);
    pop->addSeparator();
    N2 = pop->addMenu(QStringLiteral("批量更新"));
    N2->setObjectName(QStringLiteral("N2"));
    const std::pair<const char*, QAction**> members[] = {{"N20", &N20}, {"N9", &N9}, {"N4", &N4}, {"N3", &N3}, {"N21", &N21}};
    for (const ChargeItemPatch& p : ChargeItemPatches()) {
        QAction* a = N2->addAction(QString::fromUtf8(p.caption));
        a->setObjectName(QString::fromLatin1(p.action));
        for (const auto& [name, member] : members)
            if (qstrcmp(name, p.action) == 0) *member = a;
        if (p.mode == kPatchChargeItemCategory) {
            connect(a, &QAction::triggered, this, &TFrm_Clt_ChargeitemList::BatchCategory);
        } else {
            connect(a, &QAction::triggered, this,
                    [this, mode = p.mode, field = QString::fromLatin1(p.field)] { BatchByDialog(mode, field); });
        }
        // The category, the three lookups and the flag in their own groups.
        if (a == N20 || a == N3) N2->addSeparator();
    }
    pop->addSeparator();
    pop->addAction(List->N8);
    pop->addSeparator();
    N1 = CreateGridColCfgAction(QString::fromUtf8(chargeitem::kGrid), this, [this] { StartColumnJob(); });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);
}

void TFrm_Clt_ChargeitemList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // A new opening: page 1, no query, 正常; the tree and the columns at once, the items after the columns.
    ComboBox1->setCurrentIndex(kItemQueryAny);
    List->QueryCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    LoadCategoryTree();
    StartColumnJob();
}

QString TFrm_Clt_ChargeitemList::TreeClause() const { return TreeLevelCondition(TreeView1, TreeView1->selectedNode()); }

void TFrm_Clt_ChargeitemList::LoadCategoryTree() {
    StartJob(this, [this] {
        Synchronize([this] { List->steps.SetBusy(AID_Tree, true); });
        try {
            ReadCategoryTree(QStringLiteral("aa_chargeitemtype"), TreeView1, QStringLiteral("chargeitemtypeid"));
        } catch (...) {
            // A failed read leaves the root alone.
        }
        Synchronize([this] { List->steps.SetBusy(AID_Tree, false); });
    });
}

void TFrm_Clt_ChargeitemList::StartColumnJob() {
    StartJob(this, [this] {
        RunColumnJob(List->steps, [this] {
            const GridLayout layout = ReadGridLayout(QString::fromUtf8(chargeitem::kGrid),
                                                     QString::fromLatin1(chargeitem::kKey), false);
            Synchronize([this, &layout] { ApplyLayout(layout); });
        }, -1);
        Synchronize([this] { List->StartRead(); });
    });
}

void TFrm_Clt_ChargeitemList::ApplyLayout(const GridLayout& layout) {
    List->FDM_Master1.close();
    std::vector<GridColumnSpec> columns = layout.columns;
    // Kinds, cycles and apportion methods show their names; no footer sums.
    ApplyStandardItems(columns);
    for (GridColumnSpec& c : columns) c.footer = SummarySpec{};
    List->cxGrid1->setColumns(std::move(columns));
    MasterFields = layout.fieldList.isEmpty() ? QString::fromLatin1(chargeitem::kKey) : layout.fieldList;
    ListSpec spec = List->spec();
    spec.fields = MasterFields;
    List->setSpec(spec);
}

QWidget* CreateChargeItemListWindow(QWidget* mainWindow) { return new TFrm_Clt_ChargeitemList(mainWindow); }

}  // namespace qv
