// "AA_Tree1/" on a real account-set file: level codes and their prefix property, numbered
// codes, duplicates, malformed bodies, rights, the update rules and the delete of a whole tree.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "server/methods/TreeRules.h"
#include "server/methods/TreeWrites.h"
#include "server/methods/WriteRules.h"
#include "server/storage/Catalog.h"
#include "server/storage/Migrations.h"
#include "tests/server/support/TempDir.h"

using namespace qv;
using namespace qv::server;

namespace {

using Body = std::map<std::string, std::string>;

// Bodies as the category window builds them (texts already with doubled quotes).
Body InsertBody(const std::string& table, const std::string& name, const std::string& code, int64_t parent) {
    // The key column is the table name without its three-character prefix, plus "id":
    // "aa_housetype" gives "housetype" and so "housetypeid". A table whose prefix has another
    // length would get a wrong key name.
    const std::string key = table.substr(3) + "id";
    // An empty code puts kNoCodeTest into the condition while tbcode stays empty. name and code
    // are placed between quotes as they come, so the caller must double any quote in them: "A''1"
    // stands for A'1. The parent goes out twice, in fldcontent and in parentid, and the request is
    // refused when the two differ.
    return {{"treeflag", "0"},
            {"tbname", table},
            {"fldcontent", "'" + name + "','" + "MC" + "'," + std::to_string(parent)},
            {"condition", "tablecode='" + (code.empty() ? std::string(kNoCodeTest) : code) + "'"},
            {"keyid", key},
            {"parentid", std::to_string(parent)},
            {"tbcode", code}};
}

Body UpdateBody(const std::string& table, int64_t id, const std::string& set, const std::string& checkfld) {
    // set and checkfld are sent as given, quotes included, so a test can pass malformed text on
    // purpose. parentid is the fixed "-1", whatever parent the row really has.
    return {{"treeflag", "1"},     {"updateflag", "0"},  {"tbname", table},
            {"fldcontent", set},   {"checkfld", checkfld}, {"keyid", table.substr(3) + "id"},
            {"tbid", std::to_string(id)}, {"parentid", "-1"}};
}

// No row id is sent: this form names only the table, since it empties the whole tree.
Body DeleteAllBody(const std::string& table) { return {{"treeflag", "2"}, {"tbname", table}}; }

// gtest builds a new fixture object for each test, so each one works on its own directory and
// database, and level codes start at "0001" again. dir is declared before db, so the connection is
// destroyed before the directory object is.
class TreeWritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Connection::Open(dir / "act.db", true, &db).ok());
        Status s = CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations());
        ASSERT_TRUE(s.ok()) << s.message();
        // run falls back on this operator. Its rights set stays empty, so only the admin flag lets
        // the requests of the other tests through.
        admin.admin = true;
    }

    // The lambda stands in for the parsed request: it looks a member up in body and answers
    // nullopt when it is not there. An absent member and an empty one thus stay different, which
    // the tests that erase members rely on. Refusals come back in msg, and newKey is then 0.
    TreeReply run(const Body& body, const OperatorInfo* op = nullptr) {
        return RunTreeRequest(db, op ? *op : admin, [&](const char* name) -> std::optional<std::string> {
            auto it = body.find(name);
            if (it == body.end()) return std::nullopt;
            return it->second;
        });
    }
    // Inserts a node of aa_housetype and returns its key (0 when refused).
    int64_t add(const std::string& name, int64_t parent, const std::string& code = "") {
        // A refusal is recorded as a failure here but does not stop the test, so a case that
        // expects a refusal has to call run itself.
        TreeReply r = run(InsertBody("aa_housetype", name, code, parent));
        EXPECT_EQ(r.msg, "") << name;
        return r.newKey;
    }
    // Returns void because ASSERT_TRUE needs that. A failure leaves this helper only; the calling
    // test goes on.
    void exec(const std::string& sql) {
        Status s = db.exec(sql);
        ASSERT_TRUE(s.ok()) << s.message() << " in " << sql;
    }
    // "NO ROW" and "NULL" keep a missing row and a NULL column apart from an empty string in the
    // comparisons.
    std::string scalar(const std::string& sql) {
        Stmt s(db, sql);
        EXPECT_TRUE(s.ok()) << s.error();
        if (!s.step()) return "NO ROW";
        return s.isNull(0) ? "NULL" : s.text(0);
    }
    std::string level(int64_t id) {
        return scalar("SELECT levelcode FROM aa_housetype WHERE housetypeid = " + std::to_string(id));
    }
    std::string code(int64_t id) {
        return scalar("SELECT tablecode FROM aa_housetype WHERE housetypeid = " + std::to_string(id));
    }
    // Every row of the table as "key:parent:name:code:levelcode", to show that nothing changed.
    std::string dump(const std::string& table = "aa_housetype") {
        const std::string key = table.substr(3) + "id";
        // The inner SELECT sorts by key so that the rows are joined in a steady order and two
        // dumps can be compared as strings. ifnull is needed because joining with NULL gives NULL
        // in SQL and group_concat leaves NULLs out: a row without a code would vanish from the
        // dump. A top node with key 1 reads like "1:-1:住宅:0001:0001".
        Stmt s(db, "SELECT group_concat(" + key + " || ':' || parentid || ':' || name || ':' || ifnull(tablecode, '') ||"
                   " ':' || ifnull(levelcode, ''), '|') FROM (SELECT * FROM " + table + " ORDER BY " + key + ")");
        // Over an empty table the aggregate still returns one row, holding NULL; that becomes "".
        return s.step() && !s.isNull(0) ? s.text(0) : "";
    }

    test::TempDir dir;
    Connection db;
    OperatorInfo admin;
};

