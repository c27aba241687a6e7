/*
 * Builds the widgets around a RecordList and fills its trees and columns from background jobs. The
 * layout functions take the list's own panels, radios, grid and pager and put them into new
 * layouts, so the list stays the one place that holds them. The load functions read on a job and
 * go through Synchronize for work on widgets. RestartListPopup has to run before entries such as
 * AddPicFilesEntry's are added, since it empties the popup.
 */
#include "client/basedata/patterns/ListWindowParts.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/PicFiles.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

namespace {

// Enter in the query modes goes on to the query text.
class EnterToText : public QObject {
public:
    EnterToText(QComboBox* modes, QLineEdit* text) : QObject(modes), text_(text) {}

protected:
    // The event type is checked before the cast, as only key events are a QKeyEvent. Return is the
    // main key and Enter the one on the keypad; both count.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                text_->setFocus();
                // Returning true consumes the key, so the combo box does not act on it as well.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* text_;
};

}  // namespace

TreeView* MakeListTree(QWidget* parent, const char* name) {
    auto* t = new TreeView(parent);
    t->setObjectName(QString::fromLatin1(name));
    // The order matters: LoadAreaTree adds its nodes with the picture numbers 0 and 1, which index
    // this list.
    t->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    return t;
}

ActivityIndicator* MakeTreeIndicator(TreeView* tree, const char* name) {
    auto* busy = new ActivityIndicator(tree);
    busy->setObjectName(QString::fromLatin1(name));
    busy->hide();
    return busy;
}

QWidget* MakeTreeSide(QWidget* window, RecordList* list, QTabWidget*& pages,
                      const std::function<void(QTabWidget* pages)>& addPages, int minimumWidth) {
    auto* left = new QWidget(window);
    left->setObjectName(QStringLiteral("Panel1"));
    if (minimumWidth > 0) left->setMinimumWidth(minimumWidth);
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    // The caller's pointer is set before addPages runs, so a callback that captured that variable
    // by reference already finds the page control in it.
    pages = new QTabWidget(left);
    pages->setObjectName(QStringLiteral("PageControl1"));
    addPages(pages);
    leftLay->addWidget(pages, 1);
    auto* radios = new QHBoxLayout;
    radios->setContentsMargins(6, 4, 6, 4);
    radios->addWidget(list->RadioButton1);
    radios->addWidget(list->RadioButton2);
    radios->addWidget(list->RadioButton3);
    // Adding the row to the panel's layout makes the panel the parent of the list's three radios.
    // Their row has no stretch, so the pages above take the spare height.
    leftLay->addLayout(radios);
    return left;
}

TreeMenu MakeTreeMenu(QWidget* owner, TreeView* tree, const char* name, const char* refresh, const char* expand,
                      const char* collapse, std::function<void()> reload) {
    TreeMenu m;
    m.menu = new QMenu(owner);
    m.menu->setObjectName(QString::fromLatin1(name));
    m.refresh = m.menu->addAction(QStringLiteral("刷新"));
    m.refresh->setObjectName(QString::fromLatin1(refresh));
    m.separator = m.menu->addSeparator();
    m.expand = m.menu->addAction(QStringLiteral("展开"));
    m.expand->setObjectName(QString::fromLatin1(expand));
    m.collapse = m.menu->addAction(QStringLiteral("收拢"));
    m.collapse->setObjectName(QString::fromLatin1(collapse));
    // The owner is the context of this connection: once it is destroyed, reload is no longer
    // called.
    QObject::connect(m.refresh, &QAction::triggered, owner, std::move(reload));
    QObject::connect(m.expand, &QAction::triggered, tree, &QTreeWidget::expandAll);
    QObject::connect(m.collapse, &QAction::triggered, tree, &QTreeWidget::collapseAll);
    // Without this policy Qt does not emit customContextMenuRequested, and the menu would never
    // open.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda takes the bare menu pointer because m is a local that is returned by value. For a
    // scroll area such as a tree, the signal's position is in viewport coordinates, so the
    // viewport does the mapping to the screen.
    QMenu* menu = m.menu;
    QObject::connect(tree, &QWidget::customContextMenuRequested, menu,
                     [menu, tree](const QPoint& at) { menu->exec(tree->viewport()->mapToGlobal(at)); });
    return m;
}

