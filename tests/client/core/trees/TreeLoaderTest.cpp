// The category tree loader.
#include <gtest/gtest.h>

#include "tests/support/client/ListTestServer.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"

using namespace qv;
using namespace helpers;

namespace {

// Category rows {id, parentid, name, levelcode, tablecode}.
void Categories(MemTable& t, const std::vector<std::vector<std::string>>& rows) {
    Fill(t, {{{"housetypeid", FieldType::Int32},
              {"parentid", FieldType::Int32},
              {"name", FieldType::WideString},
              {"levelcode", FieldType::WideString},
              {"tablecode", FieldType::WideString}},
             rows});
}

// The tree as text: "name(child,child(grandchild))" for each top-level node.
std::string Shape(const QTreeWidgetItem* node) {
    std::string s = node->text(0).toStdString();
    if (node->childCount() == 0) return s;
    s += "(";
    for (int i = 0; i < node->childCount(); ++i) s += (i ? "," : "") + Shape(node->child(i));
    return s + ")";
}
std::string Shape(const TreeView& tree) {
    std::string s;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) s += (i ? " " : "") + Shape(tree.topLevelItem(i));
    return s;
}

const std::vector<std::vector<std::string>> kRows = {
    {"3", "1", "高层", "0101", "0101"},  // a child listed before its parent
    {"1", "-1", "住宅", "01", "01"},
    {"4", "3", "A座", "010101", "010101"},
    {"2", "-1", "商铺", "02", "02"},
    {"5", "99", "无主", "09", "09"},    // its parent was not loaded
};

}  // namespace

TEST(TreeLoader, ChildrenEndUpUnderTheirParents) {
    MemTable t;
    Categories(t, kRows);
    TreeView tree;
    LoadTreeNodes(t, true, &tree, QStringLiteral("housetypeid"));
    EXPECT_EQ(Shape(tree), "全部(住宅(高层(A座)),商铺) 无主");
    // Collapsed but the root's first level.
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(tree.topLevelItem(0)->child(0)->isExpanded());
    const auto root = NodeData(tree.topLevelItem(0));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->id, -1);
    EXPECT_EQ(root->levelcode, QStringLiteral("-1"));
    EXPECT_EQ(root->tablecode, QStringLiteral("-1"));
    const auto high = NodeData(tree.topLevelItem(0)->child(0)->child(0));
    ASSERT_TRUE(high);
    EXPECT_EQ(high->id, 3);
    EXPECT_EQ(high->parentid, 1);
    EXPECT_EQ(high->levelcode, QStringLiteral("0101"));
    // Pictures 0 and 1 of the tree's own image list.
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->data(0, TreeView::ImageRole).toInt(), 0);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->data(0, TreeView::SelectedImageRole).toInt(), 1);

    // Without root the top-level categories are the top level.
    LoadTreeNodes(t, false, &tree, QStringLiteral("housetypeid"));
    EXPECT_EQ(Shape(tree), "住宅(高层(A座)) 商铺 无主");
}

TEST(TreeLoader, DuplicateIdsAndCycles) {
    MemTable t;
    Categories(t, {{"1", "-1", "甲", "01", "01"},
                   {"1", "-1", "乙", "02", "02"},
                   {"2", "1", "丙", "0101", "0101"},
                   {"7", "8", "环一", "07", "07"},
                   {"8", "7", "环二", "08", "08"}});
    TreeView tree;
    LoadTreeNodes(t, false, &tree, QStringLiteral("housetypeid"));
    // Children go under the first of two rows with the same id; a cycle keeps both nodes.
    EXPECT_EQ(Shape(tree), "甲(丙) 乙 环二(环一)");
}

TEST(TreeLoader, AFailedReadLeavesTheRootAlone) {
    MemTable closed;
    TreeView tree;
    LoadTreeNodes(closed, true, &tree, QStringLiteral("housetypeid"));
    EXPECT_EQ(Shape(tree), "全部");
    LoadTreeNodes(closed, false, &tree, QStringLiteral("housetypeid"));
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(TreeLoader, LevelCondition) {
    MemTable t;
    Categories(t, {{"1", "-1", "住宅", "01", "01"}, {"2", "1", "高层", "0102", "0102"}});
    TreeView tree;
    LoadTreeNodes(t, true, &tree, QStringLiteral("housetypeid"));
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(TreeLevelCondition(&tree, root), QString());
    EXPECT_EQ(TreeLevelCondition(&tree, nullptr), QString());
    EXPECT_EQ(TreeLevelCondition(&tree, root->child(0)->child(0)), QStringLiteral(" and a.levelcode like '0102%'"));
}