// Each level adds a segment of four digits to the parent's code, so a subtree is whatever begins
// with the code of its root. The test builds a small tree and then checks that prefix query for
// nodes at every depth.
TEST_F(TreeWritesTest, LevelCodesSelectExactlyANodeAndEverythingBelowIt) {
    // The order of these calls fixes the expected codes, because siblings are numbered as they
    // arrive: a is "0001" and b "0002", a1 and a2 follow below a, a11 goes below a1 and b1 below
    // b.
    const int64_t a = add("住宅", -1), b = add("商铺", -1);
    const int64_t a1 = add("高层", a), a2 = add("多层", a), a11 = add("一期", a1), b1 = add("临街", b);
    EXPECT_EQ(level(a), "0001");
    EXPECT_EQ(level(b), "0002");
    EXPECT_EQ(level(a1), "00010001");
    EXPECT_EQ(level(a2), "00010002");
    EXPECT_EQ(level(a11), "000100010001");
    EXPECT_EQ(level(b1), "00020001");
    // Codes left empty are numbered with the level code: code order is tree order.
    EXPECT_EQ(code(a11), "000100010001");
    // Ten more children of a2 so that segments reach two digits: "0010" must not pull in "0001…".
    std::vector<int64_t> many;
    // The children of a2 get "000100020001" to "000100020010", so the last one has a segment
    // ending in "10" next to a sibling ending in "01".
    for (int i = 0; i < 10; ++i) many.push_back(add("子" + std::to_string(i), a2));
    EXPECT_EQ(level(many.back()), "000100020010");

    // The expected sets are put together from the keys by hand, not read from parentid or
    // levelcode, so they do not depend on what is being tested. a's tree takes in the whole of
    // a2's.
    std::set<int64_t> a2Tree = {a2};
    a2Tree.insert(many.begin(), many.end());
    std::set<int64_t> aTree = {a, a1, a11};
    aTree.insert(a2Tree.begin(), a2Tree.end());
    const std::map<int64_t, std::set<int64_t>> subtrees = {
        {a, aTree},    {a1, {a1, a11}}, {a11, {a11}},         {a2, a2Tree},
        {b, {b, b1}},  {b1, {b1}},      {many[0], {many[0]}}, {many.back(), {many.back()}},
    };
    for (const auto& [node, expected] : subtrees) {
        std::set<int64_t> got;
        // The trailing '%' also matches nothing at all, so the node itself is among the rows and
        // every expected set contains its own root.
        Stmt s(db, "SELECT housetypeid FROM aa_housetype WHERE levelcode LIKE ? || '%'");
        s.bind(1, level(node));
        while (s.step()) got.insert(s.int64(0));
        // Comparing whole sets catches a row too many as well as one too few.
        EXPECT_EQ(got, expected) << "node " << level(node);
    }
}

