// "AA_InputData/": a sheet row becomes an owner or a charge item, checked, looked up and
// converted by the server, stored whole or not at all; forged requests are refused.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Sends spreadsheet rows to the import method and checks both the message that comes back and what
// the database then holds. ImportBody turns caption and value pairs into the request, send posts
// it and returns the message, and the tests read the stored row with SQL. An empty message means
// the row was taken. The lookup rows that captions such as 所属小区 refer to are put in by SetUp, so
// the ids expected in the tests depend on it.
Json ImportBody(const QvClient& c, const std::string& inflag, const Pairs& row, int rowIndex = 2) {
    Json b;
    // The numbers in the request travel as text, and so do the cell values. One of the forged
    // requests below shows that a JSON number among the data is refused.
    b["loginflag"] = "0";
    b["accountid"] = std::to_string(c.account);
    b["opid"] = std::to_string(c.op);
    b["inflag"] = inflag;
    // Has to equal the length of both arrays below, or the server refuses the request.
    b["fldcnt"] = std::to_string(row.size());
    b["rowindex"] = std::to_string(rowIndex);
    // Two parallel arrays: the value at a position belongs to the caption at the same position, so
    // both are filled in one pass.
    Json fld = Json::array(), data = Json::array();
    for (const auto& [k, v] : row) {
        fld.push_back(k);
        data.push_back(v);
    }
    b["inputfld"] = fld;
    b["inputdata"] = data;
    return b;
}

class InputDataTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        // The ids 1 to 9 are used once across all these tables, so a name looked up in the wrong
        // table would give a number that does not fit. The rows with useflag 1, 旧区 and 停用状态, are
        // there to be refused as if they did not exist.
        exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0), (2, '西区', 0), (3, '旧区', 1)");
        exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES(4, -1, '住宅', '01', '01')");
        exec("INSERT INTO aa_housestatus(housestatusid, name, useflag) VALUES(5, '自住中', 0), (6, '停用状态', 1)");
        exec("INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, tablecode, levelcode) "
             "VALUES(7, -1, '物业类', '01', '01')");
        exec("INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES(8, '面积*单价', 0)");
        exec("INSERT INTO aa_step(stepid, name, useflag) VALUES(9, '水费阶梯', 0)");
    }
    // Returns just the message, so a caller that expects success compares it with an empty string.
    // The row index stays at its default of 2.
    std::string send(QvClient& c, const std::string& inflag, const Pairs& row) {
        return c.post("AA_InputData", ImportBody(c, inflag, row)).str("msg");
    }
};

// A row with all the owner captions these tests map, with dates in several spellings: 1990/1/1
// must be stored as 1990-01-01, 2020/7/1 as 2020-07-01, and 2020-06-01 08:00:00 loses its time.
const Pairs kFullOwner = {
    {"*门牌号", "A-101"}, {"*业主姓名", "张三丰"}, {"性别", "男"}, {"联系人", "张小"}, {"联系电话", "13800000000"},
    {"微信", "wx1"}, {"QQ", "10001"}, {"E_Mail", "a@b.cn"}, {"身份证号", "110101199001010011"},
    {"出生日期", "1990/1/1"}, {"类别", "住宅"}, {"所属小区", "东区"}, {"物业状态", "自住中"},
    {"交房日期", "2020-05-06"}, {"装修起始", "2020-06-01 08:00:00"}, {"装修结束", "2020/7/1"},
    {"入住日期", "2020-08-01"}, {"合同起始", "2021-01-01"}, {"合同结束", "2025-12-31"}, {"面积", "88.5"},
    {"单元", "2"}, {"楼层", "12"}, {"备注", "导入的"}};

}  // namespace

