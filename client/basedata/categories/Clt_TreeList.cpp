/*
 * Shows one category table as a tree that the user can either edit or pick a node from, depending
 * on PickMode. A load job fetches the rows into FDM_Master1 and then fills the tree; F5 and an
 * editor run that saved both go through that job. The change handlers check the right first, then
 * act on the selected node. Adding and editing run the modal node editor, while deletions post
 * directly and change the tree only after the server reports no error. TableName, KeyField and
 * PickMode must be set before exec(), because the first show uses them.
 */
#include "client/basedata/categories/Clt_TreeList.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "client/basedata/categories/Clt_TreeEdit1.h"
#include "client/basedata/categories/TreeNodeRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// The id of a node's record; -1 for no node (or one without a record).
int NodeId(const QTreeWidgetItem* node) {
    // A null node also ends up here, as the parent of a top-level node; its -1 is the parent value
    // that stands for the top.
    const auto d = NodeData(node);
    return d ? d->id : -1;
}

}  // namespace

TFrm_Clt_TreeList::TFrm_Clt_TreeList(QWidget* owner)
    : JobDialog(owner, kListDialogFlags),
      steps(this) {
    setObjectName(QStringLiteral("Frm_Clt_TreeList"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 4, 8, 4);
    top->setSpacing(2);
    auto button = [this](const char* name, const QString& text, IconKind icon) {
        return MakeIconButton(Panel1, name, text, icon, 24);
    };
    SpBtAdd1 = button("SpBtAdd1", QStringLiteral("新增同级"), IconKind::RecordAdd);
    SpBtAdd2 = button("SpBtAdd2", QStringLiteral("新增下级"), IconKind::RecordAdd);
    SpBtEdit = button("SpBtEdit", QStringLiteral("修改"), IconKind::RecordEdit);
    SpBtDelete = button("SpBtDelete", QStringLiteral("删除"), IconKind::RecordDelete);
    SpBtClose = button("SpBtClose", QStringLiteral("退出"), IconKind::Exit);
    SpeedButton1 = button("SpeedButton1", QStringLiteral("开始更新"), IconKind::RecordSaveClose);
    // Hidden until FirstShow, because the caller sets PickMode only after construction.
    SpeedButton1->setVisible(false);
    top->addWidget(SpBtAdd1);
    top->addWidget(SpBtAdd2);
    top->addWidget(SpBtEdit);
    top->addWidget(SpBtDelete);
    top->addStretch(1);
    top->addWidget(SpeedButton1);
    top->addWidget(SpBtClose);

    TreeView1 = new TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setToolTip(QStringLiteral("单击右键操作"));
    TreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    auto item = [this](const char* name, const QString& text) {
        QAction* a = AutoResfreshPop1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N6 = item("N6", QStringLiteral("刷新"));
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WindowShortcut);
    addAction(N6);  // F5 anywhere in the window
    N4 = item("N4", QStringLiteral("全部删除"));
    AutoResfreshPop1->addSeparator();
    N8 = item("N8", QStringLiteral("展开全部"));
    N9 = item("N9", QStringLiteral("只显示第一级"));
    // A scroll area reports this position in viewport coordinates, hence the mapping through
    // viewport() below.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { AutoResfreshPop1->exec(TreeView1->viewport()->mapToGlobal(at)); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Panel1);
    lay->addWidget(TreeView1, 1);
    // Never smaller than 470 x 500.
    setMinimumSize(470, 500);
    resize(470, 560);

    connect(SpBtAdd1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd1Click);
    connect(SpBtAdd2, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtAdd2Click);
    connect(SpBtEdit, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtEditClick);
    connect(SpBtDelete, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpBtDeleteClick);
    connect(SpBtClose, &QToolButton::clicked, this, &QWidget::close);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_TreeList::SpeedButton1Click);
    connect(N6, &QAction::triggered, this, &TFrm_Clt_TreeList::TreeLoadThread);
    connect(N4, &QAction::triggered, this, &TFrm_Clt_TreeList::N4Click);
    connect(N8, &QAction::triggered, this, &TFrm_Clt_TreeList::N8Click);
    connect(N9, &QAction::triggered, this, &TFrm_Clt_TreeList::N9Click);
    connect(TreeView1, &TreeView::nodeDoubleClicked, this, [this](QTreeWidgetItem*) { TreeView1DblClick(); });
}

TFrm_Clt_TreeList::~TFrm_Clt_TreeList() = default;

void TFrm_Clt_TreeList::FirstShow() {
    // Picking changes nothing: only the pick command and the view commands remain.
    for (QWidget* w : {static_cast<QWidget*>(SpBtAdd1), static_cast<QWidget*>(SpBtAdd2),
                       static_cast<QWidget*>(SpBtEdit), static_cast<QWidget*>(SpBtDelete)})
        w->setVisible(!PickMode);
    N4->setVisible(!PickMode);
    SpeedButton1->setVisible(PickMode);
    CentreOnScreen();
    TreeLoadThread();
}

void TFrm_Clt_TreeList::done(int r) {
    JobDialog::done(r);
    // A job that is still running uses FDM_Master1, so the table is closed only when this window
    // has no job left.
    if (RunningJobCount(this) == 0) FDM_Master1.close();
}

