#pragma once
// The category trees (owner and charge categories): one shared loader that
// builds a tree from the rows a window has read and hangs a NODEDATA record on
// every node, and the list condition of a selected category.
#include <QMetaType>
#include <QString>
#include <optional>

class QTreeWidgetItem;

namespace qv {

class MemTable;
class TreeView;

struct NODEDATA {
    int id = -1;        // the category's key; -1 for the root
    int parentid = -1;  // key of the parent category; -1 for the root
    QString name;
    QString levelcode = QStringLiteral("-1");
    QString tablecode = QStringLiteral("-1");
};

// The record a node carries (the node's payload); nothing for a node without one.
std::optional<NODEDATA> NodeData(const QTreeWidgetItem* node);

// Rebuilds the tree from the rows: with root, "全部" {-1, -1, "全部", "-1", "-1"}
// first; one node per row, then every node whose parent id was loaded moves
// under the first node of that id (children in row order), so a child listed
// before its parent still ends up under it. Every node shows picture 0, 1 when
// selected. Afterwards all is collapsed but the root's first level. A closed
// table gives the root alone (or an empty tree). Main thread only.
void LoadTreeNodes(const MemTable& rows, bool withRoot, TreeView* tree, const QString& idField);

// Job thread: the standard read of a category tree. GetPackData into the data
// module's FDM_Treeview through NHP_Treeview (flag 0, the table, "*",
// "tablecode asc", page 1, no condition), then, synchronised, LoadTreeNodes
// with the root into the tree. Several windows read their trees at once: the
// table's lock (Lock_Treeview) is held from the read to the end of the fill.
// The tree belongs to the job's window (its closed window skips the fill).
void ReadCategoryTree(const QString& table, TreeView* tree, const QString& idField);

// The list condition of the selected node: "" for no node, the tree's first
// node or the root record; else " and a.levelcode like '" + level code + "%'".
QString TreeLevelCondition(const TreeView* tree, const QTreeWidgetItem* node);

}  // namespace qv

Q_DECLARE_METATYPE(qv::NODEDATA)
