/*
 * Builds a small category tree and checks how its nodes keep their payloads, parents, pictures and
 * expansion. The fixture owns the tree and the two icons, and build() fills it in two passes:
 * records go in at the top, then move under the node whose payload id equals their parentId. The
 * tests call build() first and then address nodes by depth-first position, where 0 to 5 are 全部,
 * 住宅, 高层, A座, 商铺 and 孤儿. A change to the rows or their order therefore shifts the positions the
 * tests use.
 */
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"

using namespace qv;

namespace {

// A category node record as the lists keep one per node.
struct CategoryNode {
    int id = 0;
    int parentId = 0;
    QString name;
    QString levelCode;
};

struct TreeFixture : ::testing::Test {
    TreeView tree;
    QIcon plain = DrawnIcon(IconKind::TreeNode);
    QIcon open = DrawnIcon(IconKind::TreeNodeSelected);

    // Root "全部", then rows at the top, then each moved under its parent:
    // the way the category lists build their trees.
    void build() {
        tree.setImages({plain, open});
        QTreeWidgetItem* root = tree.addNode(nullptr, QStringLiteral("全部"),
                                             QVariant::fromValue(CategoryNode{-1, -1, QStringLiteral("全部"), "-1"}), 0, 1);
        const QList<CategoryNode> rows = {{1, -1, QStringLiteral("住宅"), "01"},
                                          {2, 1, QStringLiteral("高层"), "0101"},
                                          {3, -1, QStringLiteral("商铺"), "02"},
                                          {4, 2, QStringLiteral("A座"), "010101"},
                                          {5, 99, QStringLiteral("孤儿"), "09"}};
        // The pointers are collected in row order because the moves below change the tree's own
        // order while it is being walked.
        QList<QTreeWidgetItem*> nodes;
        for (const auto& r : rows)
            nodes << tree.addNode(nullptr, r.name, QVariant::fromValue(r), 0, 1);
        for (QTreeWidgetItem* n : nodes) {
            // A parentId of -1 finds the root, whose payload id is also -1; 99 matches no id, so
            // 孤儿 keeps its place at the top.
            const int parentId = TreeView::payloadAs<CategoryNode>(n)->parentId;
            QTreeWidgetItem* parent = tree.findNode([&](const QTreeWidgetItem* c) {
                // The payload is dereferenced unchecked, so each node in the tree must hold a
                // CategoryNode by now.
                return TreeView::payloadAs<CategoryNode>(c)->id == parentId;
            });
            if (parent)
                tree.moveNode(n, parent);
        }
        tree.collapseAll();
        root->setExpanded(true);
    }
};

}  // namespace

TEST_F(TreeFixture, PayloadsTravelWithTheirNodes) {
    build();
    ASSERT_EQ(tree.nodeCount(), 6);
    QStringList walk;
    for (QTreeWidgetItem* n : tree.allNodes())
        walk << n->text(0) + QLatin1Char('=') + QString::number(TreeView::payloadAs<CategoryNode>(n)->id);
    // Depth-first order: A座 was the fourth row but comes before 商铺, because its branch lies under
    // 住宅.
    EXPECT_EQ(walk.join(QLatin1Char(',')),
              QStringLiteral("全部=-1,住宅=1,高层=2,A座=4,商铺=3,孤儿=5"));
    QTreeWidgetItem* a = tree.nodeAt(3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->parent()->text(0), QStringLiteral("高层"));
    EXPECT_EQ(TreeView::payloadAs<CategoryNode>(a)->levelCode, QStringLiteral("010101"));
    EXPECT_EQ(tree.absoluteIndex(a), 3);
    EXPECT_EQ(tree.nodeAt(5)->parent(), nullptr);  // parent not found: stays on top
    // Added last, since this seventh node would upset the count and positions checked above. It
    // has no payload, so the result is empty.
    EXPECT_FALSE(TreeView::payloadAs<int>(tree.addNode(nullptr, QStringLiteral("空"))).has_value());
}

TEST_F(TreeFixture, NodeCannotMoveIntoItsOwnBranch) {
    build();
    QTreeWidgetItem* home = tree.nodeAt(1);   // 住宅
    QTreeWidgetItem* leaf = tree.nodeAt(3);   // A座, below 住宅
    // 住宅 holds 高层, which holds A座, so this move would close a loop. It has to leave the tree as it
    // was.
    tree.moveNode(home, leaf);
    EXPECT_EQ(home->parent(), tree.nodeAt(0));
    EXPECT_EQ(tree.nodeCount(), 6);
}

TEST_F(TreeFixture, SelectedNodeShowsTheSelectedPicture) {
    build();
    QTreeWidgetItem* shop = tree.nodeAt(4);
    QTreeWidgetItem* root = tree.nodeAt(0);
    // QIcon has no equality operator, so both icons are drawn at 16 pixels and their images
    // compared.
    auto same = [](const QIcon& a, const QIcon& b) { return a.pixmap(16).toImage() == b.pixmap(16).toImage(); };
    EXPECT_EQ(tree.selectedNode(), nullptr);
    tree.selectNode(shop);
    EXPECT_EQ(tree.selectedNode(), shop);
    EXPECT_TRUE(same(shop->icon(0), open));
    EXPECT_TRUE(same(root->icon(0), plain));
    // Moving the selection must also give the node left behind its plain picture again.
    tree.selectNode(root);
    EXPECT_TRUE(same(shop->icon(0), plain));
    EXPECT_TRUE(same(root->icon(0), open));
}

TEST_F(TreeFixture, ExpandCollapseAndEnter) {
    build();
    tree.expandAll();
    for (QTreeWidgetItem* n : tree.allNodes()) {
        if (n->childCount() > 0) {
            EXPECT_TRUE(n->isExpanded()) << n->text(0).toStdString();
        }
    }
    tree.collapseAll();
    for (QTreeWidgetItem* n : tree.allNodes())
        EXPECT_FALSE(n->isExpanded());

    tree.show();
    QSignalSpy enter(&tree, &TreeView::enterPressed);
    // The signal must carry the node selected here as its first argument.
    tree.selectNode(tree.nodeAt(0));
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_EQ(enter.count(), 1);
    EXPECT_EQ(enter.at(0).at(0).value<QTreeWidgetItem*>(), tree.nodeAt(0));
}
