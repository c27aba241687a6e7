#pragma once
// The parts the tree-and-list windows (owners, staff, charge items, tier
// schemes, the batch charge item picker) build around their RecordList: the
// trees on the left over the status radios with their right-click menu, the
// query bar in front of the list's buttons, the splitter between the two
// sides, the reads of the area and category trees and the column job.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QObject;
class QTabWidget;
class QToolButton;
class QWidget;

namespace qv {

class ActivityIndicator;
class RecordList;
class TreeView;
struct GridLayout;

// A tree of the left side with the node pictures.
TreeView* MakeListTree(QWidget* parent, const char* name);
// A tree's busy ring, hidden.
ActivityIndicator* MakeTreeIndicator(TreeView* tree, const char* name);

// The left side "Panel1": the page control "PageControl1" (filled by addPages
// with its trees) over the list's three status radios. A minimum width of 0
// leaves the panel's own.
QWidget* MakeTreeSide(QWidget* window, RecordList* list, QTabWidget*& pages,
                      const std::function<void(QTabWidget* pages)>& addPages, int minimumWidth = 120);

// 刷新, a separator, 展开, 收拢: a tree's right-click menu; 刷新 runs reload.
struct TreeMenu {
    QMenu* menu = nullptr;
    QAction* refresh = nullptr;
    QAction* separator = nullptr;
    QAction* expand = nullptr;
    QAction* collapse = nullptr;
};
TreeMenu MakeTreeMenu(QWidget* owner, TreeView* tree, const char* name, const char* refresh, const char* expand,
                      const char* collapse, std::function<void()> reload);

// 字段名： the modes, 条件： the text, 查询: the query bar in front of the
// list's buttons. Choosing a mode runs changed, Enter in the modes moves to
// the text, Enter in the text and 查询 run search (with context's lifetime).
struct QueryBar {
    QLabel* fieldLabel = nullptr;
    QComboBox* modes = nullptr;
    QLabel* textLabel = nullptr;
    QLineEdit* text = nullptr;
    QToolButton* search = nullptr;
};
QueryBar InsertQueryBar(RecordList* list, const QStringList& modeNames, QObject* context, std::function<void()> search,
                        std::function<void()> changed);

// The right side (the list's button row, the body, the pager 21 high) and the
// splitter "Splitter1" from the left side to it (195 and 849), filling the
// window. The body is the list's grid unless body makes one inside the side.
void LayOutTreeList(QWidget* window, RecordList* list, QWidget* side,
                    const std::function<QWidget*(QWidget* main)>& body = {});

// The residential area tree: "全部", then the areas in use (the operator's
// own ones when he is restricted) by name, each with its id; the list's busy
// ring on the tree meanwhile. A failed read leaves the root alone.
void LoadAreaTree(QWidget* window, RecordList* list, TreeView* tree, ActivityIndicator* busy);
// The selected area's id: 0 for none or the root.
int SelectedAreaId(const TreeView* tree);
// The standard read of a category tree on a job of the window, with the busy ring.
void LoadCategoryTree(QWidget* window, RecordList* list, const QString& table, TreeView* tree, const QString& idField,
                      ActivityIndicator* busy);

// The column job of a list: the grid's layout read behind the list's wait
// window, apply on the main thread, then the list's read.
void StartListColumnJob(QWidget* window, RecordList* list, const QString& gridName, const QString& keyFields,
                        std::function<void(const GridLayout&)> apply, int flag = -1);
// The rows dropped, the columns set, and the list reads fieldList (defaultFields
// when empty); returns the fields it reads.
QString ApplyListColumns(RecordList* list, std::vector<GridColumnSpec> columns, const QString& fieldList,
                         const QString& defaultFields);

// The key of the list's focused row (keyField read as text), 0 when there is none.
int FocusedListKey(const RecordList* list, const char* keyField);
// 图文管理, the action `name` added to the list's popup: the pictures of the
// focused record (its keyField as master and detail id) in the manager of
// `kind`, the entry enabled while a manager is registered.
QAction* AddPicFilesEntry(QWidget* window, RecordList* list, QMenu* pop, const char* name, const char* keyField,
                          int kind);

// The list's grid popup emptied but for its 刷新 and a separator, for the window's own entries.
QMenu* RestartListPopup(RecordList* list);

}  // namespace qv
