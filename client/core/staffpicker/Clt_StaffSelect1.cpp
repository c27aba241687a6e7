/*
 * Builds the staff picker and runs its two reads, departments for the tree and staff for the list.
 * The constructor ends by filling the tree; the staff are first read in FirstShow, which gives the
 * caller time to set SelectMode. A node click or a search sets Condition and calls LoadStaff,
 * which joins it with the mode and the chosen department and rebuilds the list. Sorting only
 * rearranges rows already loaded. The ticks live in the list items themselves, so CheckedStaffIds
 * must be called while the dialog still exists.
 */
#include "client/core/staffpicker/Clt_StaffSelect1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/staffpicker/StaffSelectLogic.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

const QColor kInfoBk(255, 255, 225);  // the system's tooltip background
const QColor kAqua(0, 255, 255);

// Odd rows on the tooltip colour; ticked or selected rows on aqua.
class StaffRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The tick is stored in column 0 only, so every cell asks that sibling; this colours the
        // whole row and not just its first cell.
        const bool ticked = index.siblingAtColumn(0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool selected = option.state & QStyle::State_Selected;
        QStyleOptionViewItem opt = option;
        QColor bg = option.palette.color(QPalette::Base);
        if (ticked || selected)
            bg = kAqua;
        else if (index.row() % 2 == 1)
            bg = kInfoBk;
        p->fillRect(opt.rect, bg);
        // Without this the base class would draw the style's own selection over the colour just
        // filled in. The text is then forced to black to stay readable on all three backgrounds.
        opt.state &= ~QStyle::State_Selected;
        opt.backgroundBrush = bg;
        opt.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(p, opt, index);
    }
};

// The "确定" picture: a green tick.
QIcon TickIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 150, 60), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The points lie on the 32 by 32 pixmap; the tool bar shows the icon scaled to 16 by 16.
    p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
    return QIcon(pm);
}

QFont DialogFont() {
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    return f;
}

}  // namespace