// Calls NextLevelCode directly on hand-made codes, including ones whose length is no multiple of
// four. The new code must neither begin an existing code nor be begun by a stray one. With
// "0003000" present below "0003", the codes "00030002" to "00030009" all start with it, so the
// answer is "00030010".
TEST_F(TreeWritesTest, NextLevelCodeSkipsEverythingThatWouldShareASelection) {
    struct Case {
        std::vector<std::string> existing;
        std::string parent, expected;
    } cases[] = {
        {{}, "", "0001"},
        {{"0001", "0002"}, "", "0003"},
        {{"0001", "0005"}, "", "0006"},                   // after the highest, not into the gap
        {{"0001", "9999"}, "", "0002"},                   // past 9999: the lowest free one
        {{"0001", "00020"}, "", "0003"},                  // "0002" would begin another row's code
        {{"0001", "000"}, "", "0010"},                    // "000" begins "0002" … "0009"
        {{"0003", "00030001", "0003000"}, "0003", "00030010"},
        {{"0003", "00030001", "000300020"}, "0003", "00030003"},
        {{"0001", "0001000"}, "0001", "00010010"},        // "0001000" lies between parent and child
        {{"0001", "00010001", "00010002", "0002"}, "0001", "00010003"},
    };
    const TreeTable& tree = *FindTreeTable("aa_housetype");
    for (const auto& c : cases) {
        // Every case starts from an empty table, so that its answer depends on its own rows only.
        exec("DELETE FROM aa_housetype");
        // All rows get parentid -1, even those with nested codes, and the expected answers still
        // hold: what counts here is the levelcode text. The tablecodes c0, c1 and so on keep the
        // rows of a case from clashing with each other.
        for (size_t i = 0; i < c.existing.size(); ++i)
            exec("INSERT INTO aa_housetype(parentid, name, tablecode, levelcode) VALUES(-1, 'x', 'c" + std::to_string(i) +
                 "', '" + c.existing[i] + "')");
        std::string out;
        ASSERT_TRUE(NextLevelCode(db, tree, c.parent, &out).ok());
        EXPECT_EQ(out, c.expected) << c.existing.size() << " rows below '" << c.parent << "'";
    }
    // A full level and a tree twelve levels deep refuse with a message.
    exec("DELETE FROM aa_housetype");
    // The recursive query counts from 1 to 9999 and printf pads each number to four digits, so
    // every segment from "0001" to "9999" is in use at the top. tablecode is left NULL, and NULLs
    // do not clash in a unique index of SQLite.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
         "INSERT INTO aa_housetype(parentid, name, levelcode) SELECT -1, 'x', printf('%04d', i) FROM n");
    std::string out;
    Status full = NextLevelCode(db, tree, "", &out);
    EXPECT_NE(full.message().find("9999"), std::string::npos) << full.message();
    // 48 characters are twelve segments of four, so a child would need a thirteenth. No row has
    // this code; the refusal comes from the length of the parent code.
    Status deep = NextLevelCode(db, tree, std::string(48, '1'), &out);
    EXPECT_NE(deep.message().find("12级"), std::string::npos) << deep.message();
}

// A node without a typed code takes its level code as its code, with a suffix when that text is
// already in use.
TEST_F(TreeWritesTest, NumberedCodesAvoidTypedOnesAndSkipTheDuplicateTest) {
    // The typed code "0002" sits on the row with level code "0001". The next node gets level code
    // "0002", finds that text taken as a code and becomes "0002-1".
    const int64_t typed = add("手工", -1, "0002");
    EXPECT_EQ(level(typed), "0001");
    const int64_t numbered = add("自动", -1);
    EXPECT_EQ(level(numbered), "0002");
    EXPECT_EQ(code(numbered), "0002-1") << "the typed code keeps its text";
    // An empty code is never a duplicate, whatever the condition finds.
    add("占位", -1, "qrv2020");
    EXPECT_NE(add("再一个", -1), 0);
}

// The condition and tbcode are varied separately, because either of them can lead to a refusal.
TEST_F(TreeWritesTest, DuplicateCodesAreRefusedWithTheirText) {
    // The doubled quote belongs to the SQL text of the request; the stored code has a single one,
    // and so does the refusal message.
    EXPECT_NE(add("甲", -1, "A''1"), 0);
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_housetype"), "A'1");
    const std::string before = dump();
    struct Case {
        std::string condition, tbcode;
    } cases[] = {
        {"tablecode='A''1'", "A''1"},
        {"tablecode='qrv2020'", "A''1"},   // the code itself is tested too
        {"", "A''1"},
        {"housetypeid>0 and tablecode='Z'", "Z"},  // refused: only the code may be tested
    };
    for (const auto& c : cases) {
        Body b = InsertBody("aa_housetype", "乙", c.tbcode, -1);
        // Replaces the condition InsertBody built, so it may disagree with tbcode. In the second
        // case it looks for a code no row has, and the insert is still refused because of tbcode.
        b["condition"] = c.condition;
        TreeReply r = run(b);
        EXPECT_NE(r.msg, "") << c.condition;
        // The case with code "Z" is refused for its condition and not for a duplicate, so for it
        // only a non-empty message is asked for.
        if (c.tbcode == "A''1") {
            EXPECT_EQ(r.msg, "编号【A'1】已存在，请重新输入！") << c.condition;
        }
        EXPECT_EQ(r.newKey, 0);
    }
    EXPECT_EQ(dump(), before);
    // Whatever clash the unique indexes find comes back as the duplicate message, never the
    // database's own error (here a second index makes the name unique as well).
    exec("CREATE UNIQUE INDEX ux_test_name ON aa_housetype(name)");
    // Here "B2" is a free code and it is the name that clashes with the first row, yet the message
    // still speaks of the code.
    EXPECT_EQ(run(InsertBody("aa_housetype", "甲", "B2", -1)).msg, "编号【B2】已存在，请重新输入！");
    EXPECT_EQ(dump(), before);
}

