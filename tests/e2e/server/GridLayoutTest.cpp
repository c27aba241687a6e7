// "XT_ColCfg/" and "XT_ColCopy/": an operator's layout of one grid replaced, restored to the
// defaults and copied over other operators' layouts, each all or nothing.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Operator a, the only one given a right, saves and copies layouts through the real requests,
// while layout() reads the stored rows of any operator straight from the file as one text. Tests
// therefore compare whole layouts as strings, both those that must change and those that must
// stay. Rows of other operators and other grids are planted with exec() as bystanders. SetUp()
// creates the operators on a fresh server before a logs in, and every test relies on that order.
const char* kGrid = "业主目录主项";
// Eleven columns, so each row given to save() needs eleven values in this order, with an empty
// slot still counting as one. The rows sent carry the staff id and the grid name in front of
// these.
const char* kColumns =
    "m_colno,m_showflag,m_colcaption,m_colwidth,d_colcaption,s_truecolname,s_bycolname,d_colproperties,d_readonly,"
    "d_decimalplaces,d_coldisplayformat";

class GridLayoutTest : public FreshServerTest {
protected:
    // The base class must go first: it starts the server that addOperator() and LoggedIn() need.
    // Only a gets the code 0102603; b and c have no rights and serve as bystanders, copy targets
    // and a refused sender.
    void SetUp() override {
        FreshServerTest::SetUp();
        a = addOperator("lv-a", "pw-a", {"0102603"});
        b = addOperator("lv-b", "pw-b", {});
        c = addOperator("lv-c", "pw-c", {});
        client = LoggedIn(server->baseUrl(), a, "pw-a");
    }
    // "caption:width:decimals" of an operator's rows of a grid, by column order.
    std::string layout(int op, const std::string& grid = kGrid) {
        // Gives "" when the operator has no rows, because group_concat over nothing is null. A
        // null decimals value is spelled out, as in "门牌号:80:null"; without that, the null would
        // drop the whole row from the text.
        return scalar("SELECT ifnull(group_concat(x, '|'), '') FROM (SELECT m_colcaption || ':' || m_colwidth || ':' || "
                      "ifnull(d_decimalplaces, 'null') AS x FROM aa_stafflvcfg WHERE staffid = " +
                      std::to_string(op) + " AND gridname = '" + grid + "' ORDER BY m_colno)");
    }
    std::string save(QvClient& who, const std::vector<std::string>& rows, const std::string& grid = kGrid) {
        return who.post("XT_ColCfg", ColCfgBody(who, grid, kColumns, rows)).str("msg");
    }
    int a = 0, b = 0, c = 0;
    std::unique_ptr<QvClient> client;
};

}  // namespace

TEST_F(GridLayoutTest, SaveReplacesTheOperatorsRowsOfTheGridOnly) {
    // Three rows that differ in one respect each: another operator with this grid, this operator
    // with another grid, and this operator's old row of this grid. Only the last may be replaced.
    exec("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno, m_colcaption, m_colwidth) VALUES(" + std::to_string(b) +
         ", '" + kGrid + "', 1, '乙的列', 50), (" + std::to_string(a) + ", '员工目录主项', 1, '别的表格', 60), (" +
         std::to_string(a) + ", '" + kGrid + "', 1, '旧列', 70)");
    // An older client leaves a null number as an empty slot, a newer one writes null; texts quoted.
    ASSERT_EQ(save(*client, {"1,1,'门牌号',80,'门牌号','tablecode','',0,0,,''",
                             "2,0,'it''s',120,'业主姓名','name','',0,0,null,'0.00'",
                             "3,1,'押金',90,'押金余额','yjamt','',4,1,2,'0.00'"}),
              "");
    // The empty slot of row 1 and the written null of row 2 end up the same, and the doubled quote
    // is stored as one.
    EXPECT_EQ(layout(a), "门牌号:80:null|it's:120:null|押金:90:2");
    EXPECT_EQ(layout(a, "员工目录主项"), "别的表格:60:null");
    EXPECT_EQ(layout(b), "乙的列:50:null") << "another operator's layout of the same grid stays";
    // A save of fewer rows leaves only those; an empty save leaves none.
    ASSERT_EQ(save(*client, {"1,1,'门牌号',100,'门牌号','tablecode','',0,0,null,''"}), "");
    EXPECT_EQ(layout(a), "门牌号:100:null");
    // The restore of the defaults deletes the operator's own rows.
    ASSERT_EQ(client->remove("aa_stafflvcfg", " staffid=" + std::to_string(a) + " and gridname='" + kGrid + "'")
                  .str("msg"),
              "");
    EXPECT_EQ(layout(a), "");
    EXPECT_EQ(layout(b), "乙的列:50:null");
}

