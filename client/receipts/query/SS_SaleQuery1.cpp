/*
 * Shows the receipt query window: it builds the tree, filter bar and popup around a ReceiptList,
 * which does the reading and paging. The handlers here only change KeywordCondition or the tree
 * selection, go back to the first page and start the list's read. The list asks for its condition
 * through a callback, and BuildQueryCondition then combines the stored keyword part, the selected
 * node and the department restriction. The first show sets the starting filter and starts the
 * columns job. Commands belonging to other windows are enabled according to availability checks
 * repeated each time the popup opens.
 */
#include "client/receipts/query/SS_SaleQuery1.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/ReceiptQueryCondition.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_SS_SaleQuery1::TFrm_SS_SaleQuery1(QWidget* owner) : QWidget(owner) {
    SetUpForm(this, QStringLiteral("Frm_SS_SaleQuery1"), QStringLiteral("收据查询"));
    // The list comes first, since BuildLayout places its grids and pager and BuildMenu places its
    // actions.
    List = new ReceiptList(this);
    List->buildQueryCondition = [this] { return BuildQueryCondition(); };
    BuildLayout();
    BuildTree();
    BuildMenu();
    // Each dimension falls back on its own: a global of 0 or less gives 1044 or 560.
    resize(gMainClientWidth > 0 ? gMainClientWidth : 1044, gMainClientHeight > 0 ? gMainClientHeight : 560);
}

void TFrm_SS_SaleQuery1::BuildLayout() {
    // Left: the date-and-state tree on its page.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* leftLay = new QVBoxLayout(Panel1);
    leftLay->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TreeView1 = new TreeView(PageControl1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    TreeView1->setSelectionAlwaysVisible(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PageControl1->addTab(TreeView1, QStringLiteral("日期范围"));
    leftLay->addWidget(PageControl1);

    // Top: the filter and the buttons.
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(50);
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(8, 4, 8, 4);
    Label6 = new QLabel(QStringLiteral("字段名："), Panel3);
    Label6->setObjectName(QStringLiteral("Label6"));
    ComboBox1 = new QComboBox(Panel3);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->addItems(ReceiptQueryModeNames());
    // Lets the drop-down show all the modes without scrolling.
    ComboBox1->setMaxVisibleItems(ComboBox1->count());
    ComboBox1->setMinimumWidth(130);
    Label7 = new QLabel(QStringLiteral("条件："), Panel3);
    Label7->setObjectName(QStringLiteral("Label7"));
    Edit1 = new QLineEdit(Panel3);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(160);
    SpeedButton3 = MakeIconButton(Panel3, "SpeedButton3", QStringLiteral("查询"), IconKind::Search, 24);
    for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(Edit1), static_cast<QWidget*>(SpeedButton3)})
        bar->addWidget(w);
    bar->addStretch(1);
    Panel5 = new QWidget(Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* buttons = new QHBoxLayout(Panel5);
    buttons->setContentsMargins(0, 0, 0, 0);
    SpBtPass = MakeIconButton(Panel5, "SpBtPass", QStringLiteral("审核"), IconKind::RecordSave, 24);
    SpBtDelete = MakeIconButton(Panel5, "SpBtDelete", QStringLiteral("删除"), IconKind::RecordDelete, 24);
    SpeedButton19 = MakeIconButton(Panel5, "SpeedButton19", QStringLiteral("打印"), IconKind::PrintSettings, 24);
    SpBtClose = MakeIconButton(Panel5, "SpBtClose", QStringLiteral("退出"), IconKind::Exit, 24);
    for (QToolButton* b : {SpBtPass, SpBtDelete, SpeedButton19, SpBtClose}) buttons->addWidget(b);
    bar->addWidget(Panel5);

    auto* right = new QWidget(this);
    auto* rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(0);
    rightLay->addWidget(Panel3);
    auto* Splitter2 = new QSplitter(Qt::Vertical, right);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(List->cxGrid1);
    Splitter2->addWidget(List->PageControl2);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setSizes({320, 180});
    rightLay->addWidget(Splitter2, 1);
    rightLay->addWidget(List->PagerPanel);

    auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(right);
    Splitter1->setStretchFactor(1, 1);
    // The two widths add up to the fallback window width, 160 + 884 = 1044; with the stretch
    // factor above, extra width goes to the right side.
    Splitter1->setSizes({160, 884});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);

    connect(TreeView1, &TreeView::nodeClicked, this, [this] { TreeView1Click(); });
    // activated is emitted for a choice by the user, even of the item already shown, but not for
    // setCurrentIndex. Picking "显示全部" again therefore reads again, while the preset in showEvent
    // starts nothing.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrm_SS_SaleQuery1::SpeedButton3Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_SS_SaleQuery1::SpeedButton3Click);
    connect(SpBtPass, &QToolButton::clicked, this, &TFrm_SS_SaleQuery1::SpBtPassClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_SS_SaleQuery1::SpBtDeleteClick);
    connect(SpeedButton19, &QToolButton::clicked, this, &TFrm_SS_SaleQuery1::SpeedButton19Click);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_SS_SaleQuery1::CloseWindow);
    // The double click doesn't pass through the action N8, so its disabled state would not stop
    // it; the same availability check is made here.
    connect(List->cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) {
        if (ReceiptEditAvailable()) N8Click();
    });
    ComboBox1->installEventFilter(this);
}