void TFrm_Clt_TreeList::TreeLoadThread() {
    StartJob(this, [this] {
        RunLoadJob(
            steps,
            [this] {
                GetPackData(FDM_Master1, NHP_Master1, 0, TableName, QStringLiteral("*"), QStringLiteral("tablecode asc"),
                            1, QString());
                // Widgets may be touched only on the GUI thread, so the tree is filled through
                // Synchronize, after the rows have been fetched.
                Synchronize([this] { LoadTreeNodes(FDM_Master1, PickMode, TreeView1, KeyField); });
            },
            gTextLoading, 1);
    });
}

bool TFrm_Clt_TreeList::Allowed(const QString& rightCode) const {
    if (HasRight(Session(), rightCode)) return true;
    ShowHint(TreeRefusalText(rightCode));
    return false;
}

// Runs the node editor modally. Only an edit passes a node, whose id, name and code are handed
// over; both kinds of add pass null and leave NodeId at 0.
void TFrm_Clt_TreeList::OpenEditor(int openMode, int parentId, QTreeWidgetItem* node) {
    // The editor is a child of this window and exec() runs an event loop, so both may be destroyed
    // before it returns. The pointer then reads null, changed stays false and no member is used
    // afterwards.
    QPointer<TFrm_Clt_TreeEdit1> editor = new TFrm_Clt_TreeEdit1(this);
    editor->OpenMode = openMode;
    editor->ParentId = parentId;
    editor->TableName = TableName;
    editor->KeyField = KeyField;
    if (node) {
        const auto d = NodeData(node);
        editor->NodeId = d ? d->id : 0;
        editor->Edit1->setText(d ? d->name : QString());
        editor->Edit2->setText(d ? d->tablecode : QString());
    }
    editor->exec();
    // Must be read before the delete on the next line.
    const bool changed = editor && editor->RowsChanged;
    delete editor.data();
    if (changed) TreeLoadThread();
}

void TFrm_Clt_TreeList::SpBtAdd1Click() {
    if (!Allowed(TreeRightsOf(TableName).add)) return;
    QTreeWidgetItem* node = TreeView1->selectedNode();
    // A sibling shares the selected node's parent: with node 12 under node 5 selected, parentId is
    // 5. For a top-level node, or with nothing selected, it is -1 and the new node goes to the
    // top.
    OpenEditor(0, node ? NodeId(node->parent()) : -1, nullptr);
}

void TFrm_Clt_TreeList::SpBtAdd2Click() {
    if (!Allowed(TreeRightsOf(TableName).add)) return;
    // Here the selected node itself becomes the parent: with node 12 selected, parentId is 12.
    // Without a selection it is -1, which adds a top-level node.
    OpenEditor(1, NodeId(TreeView1->selectedNode()), nullptr);
}

void TFrm_Clt_TreeList::SpBtEditClick() {
    if (!Allowed(TreeRightsOf(TableName).edit)) return;
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node) return;
    OpenEditor(2, NodeId(node->parent()), node);
}

void TFrm_Clt_TreeList::SpBtDeleteClick() {
    if (!Allowed(TreeRightsOf(TableName).remove)) return;
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node) return;
    if (!ShowQuestion(QStringLiteral("是否确定删除数据？"))) return;
    // Judged by the loaded tree before anything is sent, so a node shown with children is never
    // deleted from under them.
    if (node->childCount() > 0) {
        ShowHint(QStringLiteral("该类别包含下级分类，请先删除下级分类！"));
        return;
    }
    // The condition names the key, for example housetypeid=12. An empty answer counts as success;
    // any other text is shown and the node stays.
    const QString msg = DeleteData(NHP_Master1, TableName, KeyField + u'=' + QString::number(NodeId(node)));
    if (!msg.isEmpty()) {
        ShowHint(msg);
        return;
    }
    // Destroying a QTreeWidgetItem also takes it out of its tree, so no reload is needed.
    delete node;
}

void TFrm_Clt_TreeList::N4Click() {
    if (!Allowed(TreeRightsOf(TableName).remove)) return;
    if (!ShowQuestion(QStringLiteral("是否确定删除所有数据？"))) return;
    const QString msg = PostTreeDeleteAll(NHP_Master1, TableName);
    if (!msg.isEmpty()) {
        ShowHint(msg);
        return;
    }
    // Reached only when the server answered without a message; after a failure the tree keeps its
    // nodes.
    TreeView1->clearNodes();
}

void TFrm_Clt_TreeList::N8Click() { TreeView1->expandAll(); }

void TFrm_Clt_TreeList::N9Click() { TreeView1->collapseAll(); }

void TFrm_Clt_TreeList::PickSelected() {
    // A double-click lands here in both modes and must do nothing while the tree is being edited.
    if (!PickMode) return;
    if (!TreeView1->selectedNode()) {
        ShowHint(QStringLiteral("请先选择类别！"));
        return;
    }
    // Set before accept() and left false by the other ways of closing, so the caller can tell a
    // choice from a cancel.
    Picked = true;
    accept();
}

void TFrm_Clt_TreeList::TreeView1DblClick() { PickSelected(); }

void TFrm_Clt_TreeList::SpeedButton1Click() { PickSelected(); }

}  // namespace qv
