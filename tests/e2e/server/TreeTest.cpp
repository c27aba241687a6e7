// "AA_Tree1/" against the real server: both category trees built, edited and deleted the way
// the category window does it, the level-code selection of the lists, rights, malformed bodies
// and all-or-nothing.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// levelOf derives the key column from these names by cutting the three characters of aa_ and
// adding id: aa_housetype gives housetypeid. Another table works with it only if it follows the
// same pattern.
const char* kHouseTypes = "aa_housetype";
const char* kItemTypes = "aa_chargeitemtype";

// Returns one column as text in row order, so a whole tree can be compared in one expectation. The
// field must exist in the dataset, because its index is used without a check.
std::vector<std::string> Column(const MemTable& t, const char* field) {
    std::vector<std::string> out;
    const int f = t.fieldIndex(field);
    for (int i = 0; i < t.recordCount(); ++i) out.push_back(t.textAt(i, f));
    return out;
}

class TreeTest : public FreshServerTest {
protected:
    // A node added with the category window's body; its key (the reply's "mytbid").
    int64_t add(const char* table, const std::string& name, int64_t parent, const std::string& code = "") {
        // A parent of -1 makes a top node. The empty code leaves the choice to the server, which
        // then uses the level code.
        Reply r = admin->post("AA_Tree1", TreeInsertBody(*admin, table, name, "", parent, code));
        EXPECT_EQ(r.str("msg"), "") << name << " " << r.raw;
        // A refused insert carries no key. The 0 keeps std::stoll from throwing, so the failure
        // reported is the message checked above.
        return std::stoll(r.str("mytbid").empty() ? "0" : r.str("mytbid"));
    }
    std::string levelOf(const char* table, int64_t id) {
        return scalar(std::string("SELECT levelcode FROM ") + table + " WHERE " + std::string(table).substr(3) +
                      "id = " + std::to_string(id));
    }
    // The window's read of the whole tree.
    void readTree(const char* table, MemTable& t) {
        // Sorting by code puts a parent before its children as long as the codes are level codes:
        // 0001 is a prefix of 00010001 and sorts before it, and both sort before 0002.
        EXPECT_TRUE(LoadDataset(admin->read(table, "*", "", "tablecode asc"), t));
    }
};

}  // namespace