QueryBar InsertQueryBar(RecordList* list, const QStringList& modeNames, QObject* context, std::function<void()> search,
                        std::function<void()> changed) {
    QueryBar q;
    q.fieldLabel = new QLabel(QStringLiteral("字段名："), list->Panel2);
    q.modes = new QComboBox(list->Panel2);
    q.modes->setObjectName(QStringLiteral("ComboBox1"));
    q.modes->addItems(modeNames);
    // Set after the modes are added, so that the count covers them all and the drop-down shows
    // them without scrolling.
    q.modes->setMaxVisibleItems(q.modes->count());
    q.modes->setMinimumWidth(130);
    q.textLabel = new QLabel(QStringLiteral("条件："), list->Panel2);
    q.text = new QLineEdit(list->Panel2);
    q.text->setObjectName(QStringLiteral("Edit1"));
    q.text->setMinimumWidth(160);
    q.search = MakeIconButton(list->Panel2, "SpeedButton3", QStringLiteral("查询"), IconKind::Search, 24);
    // The five widgets take the places 0 to 4 and the gap of 16 place 5, which pushes the list's
    // own buttons behind them. With another kind of layout on the panel the widgets are created
    // but not placed.
    if (auto* bar = qobject_cast<QHBoxLayout*>(list->Panel2->layout())) {
        int at = 0;
        for (QWidget* w : {static_cast<QWidget*>(q.fieldLabel), static_cast<QWidget*>(q.modes),
                           static_cast<QWidget*>(q.textLabel), static_cast<QWidget*>(q.text),
                           static_cast<QWidget*>(q.search)})
            bar->insertWidget(at++, w);
        bar->insertSpacing(at, 16);
    }
    // The activated signal comes only from the user's choice, so setting the mode in code does not
    // run changed.
    QObject::connect(q.modes, &QComboBox::activated, context, [changed = std::move(changed)] { changed(); });
    // This connection copies search and the next one moves from it; swapping the two would leave
    // Enter with an emptied function.
    QObject::connect(q.text, &QLineEdit::returnPressed, context, search);
    QObject::connect(q.search, &QToolButton::clicked, context, [search = std::move(search)] { search(); });
    // The filter is a child of the combo box and is deleted with it, so nobody has to keep a
    // pointer.
    q.modes->installEventFilter(new EnterToText(q.modes, q.text));
    return q;
}

void LayOutTreeList(QWidget* window, RecordList* list, QWidget* side,
                    const std::function<QWidget*(QWidget* main)>& body) {
    auto* main = new QWidget(window);
    auto* mainLay = new QVBoxLayout(main);
    mainLay->setContentsMargins(0, 0, 0, 0);
    mainLay->setSpacing(0);
    mainLay->addWidget(list->Panel2);
    // The stretch of 1 gives the body the height left between the button row and the pager. When
    // body is given, the list's grid is not added here, so body decides where it goes.
    mainLay->addWidget(body ? body(main) : static_cast<QWidget*>(list->cxGrid1), 1);
    list->PagerPanel->setFixedHeight(21);
    mainLay->addWidget(list->PagerPanel);

    auto* Splitter1 = new QSplitter(Qt::Horizontal, window);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(side);
    Splitter1->addWidget(main);
    // Index 1 is the right side, as it was added second. It alone has a stretch factor, so
    // widening the window widens the list and not the tree.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({195, 849});
    auto* lay = new QVBoxLayout(window);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Splitter1);
}

void LoadAreaTree(QWidget* window, RecordList* list, TreeView* tree, ActivityIndicator* busy) {
    // The condition is put together before the job starts, so the job works on a copy and does not
    // read the globals itself. An operator restricted to area 7 gets " useflag=0 and
    // departmentid=7".
    const QString own = DepartmentCondition({gRoleName, gRightDetail, gDepartmentId});
    const QString condition = own.isEmpty() ? QStringLiteral("useflag=0") : QStringLiteral(" useflag=0 and ") + own;
    StartJob(window, [list, tree, busy, condition] {
        Synchronize([list, busy] { list->steps.SetBusy(busy, true); });
        // Shared between the job, which fills it, and the closure that later builds the nodes from
        // it.
        auto rows = std::make_shared<MemTable>();
        HttpClient http{30000, 5000};
        try {
            GetPackData(*rows, http, 0, QStringLiteral("aa_department"), QStringLiteral("departmentid,name"),
                        QStringLiteral("name asc"), 1, condition);
        } catch (...) {
        }
        Synchronize([list, tree, busy, rows] {
            tree->clearNodes();
            QTreeWidgetItem* root = tree->addNode(nullptr, QStringLiteral("全部"), {}, 0, 1);
            const int id = rows->fieldIndex("departmentid"), name = rows->fieldIndex("name");
            // After a failed read the table is not open or lacks the fields, and the loop is
            // skipped. The root is added before this test, so the tree has it in any case.
            if (rows->isOpen() && id >= 0 && name >= 0)
                for (int r = 0; r < rows->recordCount(); ++r)
                    tree->addNode(root, QString::fromStdString(rows->textAt(r, name)),
                                  QVariant(QString::fromStdString(rows->textAt(r, id)).toInt()), 0, 1);
            tree->expandAll();
            list->steps.SetBusy(busy, false);
        });
    });
}

