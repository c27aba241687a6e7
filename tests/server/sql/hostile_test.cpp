// Fragments that try to do more than their kind allows are refused before any SQL exists;
// texts that only look dangerous stay literals.
#include <gtest/gtest.h>

#include <string_view>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

// Runs fragments of SQL text through the translator or parser for their kind and checks both sides
// of the border between refused and accepted. A refused case must fail with a Status whose message
// carries the common prefix and a word naming the particular reason. Accepted conditions are put
// behind a WHERE and executed, so what they match shows how they were understood. The final test
// covers size: deep nesting is refused, while a long flat chain translates and runs.
enum class Kind { Condition, FieldList, Sort, Table, Columns, Values, Set, Select, Group };

struct HostileCase {
    Kind kind;
    // A view rather than a C string, because one case holds a NUL byte: its 16 characters would
    // otherwise end after the first 8, leaving the valid condition name='a'.
    std::string_view text;
    // Looked up as a substring, so the rest of the message may change freely.
    const char* messagePart;  // a word the refusal must contain
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase; without it failures would show the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.text; }

// Gives the differently typed entry points one signature. The translated output is dropped, as a
// refusal is judged by its Status alone.
Status Translate(Kind kind, const std::string& text) {
    ConditionOptions options;
    // With these tables permitted, the cases that read them in a subquery are refused for their
    // shape (a column instead of "select 1", or a subquery inside another), while aa_staff is
    // refused as a table.
    options.subqueryTables = {"v_ss_saledetail", "ss_saledetail"};
    switch (kind) {
    case Kind::Condition: { Condition c; return TranslateCondition(text, options, &c); }
    case Kind::FieldList: { FieldList f; return TranslateFieldList(text, &f); }
    case Kind::Sort: { Sort s; return TranslateSort(text, &s); }
    case Kind::Table: { TableRef t; return ParseTableRef(text, &t); }
    case Kind::Columns: { std::vector<std::string> c; return ParseColumnList(text, &c); }
    case Kind::Values: { std::vector<SqlValue> v; return ParseValueList(text, false, &v); }
    case Kind::Set: { SetList s; return ParseSetList(text, &s); }
    case Kind::Select: { SelectList s; return TranslateSelectList(text, &s); }
    case Kind::Group: { GroupList g; return TranslateGroupList(text, &g); }
    }
    // Reached only by a value without a case above; Ok then fails the refusal test, so a forgotten
    // kind does not pass unnoticed.
    return Status::Ok();
}

// Equal numbers of brackets are not enough: "1=0) or (1=1" has one of each, but its depth falls
// below zero at the first, which would let it close a bracket placed around it. A bare column such
// as "name" is refused although SQLite would take it as a truth value. Function names are those of
// the dialect, so qv_getdate() is unknown here even though translated SQL calls it. The same text
// can also depend on its kind: getdate() is usable in a condition but refused in a value list.
const HostileCase kCases[] = {
    {Kind::Condition, "1=1; drop table aa_house", "分号"},
    {Kind::Condition, "1=0) or (1=1", "括号"},
    {Kind::Condition, "houseid=1) or 1=1 or (houseid=2", "括号"},
    {Kind::Condition, "(1=1", "括号"},
    {Kind::Condition, "1=1 union select pwd from aa_staff", "union"},
    {Kind::Condition, "1=1 -- and useflag=0", "注释"},
    {Kind::Condition, "1=1 /* x */", "注释"},
    {Kind::Condition, "attach database 'x.db' as y", "attach"},
    {Kind::Condition, "1=1 pragma", "pragma"},
    {Kind::Condition, "xp_cmdshell('dir')=1", "未知的函数"},
    {Kind::Condition, "load_extension('x')=1", "未知的函数"},
    {Kind::Condition, "qv_getdate()=1", "未知的函数"},
    {Kind::Condition, "name in (select pwd from aa_staff)", "in"},
    {Kind::Condition, "(select pwd from aa_staff)='x'", "select"},
    {Kind::Condition, "exists (select 1 from aa_staff x where x.pwd like 'a%')", "aa_staff"},
    {Kind::Condition, "exists (select pwd from v_ss_saledetail x)", "select 1"},
    {Kind::Condition, "exists (select 1 from ss_saledetail x where not exists (select 1 from ss_saledetail y))",
     "子查询之中不能再有子查询"},
    {Kind::Condition, "name = \"x\"", "双引号"},
    {Kind::Condition, "main.aa_staff.pwd = 'x'", "两段"},
    {Kind::Condition, "name like 'a!%' escape '!'", "escape"},
    {Kind::Condition, "name collate nocase = 'x'", "collate"},
    {Kind::Condition, "case when 1=1 then 1 end = 1", "case"},
    {Kind::Condition, "cast(name as int) = 1", "未知的函数"},
    {Kind::Condition, "name", "条件"},
    {Kind::Condition, "1=1 and name", "条件"},
    {Kind::Condition, "(name)", "条件"},
    {Kind::Condition, "name = 'abc", "引号"},
    {Kind::Condition, "name = 'a' || 'b'", "|"},
    {Kind::Condition, "name = @p", "@"},
    {Kind::Condition, "houseid = 0x10", "数值"},
    {Kind::Condition, "datediff(hour,a,b)=1", "日期单位"},
    {Kind::Condition, "convert(int,a,23)=1", "nvarchar"},
    {Kind::Condition, "convert(nvarchar,a,999)='x'", "格式"},
    {Kind::Condition, "a = b = c", "无法识别"},
    {Kind::Condition, "houseid=1 or", "不完整"},
    {Kind::Condition, std::string_view("name='a'\0 or 1=1", 16), "字符"},
    {Kind::Values, "'a',abc", "单引号"},
    {Kind::Values, "'a',,1", "缺少"},
    {Kind::Values, "1+1", "逗号"},
    {Kind::Values, "getdate()", "单引号"},
    {Kind::Values, "'a');drop table aa_house;--", "分号"},
    {Kind::Values, "'a' 'b'", "逗号"},
    {Kind::Values, "(select pwd from aa_staff)", "无法识别"},
    {Kind::Set, "name=name||'x'", "|"},
    {Kind::Set, "name=pwd", "只允许"},
    {Kind::Set, "viewcnt=viewcnt+viewcnt", "数值"},
    {Kind::Set, "viewcnt=viewcnt*2", "只允许"},
    {Kind::Set, "a.name='x'", "别名"},
    {Kind::Set, "name='x' where 1=1", "逗号"},
    {Kind::Set, "name='x',name='y'", "重复"},
    {Kind::Set, "name=abc", "只允许"},
    {Kind::FieldList, "name; drop table aa_house", "分号"},
    {Kind::FieldList, "name from aa_staff", "from"},
    {Kind::FieldList, "count(*)", "无法识别"},
    {Kind::FieldList, "pwd as name", "as"},
    {Kind::FieldList, "a.*", "无法识别"},
    {Kind::FieldList, "", "为空"},
    {Kind::Sort, "name; drop table x", "分号"},
    {Kind::Sort, "(select 1)", "无法识别"},
    {Kind::Sort, "1", "无法识别"},
    {Kind::Sort, "name asc,", "缺少"},
    {Kind::Sort, "random()", "无法识别"},
    {Kind::Table, "aa_house; drop table x", "分号"},
    {Kind::Table, "aa_house a b", "无法识别"},
    {Kind::Table, "main.aa_house", "前缀"},
    {Kind::Table, "(select * from aa_staff)", "无法识别"},
    {Kind::Table, "aa_house union", "union"},
    {Kind::Columns, "name,name", "重复"},
    {Kind::Columns, "a.name", "别名"},
    {Kind::Columns, "name)values(1);--", "分号"},
    {Kind::Select, "(select pwd from aa_staff) as x", "select"},
    {Kind::Select, "b.by_skr as", "不完整"},
    {Kind::Group, "b.by_skr having count(*)>1", "having"},
};

class HostileFragmentTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFragmentTest, IsRefusedWithAReason) {
    const HostileCase& c = GetParam();
    const Status s = Translate(c.kind, std::string(c.text));
    // Stops the case here, since the message checks below make sense only for a refusal.
    ASSERT_FALSE(s.ok()) << c.text;
    // Ties the refusal to its intended reason; a fragment rejected for something else fails here.
    EXPECT_NE(s.message().find(c.messagePart), std::string::npos) << c.text << " → " << s.message();
    EXPECT_NE(s.message().find("无法识别："), std::string::npos) << s.message();
}

INSTANTIATE_TEST_SUITE_P(Refused, HostileFragmentTest, ::testing::ValuesIn(kCases));

// Texts full of SQL stay inside their literal: they run and match nothing.
TEST(HostileLiteralTest, InjectionInsideTextStaysText) {
    SqlTestDb db;
    // A doubled quote stands for one quote inside the literal, so the first condition compares
    // name with the text x' or 1=1 --. In the last one the square brackets are part of the text;
    // if they were stripped as identifier quoting, tablecode would be compared with A101.
    const char* conditions[] = {
        "name='x'' or 1=1 --'",
        "name=N'x'';drop table aa_house;--'",
        "name like '%'')) or ((1=1'",
        "tablecode='[A101]' or tablecode = ']'",
    };
    for (const char* text : conditions) {
        Condition c;
        ASSERT_TRUE(TranslateCondition(text, {}, &c).ok()) << text;
        // An OR that escaped from its literal would return house ids here instead of the empty
        // result.
        EXPECT_EQ(db.Query("SELECT houseid FROM aa_house a WHERE " + c.sql, SqlTestDb::ReadConfig()), "") << text;
    }
    // Shows that no DROP took effect, and that the empty results above came from a table with rows
    // in it.
    EXPECT_EQ(db.Query("SELECT count(*) FROM aa_house", SqlTestDb::ReadConfig()), "4");
}

}  // namespace
}  // namespace qv::sql::test

namespace qv::sql::test {
namespace {

// Deep nesting is refused before it can exhaust a stack; long flat chains still run.
TEST(HostileLiteralTest, NestingIsBoundedButLongChainsRun) {
    Condition c;
    // The brackets balance, so depth is the only thing left to refuse.
    const std::string deep = std::string(100, '(') + "1=1" + std::string(100, ')');
    const Status s = TranslateCondition(deep, {}, &c);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("嵌套"), std::string::npos) << s.message();
    // Prefix signs can nest just as brackets do; only the refusal is asserted here, not its
    // wording.
    EXPECT_FALSE(TranslateCondition(std::string(100, '-') + "1=1", {}, &c).ok());

    std::string chain = "houseid=0";
    // Every third term names house 2 and the others 99, so 167 of the 500 added terms can match
    // the same row, which must still come back once. At 501 comparisons the chain also stays below
    // SQLite's default expression depth limit of 1000, even when parsed as a left-leaning tree.
    for (int i = 0; i < 500; ++i) chain += " or houseid=" + std::to_string(i % 3 == 0 ? 2 : 99);
    ASSERT_TRUE(TranslateCondition(chain, {}, &c).ok());
    SqlTestDb db;
    EXPECT_EQ(db.Query("SELECT houseid FROM aa_house WHERE " + c.sql, SqlTestDb::ReadConfig()), "2");
}

}  // namespace
}  // namespace qv::sql::test
