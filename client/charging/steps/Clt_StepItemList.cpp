/*
 * Lists the tiers of the scheme selected in a tree and opens the editor for them. A job reads the
 * schemes into FDM_Step, BuildStepTree turns them into nodes that carry a MyRec, and selecting a
 * node makes List read its tiers. The link between the two sides is List->fixedCondition, which
 * asks SelectedStep and the status radios for their present state. Add and edit pass through this
 * window's own handlers, because a tier cannot be opened without a scheme.
 */
#include "client/charging/steps/Clt_StepItemList.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/basedata/patterns/ListWindowParts.h"
#include "client/charging/steps/Clt_StepItemEdit1.h"
#include "client/charging/steps/StepItemRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// Each column is read-only, the check box too: a tier is changed in the editor, not in the grid.
std::vector<GridColumnSpec> TierColumns() {
    auto col = [](const char* field, const char* caption, int width, EditorKind kind = EditorKind::Text) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = true;
        c.editor = kind;
        return c;
    };
    return {col("startqty", "起始值", 100), col("endqty", "结束值", 100), col("price", "单价", 100),
            col("remark", "备注", 160), col("useflag", "停用标志", 80, EditorKind::CheckBox)};
}

}  // namespace

TFrm_Clt_StepItemList::TFrm_Clt_StepItemList(QWidget* owner)
    : JobDialog(owner, kListDialogFlags) {
    SetUpForm(this, QStringLiteral("Frm_Clt_StepItemList"), QStringLiteral("阶梯方案"));

    ListSpec spec;
    // The alias a is needed by the condition, which names the scheme column as a.stepid; the
    // delete table is given without it.
    spec.table = QStringLiteral("aa_stepitem a");
    spec.keyField = QStringLiteral("stepitemid");
    spec.sort = QStringLiteral("startqty asc");
    spec.moduleRow = 2;
    spec.deleteTable = QStringLiteral("aa_stepitem");
    spec.statusRadios = true;
    spec.ownAreaOnly = false;
    List = new RecordList(this, spec);
    List->RadioButton2->setText(QStringLiteral("正常"));
    List->RadioButton3->setText(QStringLiteral("停用"));
    // A callback and not a fixed text, so each evaluation picks up the radio and the node selected
    // at that time. Without a node it passes nullopt, which StepItemCondition turns into scheme 0.
    List->fixedCondition = [this] {
        const StatusFilter status = List->RadioStatus();
        const std::optional<MyRec> step = SelectedStep();
        return StepItemCondition(List->QueryCondition, status,
                                 step ? std::optional<int>(step->key) : std::nullopt);
    };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    // Add and edit first need a scheme: the window's own handlers.
    disconnect(List->SpBtAdd, nullptr, List, nullptr);
    disconnect(List->SpBtEdit, nullptr, List, nullptr);
    disconnect(List->cxGrid1, &DataGrid::rowDoubleClicked, List, nullptr);
    // The list's own handlers had to be cut off above: had they stayed connected, one click would
    // run both theirs and these.
    connect(List->SpBtAdd, &QToolButton::clicked, this, &TFrm_Clt_StepItemList::SpBtAddClick);
    connect(List->SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_StepItemList::SpBtEditClick);
    connect(List->cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { SpBtEditClick(); });
    List->cxGrid1->setColumns(TierColumns());

    // Left: the page of scheme names with the status radios below the tree.
    QWidget* left = MakeTreeSide(this, List, PageControl1, [this](QTabWidget* pages) {
        TreeView1 = MakeListTree(pages, "TreeView1");
        TreeView1->setHeaderHidden(true);
        TreeView1->setSelectionAlwaysVisible(true);
        TreeView1->setToolTip(QStringLiteral("单击右键更多操作......"));
        pages->addTab(TreeView1, QStringLiteral("方案名称"));
        AID_Tree = MakeTreeIndicator(TreeView1, "AID_Tree");
        AID_Tree->move(8, 8);
    }, 0);

    // The refresh entry runs the whole scheme job again, which also moves the selection back to
    // the first scheme.
    const TreeMenu menu = MakeTreeMenu(this, TreeView1, "PopupMenu1", "MenuItem13", "MenuItem16", "MenuItem17",
                                       [this] { LoadSteps(); });
    PopupMenu1 = menu.menu;
    MenuItem13 = menu.refresh;
    menu.separator->setObjectName(QStringLiteral("MenuItem15"));
    MenuItem16 = menu.expand;
    MenuItem17 = menu.collapse;
    connect(TreeView1, &TreeView::nodeClicked, this, [this](QTreeWidgetItem*) { TreeView1Click(); });

    auto* right = new QWidget(this);
    auto* rightLay = new QVBoxLayout(right);
    rightLay->setContentsMargins(0, 0, 0, 0);
    rightLay->setSpacing(0);
    rightLay->addWidget(List->Panel2);
    rightLay->addWidget(List->cxGrid1, 1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(left);
    Splitter1->addWidget(right);
    // Extra width goes to the tiers on the right when the window grows; the tree keeps its width.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({200, 640});
    Splitter1->setChildrenCollapsible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);
    // Never smaller than the least size of every list window.
    setMinimumSize(835, 500);
    resize(840, 520);
}

