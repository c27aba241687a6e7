// What the column editor and the staff picker send, built without a server.
#include <gtest/gtest.h>

#include "client/core/layouts/GridCfgRequests.h"
#include "tests/support/client/ListTestServer.h"
#include "client/core/staffpicker/StaffSelectLogic.h"

using namespace qv;
using namespace helpers;

namespace {

// Checks the JSON that the column editor and the staff picker send, mostly by calling the request
// builders directly and comparing members and texts. Keys returns the member names in stored
// order, so a test can fix the order as well as the content. The fixture sets the account and
// operator globals that the envelope reads. One test posts through a fake server to see how a
// reply becomes a message, and the last tests cover the picker's conditions and text order.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> k;
    for (auto it = j.begin(); it != j.end(); ++it) k.push_back(it.key());
    return k;
}

// The local default table's column set: key "recid", text and integer columns.
void LocalRows(MemTable& t) {
    // Empty cells stand for missing values. Row 1 has no decimals and no display format, row 2 no
    // caption and no width, so each row shows what a gap becomes for its field type.
    Fill(t, {{{"recid", FieldType::Int32},
              {"gridname", FieldType::WideString},
              {"m_colno", FieldType::Int32},
              {"m_showflag", FieldType::Int32},
              {"m_colcaption", FieldType::WideString},
              {"m_colwidth", FieldType::Int32},
              {"d_decimalplaces", FieldType::Int32},
              {"d_coldisplayformat", FieldType::AnsiString}},
             {{"1", "业主目录主项", "2", "1", "it's", "100", "", ""},
              {"2", "业主目录主项", "1", "0", "", "", "2", "0.00"}}});
}

class Builders : public ::testing::Test {
protected:
    void SetUp() override {
        // The envelope sends these as the strings "3" and "9". The 9 passed to the builders is a
        // separate argument, the staffid at the head of each row.
        gAccountId = 3;
        gOperatorId = 9;
    }
};

}  // namespace

TEST_F(Builders, ColumnConfigRowsAndMembers) {
    MemTable t;
    LocalRows(t);
    const Json b = BuildColCfgRequest(t, QStringLiteral("业主目录主项"), 9).json();
    // The expected order is not alphabetical, so this also shows that Json keeps members as they
    // were added. Each row gets its own insertdata member, numbered from 0, and rowcnt says how
    // many there are.
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"loginflag", "accountid", "opid", "gridname", "rowcnt", "fldname",
                                                 "insertdata0", "insertdata1"}));
    EXPECT_EQ(b["accountid"], "3");
    EXPECT_EQ(b["opid"], "9");
    EXPECT_EQ(b["rowcnt"], "2");
    EXPECT_EQ(b["fldname"],
              "staffid,gridname,m_colno,m_showflag,m_colcaption,m_colwidth,d_decimalplaces,d_coldisplayformat");
    // A quote in a caption is doubled; a null number is "null"; a null text ''; every text quoted.
    EXPECT_EQ(b["insertdata0"], Json::array({"9,'业主目录主项',2,1,'it''s',100,null,''"}));
    // Row 2 traced: recid is dropped, 9 goes in front, the empty caption becomes '' and the empty
    // width null, while decimals 2 stays plain and the format 0.00 is quoted.
    EXPECT_EQ(b["insertdata1"], Json::array({"9,'业主目录主项',1,0,'',null,2,'0.00'"}));
}

TEST_F(Builders, ServerRowsSkipTheirKeyAndOwner) {
    MemTable t;
    Fill(t, ServerLayout(9, "员工目录主项", {{1, true, "工号", 90, "员工编号", "tablecode"}}));
    const Json b = BuildColCfgRequest(t, QStringLiteral("员工目录主项"), 9).json();
    const std::string fields = b["fldname"];
    // With start position 0, rfind can match at the very beginning alone, so this is a prefix
    // test.
    EXPECT_EQ(fields.rfind("staffid,gridname,m_colno,m_showflag,m_colcaption,", 0), 0u) << fields;
    EXPECT_EQ(fields.find("stafflvcfgid"), std::string::npos);
    // Flags as 1/0, texts quoted, numbers plain.
    EXPECT_EQ(b["insertdata0"][0], "9,'员工目录主项',1,1,'工号',90,'员工编号','tablecode','',0,1,2,'',0,4,0,0,4,0,0,0");
}

TEST_F(Builders, AnEmptyTableSendsNoRows) {
    MemTable t;
    LocalRows(t);
    // Removes the rows but keeps the fields, which is why fldname below is still complete while
    // rowcnt is "0".
    t.emptyTable();
    const Json b = BuildColCfgRequest(t, QStringLiteral("业主目录主项"), 9).json();
    EXPECT_EQ(b["rowcnt"], "0");
    EXPECT_FALSE(b.contains("insertdata0"));
    EXPECT_EQ(b["fldname"],
              "staffid,gridname,m_colno,m_showflag,m_colcaption,m_colwidth,d_decimalplaces,d_coldisplayformat");
}

