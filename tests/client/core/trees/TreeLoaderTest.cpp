// The category tree loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/core/jobs/Closures.h"
#include "tests/support/client/ListTestServer.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"
#include "tests/support/client/WindowWaits.h"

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

TEST(CategoryTreeRead, TwoWindowsReadingTheirTreesAtOnceEachShowTheirOwn) {
    EnsureDataModule();
    FakeAppServer app;
    // The charge categories come a little after the owner categories.
    app.on("AA_GetPackData", [](const httplib::Request& req, httplib::Response& res) {
        const Json body = Json::parse(req.body);
        const bool houses = body.value("tablename", "") == "aa_housetype";
        if (!houses) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MemTable rows;
        Fill(rows, {{{houses ? "housetypeid" : "chargeitemtypeid", FieldType::Int32},
                     {"parentid", FieldType::Int32},
                     {"name", FieldType::WideString},
                     {"levelcode", FieldType::WideString},
                     {"tablecode", FieldType::WideString}},
                    {{"1", "-1", houses ? "住宅" : "物业费", "01", "01"}}});
        res.set_content(PackReply(rows), "application/json");
    });
    struct Window {
        const char* table;
        const char* idField;
        std::string expected;
        QWidget window{};
        TreeView* tree = new TreeView(&window);
    };
    Window windows[] = {{"aa_housetype", "housetypeid", "全部(住宅)"}, {"aa_chargeitemtype", "chargeitemtypeid", "全部(物业费)"}};
    for (Window& w : windows) {
        const QString table = QString::fromUtf8(w.table), id = QString::fromUtf8(w.idField);
        TreeView* tree = w.tree;
        StartJob(&w.window, [table, tree, id] { ReadCategoryTree(table, tree, id); });
    }
    // No fill step can run while the main thread is held: a read that loads
    // before the other's fill would hand that tree its own rows.
    HoldMainThreadUntil([&] { return app.calls("AA_GetPackData").size() >= 2; }, 1500);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&windows[0].window) + RunningJobCount(&windows[1].window) == 0; }));
    std::vector<std::string> read = app.readTables();
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"aa_chargeitemtype", "aa_housetype"}));
    for (const Window& w : windows) {
        EXPECT_EQ(Shape(*w.tree), w.expected) << w.table;
        const auto node = NodeData(w.tree->topLevelItem(0)->child(0));
        ASSERT_TRUE(node) << w.table;
        EXPECT_EQ(node->id, 1) << w.table;
    }
    const Json body = BodyOf(app.calls("AA_GetPackData").at(0));
    EXPECT_EQ(body["fldname"], "*");
    EXPECT_EQ(body["sort"], "tablecode asc");
    EXPECT_EQ(body["condition"], "");
    // The shared client's open connection first: the server waits for idle ones when it stops.
    delete Clt_DM1;
    Clt_DM1 = nullptr;
}