TEST_F(TreeTest, OwnerTreeIsBuiltNumberedEditedAndDeletedNodeByNode) {
    // The order of the calls decides the numbers: home becomes 0001 and shop 0002. Below home,
    // high becomes 00010001 and low 00010002.
    const int64_t home = add(kHouseTypes, "住宅", -1), shop = add(kHouseTypes, "商铺", -1);
    const int64_t high = add(kHouseTypes, "高层", home), low = add(kHouseTypes, "多层", home);
    const int64_t phase = add(kHouseTypes, "一期", high);
    // Read as the window reads it: every node after its parent.
    MemTable tree;
    readTree(kHouseTypes, tree);
    // The order differs from that of the inserts: shop was added second but is read last, after
    // everything below home.
    EXPECT_EQ(Column(tree, "name"), (std::vector<std::string>{"住宅", "高层", "一期", "多层", "商铺"}));
    EXPECT_EQ(Column(tree, "tablecode"),
              (std::vector<std::string>{"0001", "00010001", "000100010001", "00010002", "0002"}));
    EXPECT_EQ(Column(tree, "levelcode"), Column(tree, "tablecode")) << "empty codes take the level code";
    EXPECT_EQ(Column(tree, "parentid"),
              (std::vector<std::string>{"-1", std::to_string(home), std::to_string(high), std::to_string(home), "-1"}));
    // The list condition of a node selects it with everything below it.
    MemTable below;
    // For high the pattern is 00010001%, which matches the node itself and 000100010001 but not
    // its sibling 00010002. Four digits per level keep one sibling's number from being the start
    // of another's.
    ASSERT_TRUE(LoadDataset(admin->read("aa_housetype a", "*", " 1=1 and a.levelcode like '" + levelOf(kHouseTypes, high) + "%'",
                                        "tablecode asc"),
                            below));
    EXPECT_EQ(Column(below, "name"), (std::vector<std::string>{"高层", "一期"}));

    // Rename with the code unchanged ("qrv2020": no test), recode with a quote.
    EXPECT_EQ(admin->post("AA_Tree1", TreeUpdateBody(*admin, kHouseTypes, low, home,
                                                      "name='多层住宅',namecode='DCZZ',tablecode='00010002'", "'qrv2020'"))
                  .str("msg"),
              "");
    // The last argument is the new code as an SQL literal, for the duplicate test. Its quote is
    // doubled there just as in the SET list.
    EXPECT_EQ(admin->post("AA_Tree1", TreeUpdateBody(*admin, kHouseTypes, shop, -1, "tablecode='S''1'", "'S''1'"))
                  .str("msg"),
              "");
    // The level code is still 00010002 after the rename, so lists that select by it keep finding
    // the node.
    EXPECT_EQ(scalar("SELECT name || '/' || namecode || '/' || levelcode FROM aa_housetype WHERE housetypeid = " +
                     std::to_string(low)),
              "多层住宅/DCZZ/00010002");
    // Recoding changes tablecode and leaves levelcode at 0002. The two are equal just after an
    // insert with an empty code, so code that selects a subtree must use levelcode.
    EXPECT_EQ(scalar("SELECT tablecode || '/' || levelcode FROM aa_housetype WHERE housetypeid = " + std::to_string(shop)),
              "S'1/0002");
    // The same code again: on insert and on update of another node.
    Reply dupInsert = admin->post("AA_Tree1", TreeInsertBody(*admin, kHouseTypes, "别墅", "BS", -1, "S'1"));
    // The message shows the code as the user typed it, with a single quote and not the doubled SQL
    // form.
    EXPECT_EQ(dupInsert.str("msg"), "编号【S'1】已存在，请重新输入！");
    EXPECT_FALSE(dupInsert.result.contains("mytbid"));
    // Home tries to take the code that shop was given above. Giving a node its own code back would
    // be no duplicate.
    EXPECT_EQ(admin->post("AA_Tree1", TreeUpdateBody(*admin, kHouseTypes, home, -1, "tablecode='S''1'", "'S''1'"))
                  .str("msg"),
              "编号【S'1】已存在，请重新输入！");
    // The 'qrv2020' argument skips the code test, so the missing row is what gets reported.
    EXPECT_EQ(admin->post("AA_Tree1", TreeUpdateBody(*admin, kHouseTypes, 9999, -1, "name='无'", "'qrv2020'")).str("msg"),
              "要修改的记录不存在或已被删除，请刷新后重试！");
    // Five nodes were added at the start; neither refused insert nor refused update changed that
    // number.
    EXPECT_EQ(count(kHouseTypes), 5);

    // Node by node: a node with children stays, an owner of a deleted node loses its category.
    exec("INSERT INTO aa_house(houseid, name, housetypeid) VALUES(301, '业主', " + std::to_string(phase) + ")");
    // Phase still hangs below high. Deleting high now would leave a node whose parent is gone, so
    // the same request succeeds only after phase is deleted.
    EXPECT_EQ(admin->remove(kHouseTypes, "housetypeid=" + std::to_string(high)).str("msg"),
              "该类别下还有子类别，请先删除子类别！");
    EXPECT_EQ(admin->remove(kHouseTypes, "housetypeid=" + std::to_string(phase)).str("msg"), "");
    // scalar gives an SQL NULL as the text NULL. The owner itself stays and only its reference is
    // cleared.
    EXPECT_EQ(scalar("SELECT housetypeid FROM aa_house WHERE houseid = 301"), "NULL");
    EXPECT_EQ(admin->remove(kHouseTypes, "housetypeid=" + std::to_string(high)).str("msg"), "");
    // A node added after a delete never shares the selection of another.
    const int64_t again = add(kHouseTypes, "高层二", home);
    // Home has one child left, 00010002. Numbering by the count of children would give 00010002 a
    // second time, and the freed 00010001 is not handed out again either.
    EXPECT_EQ(levelOf(kHouseTypes, again), "00010003");
}