int SelectedAreaId(const TreeView* tree) {
    const QTreeWidgetItem* node = tree->selectedNode();
    // The root is the first node added, hence index 0. It stands for no restriction, and
    // ComposeListCondition adds no area clause for an id of 0.
    if (!node || tree->absoluteIndex(node) == 0) return 0;
    const QVariant v = TreeView::nodePayload(node);
    return v.isValid() ? v.toInt() : 0;
}

void LoadCategoryTree(QWidget* window, RecordList* list, const QString& table, TreeView* tree, const QString& idField,
                      ActivityIndicator* busy) {
    // The busy ring is switched off after the catch, so a read that throws does not leave it
    // turning.
    StartJob(window, [list, table, tree, idField, busy] {
        Synchronize([list, busy] { list->steps.SetBusy(busy, true); });
        try {
            ReadCategoryTree(table, tree, idField);
        } catch (...) {
            // A failed read leaves the root alone.
        }
        Synchronize([list, busy] { list->steps.SetBusy(busy, false); });
    });
}

void StartListColumnJob(QWidget* window, RecordList* list, const QString& gridName, const QString& keyFields,
                        std::function<void(const GridLayout&)> apply, int flag) {
    StartJob(window, [list, gridName, keyFields, apply = std::move(apply), flag] {
        RunColumnJob(list->steps, [&] {
            const GridLayout layout = ReadGridLayout(gridName, keyFields, false);
            // The layout is captured by reference, which relies on Synchronize coming back only
            // after apply has run.
            Synchronize([&] { apply(layout); });
        }, flag);
        // The read starts after the column job, so that it uses the field list that apply may have
        // set through ApplyListColumns.
        Synchronize([list] { list->StartRead(); });
    });
}

QString ApplyListColumns(RecordList* list, std::vector<GridColumnSpec> columns, const QString& fieldList,
                         const QString& defaultFields) {
    // The rows go first, so the grid does not show old records under the new columns. The new
    // field list only goes into the spec; reading again is left to the caller, as
    // StartListColumnJob does.
    list->FDM_Master1.close();
    list->cxGrid1->setColumns(std::move(columns));
    const QString fields = fieldList.isEmpty() ? defaultFields : fieldList;
    ListSpec spec = list->spec();
    spec.fields = fields;
    list->setSpec(spec);
    return fields;
}

QMenu* RestartListPopup(RecordList* list) {
    QMenu* pop = list->AutoResfreshPop1;
    // The loop runs over the copy that actions() returns, so removing entries does not disturb it.
    // Removing an action does not delete it, which is why N6 can be added back.
    for (QAction* a : pop->actions()) pop->removeAction(a);
    pop->addAction(list->N6);
    pop->addSeparator();
    return pop;
}

// Gives 0 for a closed table, no focused row, an unknown field or a key that is not a number, so
// callers need to test only for a value above 0.
int FocusedListKey(const RecordList* list, const char* keyField) {
    const MemTable& t = list->FDM_Master1;
    const int row = list->cxGrid1->focusedRow();
    const int key = t.fieldIndex(keyField);
    if (!t.isOpen() || row < 0 || key < 0) return 0;
    // The grid's row number can differ from the record's position in the table, so it is
    // translated and then checked against the record count.
    const int src = list->cxGrid1->sourceRow(row);
    if (src < 0 || src >= t.recordCount()) return 0;
    return QString::fromStdString(t.textAt(src, key)).toInt();
}

QAction* AddPicFilesEntry(QWidget* window, RecordList* list, QMenu* pop, const char* name, const char* keyField,
                          int kind) {
    QAction* a = pop->addAction(QStringLiteral("图文管理"));
    a->setObjectName(QString::fromLatin1(name));
    TrackPicFilesAction(a);
    // The key is looked up at each click, so the entry follows the focus; without a focused record
    // it does nothing. The lambda keeps keyField as a pointer, so the text must live as long as
    // the action, as a string literal does.
    QObject::connect(a, &QAction::triggered, window, [list, keyField, kind] {
        if (const int id = FocusedListKey(list, keyField); id > 0) OpenPicFiles(kind, id, id);
    });
    return a;
}

}  // namespace qv