// Every case takes a valid insert below an existing node and spoils a single member, so the
// refusal can be traced to that member. expected is only a piece of the message.
TEST_F(TreeWritesTest, MalformedInsertsChangeNothing) {
    // This row shows whether a "delete from aa_house" carried in a request was ever run: it is
    // counted again at the end.
    exec("INSERT INTO aa_house(houseid, name) VALUES(1, '业主')");
    const int64_t top = add("顶级", -1);
    const std::string before = dump();
    // The fldcontent cases name the same parent as parentid, so that they fail for the defect they
    // show and not because the two parents differ.
    const std::string p = std::to_string(top);
    struct Case {
        std::string member, value, expected;
    } cases[] = {
        {"fldcontent", "'a','A'", "三个值"},
        {"fldcontent", "'a','A'," + p + ",1", "三个值"},
        {"fldcontent", "'a','A','" + p + "'", "上级分类应为整数"},
        {"fldcontent", "'a','A',1.5", "上级分类应为整数"},
        {"fldcontent", "'a','A',null", "上级分类应为整数"},
        {"fldcontent", "'a','A'," + p + "); delete from aa_house; --", "无法识别"},
        {"fldcontent", "'a','A',(select 1)", "无法识别"},
        {"fldcontent", "'','A'," + p, "名称不能为空"},
        {"fldcontent", "null,'A'," + p, "不能为空值"},
        {"fldcontent", "'" + std::string(51, 'x') + "','A'," + p, "太长"},
        {"parentid", "-1", "不一致"},
        {"parentid", "x", "不一致"},
        {"keyid", "chargeitemtypeid", "主键"},
        {"tbcode", "A'1", "单引号"},
        {"tbcode", std::string(51, 'c'), "太长"},
        {"condition", "tablecode='x' or 1=1) or (1=1", "无法识别"},
        {"condition", "name='a'", "不允许使用字段"},
        {"treeflag", "3", "不支持的分类操作"},
        {"tbname", "aa_house", "不是分类表"},
        {"tbname", "v_aa_houselist", "不是分类表"},
        {"tbname", "nosuch", "不存在"},
    };
    for (const auto& c : cases) {
        Body b = InsertBody("aa_housetype", "新", "", top);
        b[c.member] = c.value;
        TreeReply r = run(b);
        EXPECT_NE(r.msg.find(c.expected), std::string::npos) << c.member << "=" << c.value << " → " << r.msg;
    }
    // InsertBody writes 999 into both members, so they agree and the request gets as far as
    // looking for the parent.
    EXPECT_EQ(run(InsertBody("aa_housetype", "新", "", 999)).msg, "上级分类不存在或已被删除，请刷新后重试！");
    for (const char* missing : {"treeflag", "tbname", "fldcontent", "condition", "keyid", "parentid", "tbcode"}) {
        Body b = InsertBody("aa_housetype", "新", "", top);
        // Erasing the member makes the lookup in run return nullopt, and the message has to name
        // exactly the member that is gone.
        b.erase(missing);
        EXPECT_EQ(run(b).msg, std::string("请求内容不完整：缺少【") + missing + "】！");
    }
    // One comparison covers every refused request above; a single row written by any of them would
    // show here.
    EXPECT_EQ(dump(), before);
    // A name that looks like SQL is only a name.
    const int64_t odd = add("x''); delete from aa_house; --", top);
    ASSERT_NE(odd, 0);
    EXPECT_EQ(scalar("SELECT name FROM aa_housetype WHERE housetypeid = " + std::to_string(odd)),
              "x'); delete from aa_house; --");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_house"), "1");
}

