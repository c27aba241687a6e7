/*
 * Fills a tree widget from table rows and turns a selected node back into a list filter. The
 * job-side reader fetches the rows into a shared table under its lock, then has the main thread
 * build the nodes, which carry their row's values as payload. That payload supplies the parent id
 * when the nodes are nested, and later the level code for the filter.
 */
#include "client/core/trees/TreeLoader.h"

#include <QHash>
#include <QTreeWidgetItem>

#include "client/core/jobs/Closures.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "common/TextForms.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

namespace {

// Reads integer, floating and text values alike. Fractions are cut off; a missing field, another
// type or unparsable text gives 0.
int IntAt(const MemTable& t, int row, int field) {
    if (field < 0) return 0;
    const Value& v = t.valueAt(row, field);
    if (auto n = std::get_if<int64_t>(&v)) return static_cast<int>(*n);
    if (auto d = std::get_if<double>(&v)) return static_cast<int>(*d);
    if (auto s = std::get_if<std::string>(&v)) return static_cast<int>(ParseInt(*s).value_or(0));
    return 0;
}

QString TextAt(const MemTable& t, int row, int field) {
    return field < 0 ? QString() : ToQString(t.textAt(row, field));
}

}  // namespace

std::optional<NODEDATA> NodeData(const QTreeWidgetItem* node) {
    const QVariant v = TreeView::nodePayload(node);
    // Comparing the type keeps a foreign or absent payload from turning into a default record,
    // which would look like the root.
    if (v.typeId() != qMetaTypeId<NODEDATA>()) return std::nullopt;
    return v.value<NODEDATA>();
}

void LoadTreeNodes(const MemTable& rows, bool withRoot, TreeView* tree, const QString& idField) {
    if (!tree) return;
    tree->setUpdatesEnabled(false);
    tree->clearNodes();
    // Id (decimal text) to node; the first node of an id wins.
    QHash<QString, QTreeWidgetItem*> byId;
    QTreeWidgetItem* root = nullptr;
    if (withRoot) {
        NODEDATA r;
        r.name = QStringLiteral("全部");
        root = tree->addNode(nullptr, r.name, QVariant::fromValue(r), 0, 1);
        // Registered under -1, so rows whose parentid is -1 land under the root; without a root
        // they stay at the top level.
        byId.insert(QStringLiteral("-1"), root);
    }
    if (rows.isOpen()) {
        const int fId = rows.fieldIndex(idField.toStdString());
        const int fParent = rows.fieldIndex("parentid");
        const int fName = rows.fieldIndex("name");
        const int fLevel = rows.fieldIndex("levelcode");
        const int fCode = rows.fieldIndex("tablecode");
        for (int r = 0; r < rows.recordCount(); ++r) {
            NODEDATA d;
            d.id = IntAt(rows, r, fId);
            d.parentid = IntAt(rows, r, fParent);
            d.name = TextAt(rows, r, fName);
            d.levelcode = TextAt(rows, r, fLevel);
            d.tablecode = TextAt(rows, r, fCode);
            // Every node starts at the top level, because its parent may come in a later row.
            QTreeWidgetItem* node = tree->addNode(nullptr, d.name, QVariant::fromValue(d), 0, 1);
            const QString key = QString::number(d.id);
            if (!byId.contains(key)) byId.insert(key, node);
        }
        // Walk the top level once; a node moves under its parent together with its subtree.
        QTreeWidgetItem* node = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        while (node) {
            const int at = tree->indexOfTopLevelItem(node);
            // Taken before the move, which removes the node from the top level and shifts the
            // indexes. With row 5 (parent 2) before row 2 (parent -1), 5 goes under 2 first, then
            // 2 takes it along under the root.
            QTreeWidgetItem* next = at + 1 < tree->topLevelItemCount() ? tree->topLevelItem(at + 1) : nullptr;
            const auto d = NodeData(node);
            if (node != root && d) {
                if (QTreeWidgetItem* parent = byId.value(QString::number(d->parentid)))
                    tree->moveNode(node, parent);  // refuses itself and its own descendants
            }
            node = next;
        }
    }
    tree->collapseAll();
    if (root) root->setExpanded(true);
    tree->setUpdatesEnabled(true);
}

void ReadCategoryTree(const QString& table, TreeView* tree, const QString& idField) {
    if (!Clt_DM1) return;
    TClt_DM1& dm = *Clt_DM1;
    // Held until Synchronize returns, since the nodes are built from the shared table and another
    // window's read would replace its rows.
    SharedPairLock lock(dm.Lock_Treeview);
    GetPackData(dm.FDM_Treeview, dm.NHP_Treeview, 0, table, QStringLiteral("*"), QStringLiteral("tablecode asc"), 1,
                QString());
    Synchronize([&dm, tree, &idField] { LoadTreeNodes(dm.FDM_Treeview, true, tree, idField); });
}

QString TreeLevelCondition(const TreeView* tree, const QTreeWidgetItem* node) {
    if (!tree || !node || node == tree->topLevelItem(0)) return {};
    const auto d = NodeData(node);
    if (!d || d->id == -1) return {};
    // A prefix match: level code "0102" finds itself and longer codes such as "010203". The
    // leading "and" lets the text be appended to an existing condition.
    return QStringLiteral(" and a.levelcode like '") + QuoteSql(d->levelcode) + QStringLiteral("%'");
}

}  // namespace qv