TEST_F(InputDataTest, AnOwnerRowBecomesAnOwnerWithItsNamesLookedUp) {
    ASSERT_EQ(send(*admin, "0", kFullOwner), "");
    // The columns are joined into one string so that a single comparison covers the row. One NULL
    // would make the whole string NULL, so this also proves that all of them were filled. The
    // names come back as ids: 住宅 as 4, 东区 as 1, 自住中 as 5. The name code ZSF, the useflag 0 and the
    // updateopid 1 were not in the sheet row.
    EXPECT_EQ(scalar("SELECT name || '|' || namecode || '|' || sex || '|' || linkman || '|' || phone || '|' || wxcode || "
                     "'|' || qq || '|' || e_mail || '|' || idcard || '|' || birthday || '|' || housetypeid || '|' || "
                     "departmentid || '|' || housestatusid || '|' || rcvdate || '|' || zxstartdate || '|' || zxenddate "
                     "|| '|' || enterdate || '|' || htstartdate || '|' || htenddate || '|' || marea || '|' || units || "
                     "'|' || floors || '|' || remark || '|' || useflag || '|' || updateopid FROM aa_house WHERE "
                     "tablecode = 'A-101'"),
              "张三丰|ZSF|男|张小|13800000000|wx1|10001|a@b.cn|110101199001010011|1990-01-01|4|1|5|2020-05-06|"
              "2020-06-01|2020-07-01|2020-08-01|2021-01-01|2025-12-31|88.5|2.0|12.0|导入的|0|1");
    // The start date is not in the sheet either: it must be today by local time. SQLite gives 1
    // when both conditions hold.
    EXPECT_EQ(scalar("SELECT startdate = date('now', 'localtime') AND updatetime IS NOT NULL FROM aa_house WHERE "
                     "tablecode = 'A-101'"),
              "1");
    // Unmapped optional fields keep their defaults; a mapped empty cell is the same as unmapped.
    ASSERT_EQ(send(*admin, "0", {{"*门牌号", "A-102"}, {"*业主姓名", "李四"}, {"面积", ""}}), "");
    // ifnull keeps the two empty columns from turning the whole string into NULL. The mapped but
    // empty 面积 ends as 0.0, while units and floors, which were not mapped, end as 1.0.
    EXPECT_EQ(scalar("SELECT marea || '|' || units || '|' || floors || '|' || ifnull(departmentid, 'null') || '|' || "
                     "ifnull(birthday, 'null') FROM aa_house WHERE tablecode = 'A-102'"),
              "0.0|1.0|1.0|null|null");
}

// X-1 is stored first so that the duplicate case further down has something to collide with. The
// numeric cases lie on different sides of a border: 1e999 does not fit a double and counts as no
// number, while 1e300 does fit and is refused as too large. 2023-02-29 has the shape of a date but
// 2023 is no leap year.
TEST_F(InputDataTest, EveryRefusalNamesTheFieldAndStoresNothing) {
    ASSERT_EQ(send(*admin, "0", {{"*门牌号", "X-1"}, {"*业主姓名", "先来"}}), "");
    struct Case {
        // Picks the kind of row: "0" for an owner, "1" for a charge item.
        const char* inflag;
        // The values are std::string, so a cell can hold a NUL byte. Such cells are built with an
        // explicit length, since a plain literal would end at the NUL. The bytes C2 85 are the
        // UTF-8 form of the control character U+0085, which a check of single bytes below 0x20
        // would miss.
        Pairs row;
        // A part the message must contain, not the whole of it. The length cases use 51 and 256
        // characters, one more than the limits of 50 and 255 that the messages name.
        const char* msg;
    } cases[] = {
        {"0", {{"*门牌号", ""}, {"*业主姓名", "甲"}}, "【*门牌号】不能为空！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "  "}}, "【*业主姓名】不能为空！"},
        {"0", {{"*门牌号", "B-1"}}, "【*业主姓名】不能为空！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"面积", "abc"}}, "【面积】不是数字：abc"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"楼层", "1e999"}}, "【楼层】不是数字：1e999"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"面积", "-5"}}, "【面积】不能是负数：-5"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"楼层", "2.5"}}, "【楼层】不是整数：2.5"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"楼层", "-1"}}, "【楼层】不能是负数：-1"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"楼层", "1e300"}}, "【楼层】太大：1e300"},
        {"0", {{"*门牌号", std::string("I5\0", 3)}, {"*业主姓名", "甲"}}, "【*门牌号】不能含有控制字符！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲\t乙"}}, "【*业主姓名】不能含有控制字符！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲\xC2\x85"}}, "【*业主姓名】不能含有控制字符！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"备注", std::string("a\0b", 3)}}, "【备注】不能含有控制字符！"},
        {"1", {{"*编号", "S\x01"}, {"*名称", "物业费"}}, "【*编号】不能含有控制字符！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"所属小区", "北区"}}, "【所属小区】不存在：北区"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"所属小区", "旧区"}}, "【所属小区】不存在：旧区"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"物业状态", "停用状态"}}, "【物业状态】不存在：停用状态"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"类别", "x' OR '1'='1"}}, "【类别】不存在：x' OR '1'='1"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"出生日期", "2023-02-29"}}, "【出生日期】不是日期：2023-02-29"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"交房日期", "明天"}}, "【交房日期】不是日期：明天"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"性别", "M"}}, "【性别】只能是男、女或未知：M"},
        // By its caption alone: the column's own name is no word of the user's.
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"联系人", std::string(51, 'x')}},
         "【联系人】内容太长（最多50个字符），请重新输入！"},
        {"0", {{"*门牌号", "B-1"}, {"*业主姓名", "甲"}, {"备注", std::string(256, 'x')}},
         "【备注】内容太长（最多255个字符），请重新输入！"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"备注", std::string(256, 'x')}},
         "【备注】内容太长（最多255个字符），请重新输入！"},
        {"0", {{"*门牌号", "X-1"}, {"*业主姓名", "后到"}}, "门牌号已存在：X-1"},
        {"1", {{"*编号", ""}, {"*名称", "物业费"}}, "【*编号】不能为空！"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"收费类型", "按月"}}, "【收费类型】不正确：按月"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"收费周期", "12"}}, "【收费周期】不正确：12"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"单价", "1,5"}}, "【单价】不是数字：1,5"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"阶梯方案", "电费阶梯"}}, "【阶梯方案】不存在：电费阶梯"},
        {"1", {{"*编号", "S1"}, {"*名称", "物业费"}, {"收费公式", "数量*单价"}}, "【收费公式】不存在：数量*单价"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // Counted anew for each case, because X-1 is already in the table and the numbers do not
        // start at zero. Both tables are watched whichever kind is sent.
        const int64_t houses = count("aa_house"), items = count("aa_chargeitem");
        const std::string msg = send(*admin, c.inflag, c.row);
        EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
        EXPECT_EQ(count("aa_house"), houses);
        EXPECT_EQ(count("aa_chargeitem"), items);
    }
    // The refused duplicate carried the name 后到; the first owner must not have been overwritten by
    // it.
    EXPECT_EQ(scalar("SELECT name FROM aa_house WHERE tablecode = 'X-1'"), "先来");
}