TFrm_Clt_StaffSelect1::TFrm_Clt_StaffSelect1(QWidget* owner)
    : FirstShowDialog(owner, kListDialogFlags) {
    setObjectName(QStringLiteral("Frm_Clt_StaffSelect1"));
    setWindowTitle(QStringLiteral("选择员工"));
    setFont(DialogFont());
    setMinimumSize(480, 500);
    resize(480, 500);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolButton1 = new QToolButton(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setText(QStringLiteral("确定"));
    ToolButton1->setIcon(TickIcon());
    ToolButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton4 = new QToolButton(ToolBar1);
    ToolButton4->setObjectName(QStringLiteral("ToolButton4"));
    ToolButton4->setText(QStringLiteral("    退出    "));
    ToolButton4->setIcon(DrawnIcon(IconKind::Exit));
    ToolButton4->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* search = new QWidget(ToolBar1);
    auto* sl = new QHBoxLayout(search);
    sl->setContentsMargins(4, 0, 0, 0);
    Label4 = new QLabel(QStringLiteral("关键词："), search);
    Edit3 = new QLineEdit(search);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    SpeedButton3 = new QToolButton(search);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("查询"));
    SpeedButton3->setAutoRaise(true);
    sl->addWidget(Label4);
    sl->addWidget(Edit3, 1);
    sl->addWidget(SpeedButton3);
    ToolBar1->addWidget(ToolButton1);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(ToolButton4);
    ToolBar1->addSeparator();
    ToolBar1->addWidget(search);

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget(PageControl1);
    auto* tl = new QVBoxLayout(TabSheet1);
    tl->setContentsMargins(0, 0, 0, 0);
    TreeView1 = new TreeView(TabSheet1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setIndentation(19);
    TreeView1->setSelectionAlwaysVisible(true);
    // The main window's tree pictures: 0 a node, 1 the selected node.
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    tl->addWidget(TreeView1);
    PageControl1->addTab(TabSheet1, QStringLiteral("部门"));

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setToolTip(QStringLiteral("请勾选您要选择的员工"));
    ListView1->setHeaderLabels({QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("部门"),
                                QStringLiteral("助记码"), QStringLiteral("staffid")});
    // The id travels with its row in this hidden column, so it survives sorting. It must remain
    // the last column, because CheckedStaffIds reads the last one.
    ListView1->setColumnHidden(kStaffIdColumn, true);
    for (int c = 0; c < kStaffIdColumn; ++c) ListView1->setColumnWidth(c, 80);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSortIndicatorShown(false);
    // Qt's own sorting stays off so that header clicks go through SortByColumn and its compare
    // rule alone.
    ListView1->setSortingEnabled(false);
    ListView1->setItemDelegate(new StaffRowDelegate(ListView1));
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8; "
                                            "border-bottom: 1px solid #d8d8d8; }"));
    QPalette pal = ListView1->palette();
    pal.setColor(QPalette::Highlight, kAqua);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    ListView1->setPalette(pal);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(PageControl1);
    split->addWidget(ListView1);
    // Extra width goes to the staff list and the tree keeps its size; the starting 145 and 335 add
    // up to the dialog's 480.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({145, 335});
    split->setChildrenCollapsible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ToolBar1);
    lay->addWidget(split, 1);

    connect(ToolButton1, &QToolButton::clicked, this, &TFrm_Clt_StaffSelect1::Confirm);
    connect(ToolButton4, &QToolButton::clicked, this, &QDialog::reject);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_StaffSelect1::Search);
    connect(Edit3, &QLineEdit::returnPressed, this, &TFrm_Clt_StaffSelect1::Search);
    // A node click drops the keyword clause but leaves the text in Edit3, so the list then shows
    // the whole department even though a keyword is still visible.
    connect(TreeView1, &TreeView::nodeClicked, this, [this](QTreeWidgetItem*) {
        if (!TreeView1->selectedNode()) return;
        Condition = QStringLiteral("1=1");
        LoadStaff();
    });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TFrm_Clt_StaffSelect1::SortByColumn);
    // Ticking changes the data of column 0 only, while the delegate colours the full row from it,
    // so the whole viewport is repainted.
    connect(ListView1, &QTreeWidget::itemChanged, ListView1->viewport(), qOverload<>(&QWidget::update));

    BuildAreaTree();
}

