/*
 * Shows the dictionary kinds in a tree on the left and the entries of the chosen kind in a grid on
 * the right. Choosing a kind copies its table, key, caption and condition into the window's
 * members, gives the RecordList a new spec and starts a read. The list calls back into the window
 * for its fixed condition and for opening the editor, so both always follow the current kind.
 */
#include "client/basedata/dictionaries/AA_BaseList.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/dictionaries/DictionaryKinds.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

std::vector<GridColumnSpec> EntryColumns() {
    auto col = [](const char* field, const char* caption, int width, bool readOnly, EditorKind kind) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = readOnly;
        c.editor = kind;
        return c;
    };
    return {col("name", "名称", 260, false, EditorKind::Text), col("namecode", "助记码", 120, true, EditorKind::Text),
            col("defaultflag", "默认标志", 80, false, EditorKind::CheckBox),
            col("useflag", "停用标志", 80, true, EditorKind::CheckBox)};
}

// Used for the initial list and for each change of kind, so the kinds differ only in table and
// key; the kind's condition is supplied separately through fixedCondition.
ListSpec KindSpec(const QString& table, const QString& key) {
    ListSpec s;
    s.table = table;
    s.keyField = key;
    s.sort = QStringLiteral("defaultflag asc,name asc");
    s.moduleRow = 1;
    s.ownAreaOnly = false;
    return s;
}

}  // namespace

TFrm_AA_BaseList::TFrm_AA_BaseList(QWidget* owner)
    : JobDialog(owner, kListDialogFlags) {
    SetUpForm(this, QStringLiteral("Frm_AA_BaseList"), QStringLiteral("系统字典"));

    // Needs at least one kind in the list, as front() of an empty container is undefined.
    const DictionaryKind& first = DictionaryKinds().front();
    List = new RecordList(this, KindSpec(first.tableName, first.keyField));
    // Evaluated when the list calls it, so a later change of KindCondition takes effect without
    // assigning the function again.
    List->fixedCondition = [this] { return KindCondition; };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    List->cxGrid1->setColumns(EntryColumns());
    List->cxGrid1->setAutoColumnWidth(true);

    TreeView1 = new TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionAlwaysVisible(true);
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    // The node text is the kind's name, and SelectDictionaryKind looks the kind up by it; changing
    // the displayed text would break that lookup.
    for (const DictionaryKind& k : DictionaryKinds()) TreeView1->addNode(nullptr, k.kindName, {}, 0, 1);
    connect(TreeView1, &TreeView::nodeClicked, this, [this](QTreeWidgetItem*) { SelectDictionaryKind(); });
    // The arrow keys choose a kind as a click does.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        // A left click also changes the current item, and nodeClicked already handles it, so the
        // button test avoids a second read. The focus test ignores changes made while the user is
        // elsewhere.
        if (now && TreeView1->hasFocus() && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) SelectDictionaryKind();
    });

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(TreeView1);
    Splitter1->addWidget(List->cxGrid1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({170, 560});
    Splitter1->setChildrenCollapsible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(List->Panel2);
    lay->addWidget(Splitter1, 1);
    resize(760, 520);
}

void TFrm_AA_BaseList::FirstShow() {
    CentreOnScreen();
    if (QTreeWidgetItem* node = TreeView1->topLevelItem(0)) TreeView1->selectNode(node);
    SelectDictionaryKind();
}

void TFrm_AA_BaseList::SelectDictionaryKind() {
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node) return;
    const DictionaryKind* k = FindDictionaryKind(node->text(0));
    if (!k) return;
    KindName = k->kindName;
    KeyField = k->keyField;
    FieldCaption = k->fieldCaption;
    TableName = k->tableName;
    // Must be set before StartRead below, because the list fetches its condition through the
    // callback.
    KindCondition = k->kindCondition;
    NameField = QStringLiteral("name");
    List->setSpec(KindSpec(TableName, KeyField));
    List->StartRead();
}

void TFrm_AA_BaseList::OpenEditor(int openMode) {
    // The editor is a child of this window and may be destroyed with it during exec(); the pointer
    // then reads null and the delete does nothing.
    QPointer<TFrm_AA_BaseEdit1> editor = new TFrm_AA_BaseEdit1(this);
    editor->OpenMode = openMode;
    // Hands the editor the grid it was opened from; this window starts no read of its own after
    // the editor closes.
    editor->TargetView = List->cxGrid1;
    editor->KindName = KindName;
    editor->FieldCaption = FieldCaption;
    editor->TableName = TableName;
    editor->NameField = NameField;
    editor->KeyField = KeyField;
    editor->exec();
    delete editor.data();
}

void TFrm_AA_BaseList::done(int r) {
    JobDialog::done(r);
    // The list is told only after the base class has finished closing the dialog.
    List->WindowClosed();
}

void OpenBaseList(QWidget* mainWindow) {
    // Guards against the main window being destroyed, and this child with it, while exec() is
    // still running.
    QPointer<TFrm_AA_BaseList> w = new TFrm_AA_BaseList(mainWindow);
    w->exec();
    delete w.data();
}

}  // namespace qv