// For each table and form the request is sent twice: first with the five other rights, which must
// be refused without a change, then with the needed one added, which must pass.
TEST_F(TreeWritesTest, EachFormNeedsItsRightForItsTree) {
    struct Case {
        std::string table, form, right, operation;
    } cases[] = {
        {"aa_chargeitemtype", "0", "0100603", "新增"}, {"aa_chargeitemtype", "1", "0100604", "修改"},
        {"aa_chargeitemtype", "2", "0100605", "删除"}, {"aa_housetype", "0", "0100903", "新增"},
        {"aa_housetype", "1", "0100904", "修改"},      {"aa_housetype", "2", "0100905", "删除"},
    };
    // Both trees get the same row with key 1 and code 'Y', which the update form below changes.
    for (const char* t : {"aa_housetype", "aa_chargeitemtype"})
        exec(std::string("INSERT INTO ") + t + "(" + (std::string(t).substr(3) + "id") +
             ", parentid, name, tablecode, levelcode) VALUES(1, -1, '原', 'Y', '0001')");
    // The order of the cases matters: for each table the delete comes last, because it removes row
    // 1, which the update needs.
    for (const auto& c : cases) {
        const std::string menu = c.table == "aa_housetype" ? "业主分类" : "收费分类";
        Body b = c.form == "0"   ? InsertBody(c.table, "新", "", -1)
                 : c.form == "1" ? UpdateBody(c.table, 1, "name='改',namecode='G',tablecode='Y'", "'qrv2020'")
                                 : DeleteAllBody(c.table);
        // Every right but the one needed, including the same operation of the other tree.
        OperatorInfo op;
        for (const auto& other : cases)
            if (other.right != c.right) op.rights.insert(other.right);
        // Taken anew for each case, since the allowed request of an earlier case has already
        // changed the table.
        const std::string before = dump(c.table);
        EXPECT_EQ(run(b, &op).msg, RefusalText(menu, c.operation)) << c.table << " " << c.form;
        EXPECT_EQ(dump(c.table), before);
        op.rights.insert(c.right);
        EXPECT_EQ(run(b, &op).msg, "") << c.table << " " << c.form;
    }
    EXPECT_EQ(RefusalText("收费分类", "新增"),
              "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收费分类中添加【新增】权限！");
}

// Covers which columns an update may set, how it finds duplicates and which members it requires.
TEST_F(TreeWritesTest, UpdatesChangeNameAndCodeOnly) {
    const int64_t x = add("甲", -1, "X1"), y = add("乙", -1, "Y1"), child = add("甲下", x);
    struct Case {
        std::string set, checkfld;
        std::string expected;  // "" = saved
    } cases[] = {
        {"name='甲改',namecode='JG',tablecode='X1'", "'qrv2020'", ""},
        {"tablecode='X1'", "'X1'", ""},                        // its own code is no duplicate
        {"tablecode='Y1'", "'Y1'", "编号【Y1】已存在，请重新输入！"},
        {"tablecode='Y1'", "'qrv2020'", "编号【Y1】已存在，请重新输入！"},
        {"tablecode='X2'", "'Y1'", "编号【Y1】已存在，请重新输入！"},
        {"tablecode='X''3'", "'X''3'", ""},
        {"parentid=-1", "'qrv2020'", "不能修改"},
        {"levelcode='0009'", "'qrv2020'", "不能修改"},
        {"housetypeid=7", "'qrv2020'", "不能修改"},
        {"name=name+1", "'qrv2020'", "常量"},
        {"name=''", "'qrv2020'", "名称不能为空"},
        {"tablecode=null", "'qrv2020'", "不能为空值"},
        {"name='a';delete from aa_housetype", "'qrv2020'", "无法识别"},
        {"name='a'", "tablecode='X1'", "无法识别"},
        {"name='a'", "5", "单引号"},
        {"name='a'", "", "数值为空"},
    };
    // The cases run in order on the same row, and what one saves stays for the next. The second
    // relies on the code still being X1, and the sixth leaves X'3 as the final code. The code in
    // checkfld is tested besides the one being set: setting X2 while checking 'Y1' is refused
    // because of Y1.
    for (const auto& c : cases) {
        const std::string before = dump();
        TreeReply r = run(UpdateBody("aa_housetype", x, c.set, c.checkfld));
        if (c.expected.empty()) {
            EXPECT_EQ(r.msg, "") << c.set;
        } else {
            EXPECT_NE(r.msg.find(c.expected), std::string::npos) << c.set << " " << c.checkfld << " → " << r.msg;
            EXPECT_EQ(dump(), before) << c.set;
        }
    }
    // Only the saved cases show in this result: name and namecode come from the first, the code
    // from the sixth, while parent and level code are as the insert made them.
    EXPECT_EQ(scalar("SELECT name || '/' || namecode || '/' || tablecode || '/' || parentid || '/' || levelcode "
                     "FROM aa_housetype WHERE housetypeid = " + std::to_string(x)),
              "甲改/JG/X'3/-1/0001");
    // The child still carries its parent's level code as prefix, so the subtree query keeps
    // finding it after the parent's code was changed.
    EXPECT_EQ(level(child), "00010001");
    EXPECT_EQ(code(y), "Y1");
    EXPECT_EQ(run(UpdateBody("aa_housetype", 999, "name='无'", "'qrv2020'")).msg,
              "要修改的记录不存在或已被删除，请刷新后重试！");
    struct Member {
        std::string member, value, expected;
    } members[] = {
        {"updateflag", "1", "updateflag"}, {"keyid", "chargeitemtypeid", "主键"},
        {"tbid", "x", "tbid"},             {"parentid", "", "parentid"},
    };
    for (const auto& m : members) {
        Body b = UpdateBody("aa_housetype", x, "name='无'", "'qrv2020'");
        b[m.member] = m.value;
        EXPECT_NE(run(b).msg.find(m.expected), std::string::npos) << m.member;
    }
    // treeflag and tbname are not in this list because the insert test already removes them.
    for (const char* missing : {"updateflag", "fldcontent", "checkfld", "keyid", "tbid", "parentid"}) {
        Body b = UpdateBody("aa_housetype", x, "name='无'", "'qrv2020'");
        b.erase(missing);
        EXPECT_EQ(run(b).msg, std::string("请求内容不完整：缺少【") + missing + "】！");
    }
    EXPECT_EQ(code(x), "X'3");
}