void TFrm_SS_SaleQuery1::BuildTree() {
    // The root takes absolute index 0 and its children follow from 1. BuildQueryCondition and
    // showEvent both count on this. The trailing 0 and 1 are the positions of the two images given
    // to the tree in BuildLayout.
    QTreeWidgetItem* root = TreeView1->addNode(nullptr, ReceiptTreeRootName(), {}, 0, 1);
    for (const QString& name : ReceiptTreeNodeNames()) TreeView1->addNode(root, name, {}, 0, 1);
    TreeView1->expandAll();
}

// Fills the list's own popup, mixing this window's actions with those the list created; the order
// of the addAction calls is the order on screen.
void TFrm_SS_SaleQuery1::BuildMenu() {
    QMenu* pop = List->AutoResfreshPop1;
    auto item = [pop](const char* name, const char* caption) {
        QAction* a = pop->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    pop->addAction(List->Refresh1);
    pop->addSeparator();
    N11 = item("N11", "反审核");
    pop->addSeparator();
    N1 = item("N1", "作废");
    N2 = item("N2", "反作废");
    pop->addSeparator();
    N13 = item("N13", "发送短信");
    pop->addSeparator();
    N7 = item("N7", "复制单据");
    pop->addAction(List->N8);
    pop->addAction(List->N9);
    pop->addSeparator();
    pop->addAction(List->N5);
    connect(N11, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N11Click);
    connect(N1, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N1Click);
    connect(N2, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N2Click);
    connect(N13, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N13Click);
    connect(N7, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N7Click);
    // The action belongs to the list, but what it does is supplied by this window.
    connect(List->N8, &QAction::triggered, this, &TFrm_SS_SaleQuery1::N8Click);
    // The commands of other windows are usable once those windows registered themselves.
    connect(pop, &QMenu::aboutToShow, this, &TFrm_SS_SaleQuery1::UpdateHookedCommands);
    // Sets the states once now, so they are right before the popup has ever been opened.
    UpdateHookedCommands();
}

void TFrm_SS_SaleQuery1::UpdateHookedCommands() {
    List->N8->setEnabled(ReceiptEditAvailable());
    N13->setEnabled(BulkSmsAvailable());
    N7->setEnabled(CopyReceiptAvailable());
}

void TFrm_SS_SaleQuery1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window is shown again after being hidden. The flag keeps
    // the defaults below to the first one, so the operator's filter, node and page survive.
    if (shown_) return;
    shown_ = true;
    ComboBox1->setCurrentIndex(0);
    // nodeAt counts from the root, so 1 + kTodayNode = 1 is "今日". The node is selected before the
    // job starts, so that a condition built from then on carries its date clause.
    if (QTreeWidgetItem* today = TreeView1->nodeAt(1 + kTodayNode)) TreeView1->selectNode(today);
    KeywordCondition = QStringLiteral("1=1");
    PageFirst(List->Pager);
    List->StartColumnsThread(0);
}