TEST_F(InputDataTest, AChargeItemRowTakesNamesOrNumbersAndItsDefaults) {
    // Names are turned into numbers here: 计量性收费, 月 and 按面积公摊 each become 1, and the type, formula
    // and step names become the ids 7, 8 and 9 from SetUp. The price of -2.5 is accepted, unlike a
    // negative 面积 in an owner row.
    ASSERT_EQ(send(*admin, "1", {{"*编号", "SF-1"}, {"*名称", "物业管理费"}, {"类别", "物业类"}, {"收费类型", "计量性收费"},
                                {"收费周期", "月"}, {"收费公式", "面积*单价"}, {"阶梯方案", "水费阶梯"},
                                {"公摊方式", "按面积公摊"}, {"公摊比例", "0.5"}, {"单价", "-2.5"}, {"电表倍率", "10"},
                                {"备注", "备"}}),
              "");
    EXPECT_EQ(scalar("SELECT name || '|' || namecode || '|' || chargeitemtypeid || '|' || chargeflag || '|' || cycleflag "
                     "|| '|' || calcformulaid || '|' || stepid || '|' || gtflag || '|' || gtrate || '|' || price || '|' "
                     "|| dfrate || '|' || remark || '|' || useflag FROM aa_chargeitem WHERE tablecode = 'SF-1'"),
              "物业管理费|WYGLF|7|1|1|8|9|1|0.5|-2.5|10.0|备|0");
    // The charge type and the cycle may also be given as their numbers. A cycle of 11 is taken
    // here, while 12 is among the refusals above.
    ASSERT_EQ(send(*admin, "1", {{"*编号", "SF-2"}, {"*名称", "押金"}, {"收费类型", "4"}, {"收费周期", "11"}}), "");
    // 4 and 11 are the values sent; the other four columns were not mapped and show their
    // defaults.
    EXPECT_EQ(scalar("SELECT chargeflag || '|' || cycleflag || '|' || gtflag || '|' || gtrate || '|' || price || '|' || "
                     "dfrate FROM aa_chargeitem WHERE tablecode = 'SF-2'"),
              "4|11|0|1.0|0.0|1.0");
    // The name differs, so it is the repeated 编号 alone that leads to the refusal.
    EXPECT_EQ(send(*admin, "1", {{"*编号", "SF-2"}, {"*名称", "又一个"}}), "编号已存在：SF-2");
}