// Deleting a tree must also set the references to its nodes to NULL, and both steps have to
// succeed or fail together.
TEST_F(TreeWritesTest, DeleteAllClearsTheReferencesInTheSameTransaction) {
    exec("INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, tablecode, levelcode) VALUES"
         " (1, -1, '物业', '0001', '0001'), (2, 1, '住宅物业', '00010001', '00010001')");
    exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES (5, -1, '住宅', '0001', '0001')");
    // Item 11 points to the child node 2 and item 12 to none, so the clearing is tested on a node
    // below the top.
    exec("INSERT INTO aa_chargeitem(chargeitemid, name, chargeitemtypeid) VALUES (11, '物业费', 2), (12, '水费', NULL)");
    exec("INSERT INTO aa_house(houseid, name, housetypeid) VALUES (21, '业主', 5)");

    // A delete that fails half-way (after the items were cleared) leaves everything as it was.
    exec("CREATE TRIGGER t_keep BEFORE DELETE ON aa_chargeitemtype WHEN old.chargeitemtypeid = 2 "
         "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    TreeReply failed = run(DeleteAllBody("aa_chargeitemtype"));
    EXPECT_NE(failed.msg, "");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitemtype"), "2");
    // RAISE(ABORT) undoes only the statement it stops, so the earlier clearing of item 11 is taken
    // back only if the whole transaction is rolled back. A value of NULL here would mean that it
    // was not.
    EXPECT_EQ(scalar("SELECT chargeitemtypeid FROM aa_chargeitem WHERE chargeitemid = 11"), "2");
    // Without the trigger the very same request has to go through.
    exec("DROP TRIGGER t_keep");

    ASSERT_EQ(run(DeleteAllBody("aa_chargeitemtype")).msg, "");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitemtype"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitem WHERE chargeitemtypeid IS NOT NULL"), "0");
    // The items themselves stay; only their reference to the deleted tree is gone.
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_chargeitem"), "2");
    // The other tree and its owners are untouched.
    EXPECT_EQ(scalar("SELECT housetypeid FROM aa_house WHERE houseid = 21"), "5");
    ASSERT_EQ(run(DeleteAllBody("aa_housetype")).msg, "");
    EXPECT_EQ(scalar("SELECT housetypeid FROM aa_house WHERE houseid = 21"), "NULL");
    // A tree made again after a delete all starts at the first segment.
    EXPECT_EQ(level(add("新", -1)), "0001");
}

}  // namespace