// "1=1" is a condition that holds for every row, so the first read is not narrowed by a query. The
// size is set before centring, because the centre position depends on it.
void TFrm_Clt_StepItemList::FirstShow() {
    List->QueryCondition = QStringLiteral("1=1");
    SetChildFormSize(this);
    CentreOnScreen();
    LoadSteps();
}

// The dialog is closed by the base class first, and only then is the list told.
void TFrm_Clt_StepItemList::done(int r) {
    JobDialog::done(r);
    List->WindowClosed();
}

// The read runs in the job, while everything that touches widgets goes through Synchronize to the
// main thread. A failed read is dropped without a message: BuildStepTree is skipped, so the old
// tree stays. As the catch lets nothing out, the last step is reached and the busy indicator is
// switched off either way.
void TFrm_Clt_StepItemList::LoadSteps() {
    StartJob(this, [this] {
        Synchronize([this] { List->steps.SetBusy(AID_Tree, true); });
        try {
            GetPackData(FDM_Step, NHP_Step, 0, QStringLiteral("aa_step"), QStringLiteral("stepid,name"),
                        QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
            Synchronize([this] { BuildStepTree(); });
        } catch (...) {
        }
        Synchronize([this] { List->steps.SetBusy(AID_Tree, false); });
    });
}

// Each node keeps its own copy of key and name, so FDM_Step can be closed once the nodes exist.
void TFrm_Clt_StepItemList::BuildStepTree() {
    TreeView1->clearNodes();
    for (const MyRec& rec : StepNodes(FDM_Step)) TreeView1->addNode(nullptr, rec.text, QVariant::fromValue(rec), 0, 1);
    FDM_Step.close();
    TreeView1->expandAll();
    if (TreeView1->nodeCount() == 0) {
        List->StartRead();  // reads "a.stepid=0": no tier
        return;
    }
    TreeView1->selectNode(TreeView1->topLevelItem(0));
    // Called directly so that the tiers of the first scheme are read without waiting for a click.
    TreeView1Click();
}

// A query made under the previous scheme is reset, so a newly selected scheme shows its tiers
// limited only by the status radios.
void TFrm_Clt_StepItemList::TreeView1Click() {
    if (!TreeView1->selectedNode()) return;
    List->QueryCondition = QStringLiteral("1=1");
    List->StartRead();
}

std::optional<MyRec> TFrm_Clt_StepItemList::SelectedStep() const {
    return TreeView::payloadAs<MyRec>(TreeView1->selectedNode());
}

// The empty tree is tested first: with no scheme at all, the user has to create one, and asking
// for a selection would lead nowhere.
QString TFrm_Clt_StepItemList::SchemeRefusal() const {
    if (TreeView1->nodeCount() == 0) return QStringLiteral("请先在阶梯方案中新增方案名称！");
    if (!SelectedStep()) return QStringLiteral("请先选择方案名称！");
    return {};
}

// The list's own refusal comes before the scheme test, so a user who may not add is told that and
// not sent to pick a scheme first.
void TFrm_Clt_StepItemList::SpBtAddClick() {
    if (const QString no = List->Refusal(3); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    if (const QString no = SchemeRefusal(); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    OpenEditor(0);
}

// Serves both the button and the double click on a grid row.
void TFrm_Clt_StepItemList::SpBtEditClick() {
    if (const QString no = List->Refusal(4); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    if (const QString no = SchemeRefusal(); !no.isEmpty()) {
        ShowHint(no);
        return;
    }
    // With no tier loaded there is nothing to edit, and the click is ignored without a hint.
    if (!List->FDM_Master1.isOpen() || List->FDM_Master1.isEmpty()) return;
    OpenEditor(1);
}

// Also reached through List->openEditor, which does not pass the handlers above, hence the test
// for a scheme here. Key and name are handed over before exec(), as the editor shows and saves
// them.
void TFrm_Clt_StepItemList::OpenEditor(int openMode) {
    const std::optional<MyRec> step = SelectedStep();
    if (!step) return;
    QPointer<TFrm_Clt_StepItemEdit1> editor = new TFrm_Clt_StepItemEdit1(this);
    editor->OpenMode = openMode;
    editor->TargetView = List->cxGrid1;
    editor->StepId = step->key;
    editor->StepName = step->text;
    editor->exec();
    // exec() runs its own event loop, in which the editor could be destroyed along with its
    // parent. The QPointer is then null and the delete does nothing, where a plain pointer would
    // be deleted twice.
    delete editor.data();
}

// Returns only after the window is closed, and uses the same QPointer guard as OpenEditor.
void OpenStepItemList(QWidget* mainWindow) {
    QPointer<TFrm_Clt_StepItemList> w = new TFrm_Clt_StepItemList(mainWindow);
    w->exec();
    delete w.data();
}

}  // namespace qv