TEST_F(Builders, CopyAndRestore) {
    // The ids travel as one-element arrays of strings, in the order given: "12" in insertdata0,
    // then "5" in insertdata1.
    const Json b = BuildColCopyRequest(QStringLiteral("收费项目主项"), 9, {QStringLiteral("12"), QStringLiteral("5")}).json();
    EXPECT_EQ(Keys(b), (std::vector<std::string>{"loginflag", "accountid", "opid", "gridname", "souid", "rowcnt",
                                                 "insertdata0", "insertdata1"}));
    EXPECT_EQ(b["souid"], "9");
    EXPECT_EQ(b["rowcnt"], "2");
    EXPECT_EQ(b["insertdata0"], Json::array({"12"}));
    EXPECT_EQ(b["insertdata1"], Json::array({"5"}));
    EXPECT_EQ(RestoreCondition(9, QStringLiteral("收费项目主项")), QStringLiteral(" staffid=9 and gridname='收费项目主项'"));
    // The text itself decides: a failure message counts, while an empty text or some other text
    // such as "no" does not.
    EXPECT_TRUE(IsFailureResult(QStringLiteral("保存失败！")));
    EXPECT_FALSE(IsFailureResult(QString()));
    EXPECT_FALSE(IsFailureResult(QStringLiteral("no")));
}

TEST_F(Builders, PostsGiveTheServersMessageOrTheDefault) {
    FakeAppServer app;
    HttpClient http;
    MemTable t;
    LocalRows(t);
    // An empty msg means success and comes back as an empty string. A filled msg is returned as it
    // is, and a reply without msg, or without a result object, gives the default text of the call.
    app.reply("XT_ColCfg", R"({"result":[{"msg":""}]})");
    EXPECT_EQ(PostColumnConfig(http, t, QStringLiteral("业主目录主项")), QString());
    app.reply("XT_ColCfg", R"({"result":[{"msg":"字段【x】不存在！"}]})");
    EXPECT_EQ(PostColumnConfig(http, t, QStringLiteral("业主目录主项")), QStringLiteral("字段【x】不存在！"));
    app.reply("XT_ColCfg", R"({"result":[{}]})");
    EXPECT_EQ(PostColumnConfig(http, t, QStringLiteral("业主目录主项")), QStringLiteral("保存失败！"));
    app.reply("XT_ColCopy", R"({"result":[]})");
    EXPECT_EQ(PostColumnCopy(http, QStringLiteral("业主目录主项"), {QStringLiteral("4")}), QStringLiteral("复制失败！"));
    // Rows that never loaded are not sent: the save would only wipe the operator's layout.
    MemTable closed;
    // Forgets the calls recorded so far, so the check below sees nothing but the post of the
    // unloaded table.
    app.server.clear();
    EXPECT_EQ(PostColumnConfig(http, closed, QStringLiteral("业主目录主项")), QStringLiteral("保存失败！"));
    EXPECT_TRUE(app.calls("XT_ColCfg").empty());
}

// ---- the staff picker's conditions and order ----

TEST(StaffPickerLogic, Conditions) {
    // The quote is doubled in each of the five comparisons; a single one would end the SQL text
    // early.
    EXPECT_EQ(StaffKeywordCondition(QStringLiteral("O'Neil")),
              QStringLiteral(" (tablecode like '%O''Neil%' or name like '%O''Neil%' or namecode like '%O''Neil%' or "
                             "by_department like '%O''Neil%' or by_departmentcode like '%O''Neil%')"));
    // Mode 1 adds the login flags, mode 2 also leaves out the operator (9 here), and department 0
    // adds no filter. Mode 2 with department 4 therefore has all the parts, with useflag=0 at the
    // end.
    struct Case {
        int mode, department;
        const char* expected;
    } cases[] = {
        {0, 0, "1=1 and useflag=0"},
        {1, 0, "1=1 and (loginflag_p=1 or loginflag_m=1) and useflag=0"},
        {2, 0, "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>9 and useflag=0"},
        {2, 4, "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>9 and departmentid=4 and useflag=0"},
        {0, 4, "1=1 and departmentid=4 and useflag=0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaffListCondition(QStringLiteral("1=1"), c.mode, 9, c.department), QString::fromUtf8(c.expected))
            << c.mode << "/" << c.department;
}

TEST(StaffPickerLogic, CompareFoldsOnlyAsciiLetters) {
    EXPECT_EQ(CompareStaffText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    // By raw code 'a' (97) comes after 'B' (66), so this holds only if case is folded before
    // ordering.
    EXPECT_LT(CompareStaffText(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_LT(CompareStaffText(QStringLiteral("ab"), QStringLiteral("abc")), 0);
    // Chinese names by code unit, not by pinyin: 张 (U+5F20) before 李 (U+674E).
    EXPECT_LT(CompareStaffText(QStringLiteral("张三"), QStringLiteral("李四")), 0);
    // Letters outside A to Z are not folded.
    EXPECT_NE(CompareStaffText(QStringLiteral("É"), QStringLiteral("é")), 0);
    // Direction 0 sorts descending, 1 ascending.
    EXPECT_LT(StaffListCompare(QStringLiteral("001"), QStringLiteral("002"), 1), 0);
    EXPECT_GT(StaffListCompare(QStringLiteral("001"), QStringLiteral("002"), 0), 0);
    EXPECT_EQ(FlipSortDirection(1), 0);
    EXPECT_EQ(FlipSortDirection(0), 1);
    // Any value other than 1 turns into 1, so an unexpected direction such as 7 ends up ascending.
    EXPECT_EQ(FlipSortDirection(7), 1);
}