TEST_F(TreeTest, ChargeItemsOfASubtreeAreSelectedAndDeleteAllClearsTheirCategory) {
    // Three levels: high lies below home, which lies with business below fee, while energy is a
    // separate top node. This lets a case tell a subtree from its siblings and from the other tree
    // top.
    const int64_t fee = add(kItemTypes, "物业", -1), energy = add(kItemTypes, "能耗", -1);
    const int64_t home = add(kItemTypes, "住宅物业", fee), business = add(kItemTypes, "商业物业", fee);
    const int64_t high = add(kItemTypes, "高层物业", home);
    // A 0 stands for an item without a category, which must not turn up in the list of any node.
    const std::map<std::string, int64_t> items = {
        {"物业费", fee}, {"住宅物业费", home}, {"高层电梯费", high}, {"商铺物业费", business}, {"电费", energy}, {"杂费", 0}};
    const char* fields = "name,price,chargeitemtypeid,chargeflag,cycleflag,gtflag,gtrate,dfrate,useflag,startdate,"
                         "updatetime,updateopid,tablecode";
    int n = 0;
    // The map runs in the order of its keys, so which item gets I1 or I2 is not the order written
    // above. Nothing below depends on it.
    for (const auto& [name, type] : items) {
        const std::string code = "I" + std::to_string(++n);
        // The 0 becomes an unquoted null in the value list, so the column is stored empty and not
        // as a reference to a node 0.
        const std::string typeValue = type ? std::to_string(type) : "null";
        Reply r = admin->insert("aa_chargeitem", fields,
                                "'" + name + "',1," + typeValue + ",0,1,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1,'" +
                                    code + "'",
                                "tablecode='" + code + "'", "收费编号", "chargeitemid");
        ASSERT_EQ(r.str("msg"), "") << r.raw;
    }
    struct Case {
        int64_t node;
        std::set<std::string> expected;
    } cases[] = {
        {fee, {"物业费", "住宅物业费", "高层电梯费", "商铺物业费"}},
        {home, {"住宅物业费", "高层电梯费"}},
        {high, {"高层电梯费"}},
        {business, {"商铺物业费"}},
        {energy, {"电费"}},
    };
    for (const auto& c : cases) {
        MemTable list;
        // The items carry no level code themselves in the insert above; the view supplies the one
        // to filter by, so a prefix on the category selects the items of the whole subtree.
        ASSERT_TRUE(LoadDataset(admin->read("v_aa_chargeitemlist a", "*",
                                            " 1=1 and a.levelcode like '" + levelOf(kItemTypes, c.node) + "%'",
                                            "a.tablecode asc"),
                                list));
        const auto names = Column(list, "name");
        // Compared as sets, because the rows come sorted by codes that the test did not choose
        // item by item.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.expected) << levelOf(kItemTypes, c.node);
    }

    // A delete all that fails half-way (the items were cleared already) leaves everything.
    exec("CREATE TRIGGER t_keep BEFORE DELETE ON aa_chargeitemtype WHEN old.name = '高层物业' "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // The trigger aborts the delete of a single node, and that has to undo the whole request.
    EXPECT_NE(admin->post("AA_Tree1", TreeDeleteAllBody(*admin, kItemTypes)).str("msg"), "");
    EXPECT_EQ(count(kItemTypes), 5);
    // Five of the six items had a category before the request. Finding five again shows that the
    // clearing of the references was rolled back as well.
    EXPECT_EQ(count("aa_chargeitem", "chargeitemtypeid IS NOT NULL"), 5);
    exec("DROP TRIGGER t_keep");

    // The same request as before, now without the trigger, so the trigger alone explains the
    // earlier failure.
    Reply all = admin->post("AA_Tree1", TreeDeleteAllBody(*admin, kItemTypes));
    EXPECT_EQ(all.str("msg"), "") << all.raw;
    EXPECT_EQ(count(kItemTypes), 0);
    // Deleting the categories must not delete the charge items: all six remain, and the next check
    // finds none with a reference.
    EXPECT_EQ(count("aa_chargeitem"), 6);
    EXPECT_EQ(count("aa_chargeitem", "chargeitemtypeid IS NOT NULL"), 0);
    MemTable empty;
    readTree(kItemTypes, empty);
    EXPECT_EQ(empty.recordCount(), 0);
    // An empty tree still arrives with its columns, so a reader can look up fields before there is
    // a first row.
    EXPECT_TRUE(empty.hasField("levelcode"));
}

TEST_F(E2eTest, MalformedTreeBodiesAreRefusedAndChangeNothing) {
    exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES(401, -1, '顶', 'T401', '0401')");
    // Counted after the row above was added and compared with later counts, so the test does not
    // depend on what else the tables hold.
    const int64_t houses = count("aa_house"), types = count(kHouseTypes);
    struct Case {
        const char* member;
        std::string value, expected;
    } cases[] = {
        {"fldcontent", "'二','E'", "三个值"},
        {"fldcontent", "'四','S',401,0", "三个值"},
        {"fldcontent", "'非','F','x'", "上级分类应为整数"},
        {"fldcontent", "'注','Z',-1);delete from aa_house;--", "无法识别"},
        {"fldcontent", "'注','Z',401 or 1=1", "无法识别"},
        {"condition", "tablecode='x';delete from aa_house", "无法识别"},
        {"keyid", "houseid", "主键"},
        {"treeflag", "9", "不支持的分类操作"},
        {"tbname", "aa_house", "不是分类表"},
    };
    for (const auto& c : cases) {
        // Each case starts from a valid insert below node 401 and replaces one member, so the
        // expected message can be traced to that member.
        Json b = TreeInsertBody(*admin, kHouseTypes, "新", "X", 401, "");
        b[c.member] = c.value;
        // The parent member names the existing node 401 in the cases with a bad value list, which
        // leaves the list as the thing to be refused.
        if (std::string(c.member) == "fldcontent") b["parentid"] = "401";
        Reply r = admin->post("AA_Tree1", b);
        EXPECT_NE(r.str("msg").find(c.expected), std::string::npos) << c.member << "=" << c.value << " → " << r.str("msg");
    }
    // This body is well formed and its parent is a whole number, but no such node exists; the
    // answer is about the parent and not about the form.
    EXPECT_EQ(admin->post("AA_Tree1", TreeInsertBody(*admin, kHouseTypes, "无", "W", 40199, "")).str("msg"),
              "上级分类不存在或已被删除，请刷新后重试！");
    Json missing = TreeInsertBody(*admin, kHouseTypes, "新", "X", 401, "");
    // An absent member is a different case from a bad value: the message names the member that is
    // missing.
    missing.erase("tbcode");
    EXPECT_EQ(admin->post("AA_Tree1", missing).str("msg"), "请求内容不完整：缺少【tbcode】！");
    EXPECT_EQ(count("aa_house"), houses);
    EXPECT_EQ(count(kHouseTypes), types);
    // A name that looks like SQL is stored as the text it is.
    Reply odd = admin->post("AA_Tree1", TreeInsertBody(*admin, kHouseTypes, "x'); delete from aa_house; --", "", 401, ""));
    ASSERT_EQ(odd.str("msg"), "") << odd.raw;
    // The text contains a quote, a closing bracket and a second statement. Reading it back
    // unchanged shows that it was taken as one value.
    EXPECT_EQ(scalar("SELECT name FROM aa_housetype WHERE housetypeid = " + odd.str("mytbid")),
              "x'); delete from aa_house; --");
    EXPECT_EQ(count("aa_house"), houses);
    // The generic methods do not write what only the tree keeps.
    EXPECT_NE(admin->insert(kHouseTypes, "parentid,name,levelcode", "-1,'旁路','9'", "", "名称", "housetypeid").str("msg"), "");
    // The condition housetypeid<0 is a duplicate test that matches no row here, so a duplicate
    // cannot be the reason for the refusal.
    EXPECT_NE(admin->update(kHouseTypes, "levelcode='9'", "housetypeid=401", "housetypeid<0", "housetypeid=401").str("msg"),
              "");
    EXPECT_EQ(scalar("SELECT levelcode FROM aa_housetype WHERE housetypeid = 401"), "0401");
}

TEST_F(E2eTest, TreeWritesNeedTheRightsOfTheirTree) {
    // Allowed to open both windows and to change the charge categories, not the owner categories.
    const int op = addOperator("op-tree", "t", {"0100902", "0100602", "0100603", "0100604", "0100605"});
    exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES(501, -1, '原', 'T501', '0501')");
    auto c = LoggedIn(server->baseUrl(), op, "t");
    const std::string path = "建议：请联系管理员在员工目录->员工资料->业主分类中添加";
    // The three tree operations share this text and differ in the right named at the end, so one
    // string serves all three comparisons.
    const std::string refused = "操作被阻止！\r\n原因：您没有此项权限！\r\n" + path;
    EXPECT_EQ(c->post("AA_Tree1", TreeInsertBody(*c, kHouseTypes, "新", "X", -1, "")).str("msg"), refused + "【新增】权限！");
    EXPECT_EQ(c->post("AA_Tree1", TreeUpdateBody(*c, kHouseTypes, 501, -1, "name='改'", "'qrv2020'")).str("msg"),
              refused + "【修改】权限！");
    // Deleting the whole tree asks for the same delete right as deleting a node.
    EXPECT_EQ(c->post("AA_Tree1", TreeDeleteAllBody(*c, kHouseTypes)).str("msg"), refused + "【删除】权限！");
    // The generic delete reaches the same table by another method, so it has to check the right as
    // well.
    EXPECT_NE(c->remove(kHouseTypes, "housetypeid=501").str("msg").find("【删除】权限"), std::string::npos);
    // One read covers all four refusals: the row is still there and still has its old name.
    EXPECT_EQ(scalar("SELECT name FROM aa_housetype WHERE housetypeid = 501"), "原");
    // The charge tree is his to change.
    Reply own = c->post("AA_Tree1", TreeInsertBody(*c, kItemTypes, "他的", "TD", -1, "OP-TREE-1"));
    // The same login and the same method succeed on the other table, so the rights are looked up
    // per tree and not per method.
    EXPECT_EQ(own.str("msg"), "") << own.raw;
    EXPECT_EQ(count(kItemTypes, "tablecode = 'OP-TREE-1'"), 1);
}