void TFrm_Clt_StaffSelect1::BuildAreaTree() {
    TreeView1->clearNodes();
    // The root carries no id and stands for all departments; LoadStaff recognises it by its
    // position as the first top-level item.
    TreeView1->addNode(nullptr, QStringLiteral("全部"), {}, 0, 1);
    GetPackData(FDM_Department, NHP_Department, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
    QTreeWidgetItem* root = TreeView1->topLevelItem(0);
    if (FDM_Department.isOpen()) {
        const int id = FDM_Department.fieldIndex("departmentid");
        const int name = FDM_Department.fieldIndex("name");
        // A missing column gives a negative index and ends the loop before its first row, leaving
        // just the root.
        for (int r = 0; id >= 0 && name >= 0 && r < FDM_Department.recordCount(); ++r) {
            // A cell that does not hold an integer, such as a null, yields no pointer, and its row
            // is left out of the tree.
            const auto* key = std::get_if<int64_t>(&FDM_Department.valueAt(r, id));
            if (!key) continue;
            TreeView1->addNode(root, ToQString(FDM_Department.textAt(r, name)), QVariant(static_cast<int>(*key)), 0, 1);
        }
    }
    FDM_Department.close();
    TreeView1->expandAll();
    // Leaves no node chosen, so the first LoadStaff runs with department 0, which adds no
    // department clause.
    TreeView1->clearSelection();
    TreeView1->setCurrentItem(nullptr);
}

void TFrm_Clt_StaffSelect1::FirstShow() {
    Condition = QStringLiteral("1=1");
    LoadStaff();
    Edit3->setFocus();
}

void TFrm_Clt_StaffSelect1::LoadStaff() {
    int department = 0;
    // No node and the root both leave the department at 0. A node whose payload is 12 restricts
    // the list with "departmentid=12".
    if (QTreeWidgetItem* node = TreeView1->selectedNode(); node && node != TreeView1->topLevelItem(0))
        department = TreeView::nodePayload(node).toInt();
    const QString cond = StaffListCondition(Condition, SelectMode, gOperatorId, department);
    // Painting is suspended until the rows are complete; each path must reach the matching call at
    // the end, or the list stays frozen.
    ListView1->setUpdatesEnabled(false);
    GetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("v_aa_stafflist"),
                QStringLiteral("tablecode,name,by_department,namecode,staffid"), QStringLiteral("tablecode asc"), 1, cond);
    // Every load discards the old rows together with their ticks, so choices do not add up across
    // searches or departments. A table that is not open leaves the list empty.
    ListView1->clear();
    if (FDM_Master1.isOpen()) {
        // The order here is the order of the list's columns, with staffid landing in
        // kStaffIdColumn. A field absent from the answer leaves its cell blank.
        const char* fields[] = {"tablecode", "name", "by_department", "namecode", "staffid"};
        int idx[5];
        for (int i = 0; i < 5; ++i) idx[i] = FDM_Master1.fieldIndex(fields[i]);
        for (int r = 0; r < FDM_Master1.recordCount(); ++r) {
            auto* item = new QTreeWidgetItem(ListView1);
            for (int i = 0; i < 5; ++i)
                if (idx[i] >= 0) item->setText(i, ToQString(FDM_Master1.textAt(r, idx[i])));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // An item shows a check box only once it has a check state, so the user-checkable flag
            // alone would not be enough.
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    // Making the first row current also selects it, so it appears in aqua without being ticked;
    // CheckedStaffIds ignores it until its box is ticked.
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
    FDM_Master1.close();
    ListView1->setUpdatesEnabled(true);
}

void TFrm_Clt_StaffSelect1::Search() {
    // Only the keyword part changes here; LoadStaff still applies the department selected in the
    // tree.
    Condition = StaffKeywordCondition(Edit3->text());
    LoadStaff();
    Edit3->setFocus();
    Edit3->setCursorPosition(static_cast<int>(Edit3->text().size()));
}

void TFrm_Clt_StaffSelect1::SortByColumn(int column) {
    SortColumn = column;
    // The direction flips on each click, whichever column is hit. It starts at 1, so the first
    // click sorts descending.
    SortDirection = FlipSortDirection(SortDirection);
    // The items are detached, not copied, so they keep their ticks and hidden ids. Until they are
    // added back, this list is the only thing holding them.
    QList<QTreeWidgetItem*> items;
    while (ListView1->topLevelItemCount() > 0) items << ListView1->takeTopLevelItem(0);
    const int col = SortColumn, dir = SortDirection;
    // A stable sort keeps equal rows in their previous order, so sorting by name and then by
    // department leaves names ordered within each department. Values compare as text, which puts
    // "10" before "9" when ascending.
    std::stable_sort(items.begin(), items.end(), [col, dir](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return StaffListCompare(a->text(col), b->text(col), dir) < 0;
    });
    ListView1->addTopLevelItems(items);
}

void TFrm_Clt_StaffSelect1::Confirm() {
    // Set whenever the list has rows, even if none is ticked, so a caller that sees 1 must still
    // cope with an empty id list. With no rows the dialog closes as accepted but Confirmed is
    // unchanged.
    if (ListView1->topLevelItemCount() > 0) Confirmed = 1;
    accept();
}

QStringList TFrm_Clt_StaffSelect1::CheckedStaffIds() const {
    QStringList ids;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked) ids << item->text(ListView1->columnCount() - 1);
    }
    return ids;
}

}  // namespace qv