// ---- condition ----

QString TFrm_SS_SaleQuery1::BuildQueryCondition() const {
    // Reads the live tree, hence the main thread. No selection, or the root at index 0, gives an
    // empty text and so no date or state clause; with KeywordCondition "1=1" and no department
    // restriction the result is just "1=1".
    const QTreeWidgetItem* node = TreeView1->selectedNode();
    const QString nodeText = node && TreeView1->absoluteIndex(node) > 0 ? node->text(0) : QString();
    // Uses the filter as last applied, not what Edit1 holds now. Text typed but not yet queried
    // therefore doesn't affect paging or a refresh.
    return ReceiptQueryCondition(KeywordCondition, nodeText,
                                 DepartmentCondition({gRoleName, gRightDetail, gDepartmentId}));
}

// For use after the condition changed: the old page number belonged to the old result, which may
// have had more pages.
void TFrm_SS_SaleQuery1::ReadFirstPage() {
    PageFirst(List->Pager);
    List->StartLoadReceiptsThread();
}

void TFrm_SS_SaleQuery1::TreeView1Click() {
    if (!TreeView1->selectedNode()) return;
    KeywordCondition = QStringLiteral("1=1");  // the field filter goes; Edit1 keeps its text
    ReadFirstPage();
}

void TFrm_SS_SaleQuery1::ComboBox1Change() {
    // Drops only the field filter; the selected tree node still adds its clause in
    // BuildQueryCondition. Other modes need a text first, so they just move the focus and leave
    // the current condition in force.
    if (ComboBox1->currentIndex() == kShowAllMode) {
        KeywordCondition = QStringLiteral("1=1");
        ReadFirstPage();
        return;
    }
    Edit1->setFocus();
}

// Turns the chosen mode and text into the new KeywordCondition. An empty text gives " 1=1", which
// removes the field filter but still reads. "显示全部" returns at once, because choosing it in the
// list already started its read.
void TFrm_SS_SaleQuery1::SpeedButton3Click() {
    const int mode = ComboBox1->currentIndex();
    if (mode == kShowAllMode) return;
    if (const std::optional<QString> c = ReceiptKeywordCondition(mode, Edit1->text())) KeywordCondition = *c;
    ReadFirstPage();
}

// ---- window ----

void TFrm_SS_SaleQuery1::CloseWindow() { CloseChildWindow(this); }

void TFrm_SS_SaleQuery1::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

void TFrm_SS_SaleQuery1::keyPressEvent(QKeyEvent* e) {
    if (IsPlainEscape(e)) {
        CloseWindow();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Hands the event to ChildWindowEvent with two callbacks: the default handling and the clean-up of
// the rows.
bool TFrm_SS_SaleQuery1::event(QEvent* e) {
    return ChildWindowEvent(this, e, [&] { return QWidget::event(e); }, [this] {
        // The list's jobs work on these tables, so they are closed only when none of this window's
        // jobs is running.
        if (RunningJobCount(this) == 0) {
            List->FDM_Master1.close();
            List->FDM_Detail1.close();
        }
    });
}

bool TFrm_SS_SaleQuery1::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the mode list moves on to the filter text.
    if (watched == ComboBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Edit1->setFocus();
            // Consumes the key, so the combo box doesn't act on Enter as well; every other key and
            // event goes on as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The new window is a child of mainWindow, which deletes it along with itself if it still exists
// then.
QWidget* CreateReceiptQueryWindow(QWidget* mainWindow) { return new TFrm_SS_SaleQuery1(mainWindow); }

}  // namespace qv