TEST_F(GridLayoutTest, BadRowsAndMissingRightsChangeNothing) {
    // Stores a valid layout first, so that a refused request that deleted the old rows before
    // failing would be noticed.
    ASSERT_EQ(save(*client, {"1,1,'门牌号',80,'门牌号','tablecode','',0,0,,''"}), "");
    const std::string before = layout(a);
    Json otherOwner = ColCfgBody(*client, kGrid, kColumns, {"1,1,'x',80,'x','tablecode','',0,0,,''"});
    // Overwrites the one row of a valid body, so the staff id inside the row is the only thing
    // that disagrees with the request.
    otherOwner["insertdata0"] = Json::array({std::to_string(b) + ",'" + kGrid + "',1,1,'x',80,'x','tablecode','',0,0,,''"});
    Json otherGrid = ColCfgBody(*client, kGrid, kColumns, {"1,1,'x',80,'x','tablecode','',0,0,,''"});
    otherGrid["insertdata0"] = Json::array({std::to_string(a) + ",'员工目录主项',1,1,'x',80,'x','tablecode','',0,0,,''"});
    Json missingRow = ColCfgBody(*client, kGrid, kColumns, {"1,1,'x',80,'x','tablecode','',0,0,,''"});
    // Two rows are announced but only insertdata0 is sent. Rows are counted from 0, so the message
    // has to name insertdata1.
    missingRow["rowcnt"] = "2";
    struct Case {
        const char* what;
        Json body;
        const char* expected;
    } cases[] = {
        {"a row of another operator", otherOwner, "当前操作员"},
        {"a row of another grid", otherGrid, "表格名称"},
        {"fewer rows than counted", missingRow, "insertdata1"},
        {"too few values", ColCfgBody(*client, kGrid, kColumns, {"1,1,'x',80"}), "个数不一致"},
        {"a word instead of a value", ColCfgBody(*client, kGrid, kColumns, {"1,1,x,80,'x','t','',0,0,,''"}), "无法识别"},
        {"an unknown column", ColCfgBody(*client, kGrid, "m_colno,nosuch", {"1,2"}), "不存在"},
        {"the key column", ColCfgBody(*client, kGrid, "stafflvcfgid", {"5"}), "不能写入"},
        {"a text for a number", ColCfgBody(*client, kGrid, "m_colno,m_colwidth", {"1,'wide'"}), "m_colwidth"},
    };
    for (const auto& k : cases) {
        const std::string msg = client->post("XT_ColCfg", k.body).str("msg");
        // Each case looks for a fragment that belongs to its own fault, so a refusal for some
        // other reason does not pass.
        EXPECT_NE(msg.find(k.expected), std::string::npos) << k.what << ": " << msg;
        EXPECT_EQ(layout(a), before) << k.what;
    }
    auto noRight = LoggedIn(server->baseUrl(), b, "pw-b");
    // The same row that a stored successfully above, so only the lack of the right can refuse it.
    const std::string refused = save(*noRight, {"1,1,'门牌号',80,'门牌号','tablecode','',0,0,,''"});
    EXPECT_NE(refused.find("表格列配置中添加【新增】权限"), std::string::npos) << refused;
    EXPECT_EQ(layout(b), "");
}

TEST_F(GridLayoutTest, CopyReplacesThePickedOperatorsLayoutsOfTheGrid) {
    ASSERT_EQ(save(*client, {"1,1,'门牌号',80,'门牌号','tablecode','',0,0,,''", "2,1,'姓名',90,'业主姓名','name','',0,0,,''"}),
              "");
    // b gets a layout of the copied grid, which must vanish, and one of another grid, which must
    // survive.
    exec("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno, m_colcaption, m_colwidth) VALUES(" + std::to_string(b) +
         ", '" + kGrid + "', 1, '乙的列', 50), (" + std::to_string(b) + ", '员工目录主项', 1, '乙别的表格', 55)");
    // The last argument is desktopLogin: this member of staff exists but may not log in.
    const int notOperator = addOperator("lv-x", "pw-x", {}, false, 0, false);
    // One target that may not log in refuses the whole copy.
    const std::string refused = client->post("XT_ColCopy", ColCopyBody(*client, kGrid, a, {c, notOperator})).str("msg");
    EXPECT_NE(refused.find("不是操作员"), std::string::npos) << refused;
    // c is a valid target and stands before the refused one in the list, so a copy made target by
    // target would have left rows here.
    EXPECT_EQ(layout(c), "");
    // Copying someone else's layout is not this operator's to do.
    EXPECT_NE(client->post("XT_ColCopy", ColCopyBody(*client, kGrid, b, {c})).str("msg"), "");

    ASSERT_EQ(client->post("XT_ColCopy", ColCopyBody(*client, kGrid, a, {b, c})).str("msg"), "");
    // b's own column 乙的列 is gone: the copy replaces the target's layout and does not merge with
    // it.
    EXPECT_EQ(layout(b), "门牌号:80:null|姓名:90:null");
    EXPECT_EQ(layout(c), "门牌号:80:null|姓名:90:null");
    EXPECT_EQ(layout(b, "员工目录主项"), "乙别的表格:55:null") << "other grids of the target stay";
    EXPECT_EQ(layout(a), "门牌号:80:null|姓名:90:null");
    // The copies are the targets' own rows: the source's next save leaves them as they are.
    ASSERT_EQ(save(*client, {"1,1,'新列',60,'门牌号','tablecode','',0,0,,''"}), "");
    EXPECT_EQ(layout(b), "门牌号:80:null|姓名:90:null");
}
