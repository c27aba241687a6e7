#include "client/basedata/stafflist/AA_StaffList.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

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

namespace qv {

namespace {

const QString kMasterGrid = QString::fromUtf8(staff::kLayoutName);

}  // namespace

TFrm_AA_StaffList::TFrm_AA_StaffList(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Frm_AA_StaffList"));
    setWindowTitle(QStringLiteral("员工目录"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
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
    MasterFields = spec.fields;
    List->RadioButton2->setText(QStringLiteral("在职"));
    List->RadioButton3->setText(QStringLiteral("离职"));
    List->areaId = [this] { return AreaId(); };
    List->openEditor = [this](int mode) {
        OpenStaffEditor(this, List->cxGrid1, mode, mode == 0 ? AreaId() : 0, mode == 0 ? AreaName() : QString());
    };

    BuildLayout();
    BuildMenus();
    resize(gMainClientWidth > 0 ? gMainClientWidth : 1044, gMainClientHeight > 0 ? gMainClientHeight : 511);
}

void TFrm_AA_StaffList::BuildLayout() {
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
    PageControl1->addTab(TreeView1, QStringLiteral("小区"));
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
    auto* label6 = new QLabel(QStringLiteral("字段名："), List->Panel2);
    ComboBox1 = new QComboBox(List->Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(StaffQueryModeNames());
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    ComboBox1->setMinimumWidth(130);
    auto* label7 = new QLabel(QStringLiteral("条件："), List->Panel2);
    Edit1 = new QLineEdit(List->Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(160);
    SpeedButton3 = MakeIconButton(List->Panel2, "SpeedButton3", QStringLiteral("查询"), IconKind::Search, 24);
    if (auto* bar = qobject_cast<QHBoxLayout*>(List->Panel2->layout())) {
        int at = 0;
        for (QWidget* w : {static_cast<QWidget*>(label6), static_cast<QWidget*>(ComboBox1),
                           static_cast<QWidget*>(label7), static_cast<QWidget*>(Edit1),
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
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_AA_StaffList::SpeedButton3Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_AA_StaffList::SpeedButton3Click);
    ComboBox1->installEventFilter(this);
}

void TFrm_AA_StaffList::BuildMenus() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* refresh = PopupMenu1->addAction(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("MenuItem13"));
    PopupMenu1->addSeparator();
    QAction* expand = PopupMenu1->addAction(QStringLiteral("展开"));
    expand->setObjectName(QStringLiteral("MenuItem16"));
    QAction* collapse = PopupMenu1->addAction(QStringLiteral("收拢"));
    collapse->setObjectName(QStringLiteral("MenuItem17"));
    connect(refresh, &QAction::triggered, this, &TFrm_AA_StaffList::LoadAreaTree);
    connect(expand, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(TreeView1->viewport()->mapToGlobal(at)); });

    QMenu* pop = List->AutoResfreshPop1;
    for (QAction* a : pop->actions()) pop->removeAction(a);
    pop->addAction(List->N6);
    pop->addSeparator();
    N20 = pop->addAction(QStringLiteral("图文管理"));
    N20->setObjectName(QStringLiteral("N20"));
    TrackPicFilesAction(N20);
    N2 = pop->addAction(QStringLiteral("重置密码"));
    N2->setObjectName(QStringLiteral("N2"));
    pop->addSeparator();
    pop->addAction(List->N8);
    pop->addSeparator();
    N1 = CreateGridColCfgAction(kMasterGrid, this, [this] { StartColumnJob(); });
    N1->setObjectName(QStringLiteral("N1"));
    pop->addAction(N1);

    connect(N20, &QAction::triggered, this, [this] {
        if (const int id = FocusedStaffId(); id > 0) OpenPicFiles(kPicStaff, id, id);
    });
    connect(N2, &QAction::triggered, this, &TFrm_AA_StaffList::N2Click);
}

void TFrm_AA_StaffList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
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

int TFrm_AA_StaffList::AreaId() const {
    const QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node || TreeView1->absoluteIndex(node) == 0) return 0;
    const QVariant v = TreeView::nodePayload(node);
    return v.isValid() ? v.toInt() : 0;
}

QString TFrm_AA_StaffList::AreaName() const {
    return AreaId() > 0 ? TreeView1->selectedNode()->text(0) : QString();
}

void TFrm_AA_StaffList::LoadAreaTree() {
    const QString own = DepartmentCondition({gRoleName, gRightDetail, gDepartmentId});
    const QString condition = own.isEmpty() ? QStringLiteral("useflag=0") : QStringLiteral(" useflag=0 and ") + own;
    StartJob(this, [this, condition] {
        Synchronize([this] { List->steps.SetBusy(AID_Tree, true); });
        auto rows = std::make_shared<MemTable>();
        HttpClient http{30000, 5000};
        try {
            GetPackData(*rows, http, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                        QStringLiteral("name asc"), 1, condition);
        } catch (...) {
        }
        Synchronize([this, rows] {
            TreeView1->clearNodes();
            QTreeWidgetItem* root = TreeView1->addNode(nullptr, QStringLiteral("全部"), {}, 0, 1);
            const int id = rows->fieldIndex("departmentid"), name = rows->fieldIndex("name");
            if (rows->isOpen() && id >= 0 && name >= 0)
                for (int r = 0; r < rows->recordCount(); ++r)
                    TreeView1->addNode(root, QString::fromStdString(rows->textAt(r, name)),
                                       QVariant(QString::fromStdString(rows->textAt(r, id)).toInt()), 0, 1);
            TreeView1->expandAll();
            List->steps.SetBusy(AID_Tree, false);
        });
    });
}

// ---- columns ----

void TFrm_AA_StaffList::StartColumnJob() {
    StartJob(this, [this] {
        RunColumnJob(List->steps, [this] {
            const GridLayout master = ReadGridLayout(kMasterGrid, QStringLiteral("staffid"), false);
            Synchronize([this, &master] { ApplyLayout(master); });
        }, -1);
        Synchronize([this] { List->StartRead(); });
    });
}

void TFrm_AA_StaffList::ApplyLayout(const GridLayout& master) {
    List->FDM_Master1.close();
    std::vector<GridColumnSpec> columns = master.columns;
    // Staff columns carry no display formats of their own.
    for (GridColumnSpec& c : columns) c.displayFormat.clear();
    List->cxGrid1->setColumns(std::move(columns));
    MasterFields = master.fieldList.isEmpty() ? QStringLiteral("staffid") : master.fieldList;
    ListSpec spec = List->spec();
    spec.fields = MasterFields;
    List->setSpec(spec);
}

// ---- commands ----

int TFrm_AA_StaffList::FocusedStaffId() const {
    MemTable& t = List->FDM_Master1;
    const int row = List->cxGrid1->focusedRow();
    const int key = t.fieldIndex("staffid");
    if (!t.isOpen() || row < 0 || key < 0) return 0;
    const int src = List->cxGrid1->sourceRow(row);
    if (src < 0 || src >= t.recordCount()) return 0;
    return QString::fromStdString(t.textAt(src, key)).toInt();
}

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
    List->QueryCondition = StaffQueryCondition(mode, text);
    PageFirst(List->Pager);
    List->StartRead();
}

bool TFrm_AA_StaffList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrm_AA_StaffList::N2Click() {
    if (!IsAdministrator(gRoleName)) {
        ShowHint(AdminRefusalText());
        return;
    }
    const int id = FocusedStaffId();
    if (id <= 0 || RunningJobCount(this) > 0) return;
    StartJob(this, [this, id] {
        auto result = std::make_shared<QString>();
        // Flag 1: the rows and the selection stay as they are.
        RunLoadJob(List->steps, [this, id, result] { *result = ChangeLoginPwd(List->NHP_Edit1, 1, QString(), QString(), id); },
                   gTextSaving, 1);
        Synchronize([result] { ShowHint(result->isEmpty() ? QStringLiteral("重置密码成功！") : *result); });
    });
}

QWidget* CreateStaffListWindow(QWidget* mainWindow) { return new TFrm_AA_StaffList(mainWindow); }

}  // namespace qv
