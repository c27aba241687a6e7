/*
 * Opens the category tree window either for changing the tree or for picking one node.
 * NewTreeWindow sets the mode, table and key before exec(), and each opener destroys the window
 * after it closes. PickCategory reads the selected node in between, while the tree still exists.
 */
#include "client/basedata/categories/CategoryWindows.h"

#include <QPointer>

#include "client/basedata/categories/Clt_TreeList.h"
#include "client/basedata/categories/TreeNodeRules.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

namespace {

TFrm_Clt_TreeList* NewTreeWindow(QWidget* owner, const QString& table, const QString& keyField, bool pick) {
    auto* w = new TFrm_Clt_TreeList(owner);
    w->PickMode = pick;
    w->KeyField = keyField;
    w->TableName = table;
    w->setWindowTitle(TreeRightsOf(table).caption);
    return w;
}

}  // namespace

void OpenCategoryTree(QWidget* owner, const QString& table, const QString& keyField) {
    QPointer<TFrm_Clt_TreeList> w = NewTreeWindow(owner, table, keyField, false);
    w->exec();
    delete w.data();
}

void OpenChargeTypeTree(QWidget* mainWindow) {
    OpenCategoryTree(mainWindow, QStringLiteral("aa_chargeitemtype"), QStringLiteral("chargeitemtypeid"));
}

void OpenHouseTypeTree(QWidget* mainWindow) {
    OpenCategoryTree(mainWindow, QStringLiteral("aa_housetype"), QStringLiteral("housetypeid"));
}

bool PickCategory(QWidget* owner, const QString& table, const QString& keyField, NODEDATA& picked) {
    QPointer<TFrm_Clt_TreeList> w = NewTreeWindow(owner, table, keyField, true);
    w->exec();
    bool chosen = false;
    if (w && w->Picked) {
        // With no node data for the selection the result stays false and picked is untouched.
        if (const auto d = NodeData(w->TreeView1->selectedNode())) {
            chosen = true;
            // The root carries id -1 in the tree; callers receive 0 with its texts emptied, so its
            // name never reaches a list row.
            if (d->id == -1) {
                NODEDATA none;
                none.id = 0;
                none.name.clear();
                none.levelcode.clear();
                none.tablecode.clear();
                picked = none;
            } else {
                picked = *d;
            }
        }
    }
    delete w.data();
    return chosen;
}

}  // namespace qv