TEST_F(InputDataTest, ForgedShapesAreRefused) {
    // A well-formed request with two fields. Each case below breaks one thing in a copy of it, so
    // the message can be tied to that change.
    Json base = ImportBody(*admin, "0", {{"*门牌号", "F-1"}, {"*业主姓名", "甲"}});
    struct Case {
        const char* what;
        // Edits the finished JSON, since ImportBody itself cannot produce a count that disagrees
        // or a missing array. With two fields in the base, a count of "3" is one too many, and
        // erase(1) leaves one value for two captions.
        std::function<void(Json&)> forge;
        const char* msg;
    } cases[] = {
        {"kind 2", [](Json& b) { b["inflag"] = "2"; }, "导入类别不正确"},
        {"kind missing", [](Json& b) { b.erase("inflag"); }, "导入类别不正确"},
        {"count too high", [](Json& b) { b["fldcnt"] = "3"; }, "字段数与数据数不一致"},
        {"count not a number", [](Json& b) { b["fldcnt"] = "two"; }, "字段数与数据数不一致"},
        {"data shorter", [](Json& b) { b["inputdata"].erase(1); }, "字段数与数据数不一致"},
        {"fields a string", [](Json& b) { b["inputfld"] = "*门牌号"; }, "缺少字段或数据"},
        {"data missing", [](Json& b) { b.erase("inputdata"); }, "缺少字段或数据"},
        {"number in data", [](Json& b) { b["inputdata"][1] = 5; }, "都必须是文本"},
        {"unknown caption", [](Json& b) { b["inputfld"][1] = "业主姓名"; }, "导入字段不正确：业主姓名"},
        {"charge caption for owner", [](Json& b) { b["inputfld"][1] = "*名称"; }, "导入字段不正确：*名称"},
        {"caption twice", [](Json& b) { b["inputfld"][1] = "*门牌号"; }, "导入字段重复：*门牌号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, or the damage would add up from one to the next.
        Json b = base;
        c.forge(b);
        // Posted directly, because send would build a new and correct body.
        const std::string msg = admin->post("AA_InputData", b).str("msg");
        EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
    }
    EXPECT_EQ(count("aa_house", "tablecode = 'F-1'"), 0);
}

TEST_F(InputDataTest, EachKindNeedsItsRightAndAnAreaOperatorStaysInHisArea) {
    // An operator with an empty list of rights, so even a correct owner row has to be refused.
    const int plain = addOperator("imp-0", "pw-0", {});
    auto none = LoggedIn(server->baseUrl(), plain, "pw-0");
    const std::string refused = send(*none, "0", {{"*门牌号", "R-1"}, {"*业主姓名", "甲"}});
    EXPECT_NE(refused.find("导入业主资料中添加【新增】权限"), std::string::npos) << refused;
    // This one right is enough for owner rows but not for charge items, as the two sends below
    // show.
    const int owners = addOperator("imp-1", "pw-1", {"0101203"});
    auto ownerOnly = LoggedIn(server->baseUrl(), owners, "pw-1");
    // Uses the same 门牌号 as the refused row above. Had that one been stored, this would fail as a
    // duplicate.
    EXPECT_EQ(send(*ownerOnly, "0", {{"*门牌号", "R-1"}, {"*业主姓名", "甲"}}), "");
    const std::string items = send(*ownerOnly, "1", {{"*编号", "R-1"}, {"*名称", "甲"}});
    EXPECT_NE(items.find("导入收费项目中添加【新增】权限"), std::string::npos) << items;
    EXPECT_EQ(count("aa_chargeitem"), 0);

    // The last argument is the id of 东区 from SetUp, the area this operator is bound to.
    const int east = addOperator("imp-2", "pw-2", {"0101203", "0102902"}, false, 1);
    auto limited = LoggedIn(server->baseUrl(), east, "pw-2");
    // No area is named, yet the row must end up in the operator's own. The administrator's row
    // without an area, A-102, kept a null there.
    EXPECT_EQ(send(*limited, "0", {{"*门牌号", "E-1"}, {"*业主姓名", "东"}}), "");
    EXPECT_EQ(send(*limited, "0", {{"*门牌号", "E-2"}, {"*业主姓名", "东"}, {"所属小区", "东区"}}), "");
    EXPECT_EQ(send(*limited, "0", {{"*门牌号", "E-3"}, {"*业主姓名", "西"}, {"所属小区", "西区"}}),
              "【所属小区】不是您的小区：西区");
    // E-1 and E-2 both carry department 1, and E-3 is absent because its refusal stored nothing.
    EXPECT_EQ(scalar("SELECT group_concat(tablecode || '=' || departmentid) FROM aa_house WHERE tablecode LIKE 'E-%'"),
              "E-1=1,E-2=1");
}
