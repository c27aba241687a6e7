// Every condition form the client sends, translated and run against the small account set:
// the rows each one selects show that the translation keeps the dialect's meaning.
#include <gtest/gtest.h>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

// One row of the inventory. The entries are positional aggregate initialisers, so reordering or
// inserting a member silently shifts the meaning of every row, all members being const char*. The
// pointers refer to string literals, which outlive the copies that gtest takes of each row.
struct ConditionCase {
    // Becomes the test's suffix once every character other than a letter or digit is turned into
    // "_". Two names that differ only in spaces or punctuation would therefore clash, and gtest
    // demands unique names.
    const char* name;
    // Table text in the client's form, with an optional alias. A condition that writes "a." needs
    // the alias here, while bare column names work beside it, as in "a.houseid=1 and
    // departmentid=1".
    const char* table;
    // Dialect text before translation. An empty one means no filter, so every row comes back.
    const char* condition;
    // Has to settle the order of the selected rows completely, because the keys are compared as
    // one ordered string. It is empty only where no row is expected.
    const char* sort;
    // Joined with "," and no spaces; "" means that no row matches. A refusal can't pass for an
    // empty result, since it reads "ERROR: …".
    const char* expectedKeys;  // first column of the rows, in order
};

// Reads "*" of table with the translated condition and sort; returns the keys or "ERROR: …".
std::string ReadKeys(SqlTestDb& db, const std::string& tableText, const std::string& conditionText,
                     const std::string& sortText, const ConditionOptions& options) {
    TableRef table;
    Condition condition;
    Sort sort;
    Status s = ParseTableRef(tableText, &table);
    // Each step runs only while the status is still good, so the message returned below belongs to
    // the first text refused: table, then condition, then sort.
    if (s) s = TranslateCondition(conditionText, options, &condition);
    if (s) s = TranslateSort(sortText, &sort);
    // A refused translation takes the same "ERROR: " form that Query gives a refused statement, so
    // either one shows up in the failed comparison as the actual value.
    if (!s) return "ERROR: " + s.message();
    // Rebuilt from the parsed parts, not from the raw text. The alias must be carried over because
    // the translated condition and sort may still refer to it: "v_ss_sale a" gives "SELECT * FROM
    // v_ss_sale a".
    std::string sql = "SELECT * FROM " + table.table + (table.alias.empty() ? "" : " " + table.alias);
    // The keyword is added only when there is something to follow it; a bare WHERE, or ORDER BY
    // below, would be a syntax error.
    if (!condition.empty()) sql += " WHERE " + condition.sql;
    if (!sort.sql.empty()) sql += " ORDER BY " + sort.sql;
    // Query's default column 0 supplies the key, so the first column of each table or view must be
    // its id. The hiding config matters because "*" on aa_staff includes pwd: it reads back as
    // NULL here, whereas ReadConfig would refuse the whole statement.
    return db.Query(sql, SqlTestDb::HidingConfig());
}

// Expected keys depend on the fixture's rows and its fixed clock; this week is 15 to 21 December
// 2024. Some rows pin precedence: in "and binds before or" house 2 has useflag 0, so only 1
// matches, while grouping the "or" first would select nothing. "not binds before and" would also
// return 4 if "not" covered the whole condition. The birthday reminder needs both arms because its
// window crosses the new year: 1990-01-05 moved to 2024 falls before 2024-12-20, but moved to 2025
// it lands inside.
const ConditionCase kCases[] = {
    // Owner directory query bar.
    {"owner fuzzy", "v_aa_houseList a",
     " (a.tablecode like '%张%' or  (a.name like '%张%' or a.namecode like '%张%') or a.linkman like '%张%' or "
     "a.phone like '%张%' or a.wxcode like '%张%' or a.idcard like '%张%' or a.remark like '%张%')",
     "houseid asc", "1"},
    {"owner fuzzy ignores Latin case", "v_aa_houseList a",
     " (a.tablecode like '%a1%' or  (a.name like '%a1%' or a.namecode like '%a1%') or a.linkman like '%a1%')",
     "houseid asc", "1,2"},
    {"owner by house number", "v_aa_houseList a", " a.tablecode like '%B2%'", "houseid asc", "3,4"},
    {"owner by owner data", "v_aa_houseList a",
     " (a.wxcode like '%wx%' or  (a.name like '%wx%' or a.namecode like '%wx%') or a.linkman like '%wx%' or "
     "a.phone like '%wx%' or a.idcard like '%wx%')",
     "houseid asc", "1,2"},
    {"owner by area", "v_aa_houseList a", " a.by_department like '%西%'", "houseid asc", "3,4"},
    {"owner by remark", "v_aa_houseList a", " a.remark like '%vip%' ", "houseid asc", "3"},
    {"show all", "v_aa_houseList a", " 1=1", "houseid asc", "1,2,3,4"},
    {"empty condition", "v_aa_houseList a", "", "houseid desc", "4,3,2,1"},
    {"status in use", "v_aa_houseList a", " 1=1 and a.useflag=0", "houseid asc", "1,2,3"},
    {"status disabled", "v_aa_houseList a", "1=1 and a.useflag=1", "houseid asc", "4"},
    {"category", "v_aa_houseList a", " 1=1 and a.levelcode like '0102%'", "houseid asc", "1,3"},
    {"area node and restriction", "v_aa_houseList a", " 1=1 and a.departmentid=2 and departmentid=2",
     "houseid asc", "3,4"},
    {"key", "v_aa_houseList a", "houseid=2", "houseid asc", "2"},
    {"doubled quote", "v_aa_houseList a", "name='O''Neil'", "houseid asc", "3"},
    {"and binds before or", "aa_house", "houseid=1 or houseid=2 and useflag=1", "houseid asc", "1"},
    {"not binds before and", "aa_house", "not houseid=1 and useflag=0", "houseid asc", "2,3"},
    {"arithmetic", "aa_house", "houseid=3-1 or houseid*2=8 or -houseid=-3", "houseid asc", "2,3,4"},
    {"not like, not between", "aa_house", "tablecode not like 'A%' and not houseid between 4 and 9",
     "houseid asc", "3"},
    // Staff.
    {"staff fuzzy", "v_aa_stafflist a",
     " ((a.name like '%收%' or a.namecode like '%收%') or a.tablecode like '%收%' or a.phone like '%收%' or "
     "a.adr like '%收%' or a.remark like '%收%') and a.useflag=0",
     "staffid asc", "2"},
    {"staff by address", "v_aa_stafflist a", " (a.adr like '%路%')", "staffid asc", "1,2"},
    {"staff picker", "v_aa_stafflist",
     "1=1 and (loginflag_p=1 or loginflag_m=1) and staffid<>1 and departmentid=1 and useflag=0", "tablecode asc",
     "2"},
    {"staff picker with !=", "v_aa_stafflist", " (loginflag_p=1 or loginflag_m=1)  and staffid!=2",
     "tablecode asc", "1"},
    {"two-column picker", "v_aa_stafflist a", " 1=1 and a.useflag=0 and zg_flag=1", "staffid asc", "2"},
    {"import look-up", "aa_staff a", "a.useflag=0 and (loginflag_p=1 or loginflag_m=1) and name='收款员'",
     "name asc", "2"},
    // Receipt query and the date tree.
    {"receipt fuzzy", "v_ss_sale a",
     " (a.billcode like '%003%' or a.billdate like '%003%' or a.by_houseno like '%003%' or "
     "a.by_housename like '%003%' or a.m_remark like '%003%')",
     "saleid asc", "3"},
    {"like on a date", "v_ss_sale a", " a.billdate like '%2024-12%'", "saleid asc", "1,2,3,6"},
    {"by operator", "v_ss_sale a", " a.by_op like '%收款%'", "saleid desc", "6,5,2"},
    {"today", "v_ss_sale a", "datediff(day,billdate,getdate())=0", "saleid asc", "1"},
    {"yesterday", "v_ss_sale a", "datediff(day,billdate,getdate())=1", "saleid asc", "2"},
    {"this week (from Sunday)", "v_ss_sale a", "datediff(week,billdate,getdate())=0", "saleid asc", "1,2,6"},
    {"last week", "v_ss_sale a", "datediff(week,billdate,getdate())=1", "saleid asc", "3"},
    {"this month", "v_ss_sale a", "datediff(month,billdate,getdate())=0", "saleid asc", "1,2,3,6"},
    {"last month", "v_ss_sale a", "datediff(month,billdate,getdate())=1", "saleid asc", "4"},
    {"this year", "v_ss_sale a", "datediff(year,billdate,getdate())=0", "saleid asc", "1,2,3,4,6"},
    {"last year", "v_ss_sale a", "datediff(year,billdate,getdate())=1", "saleid asc", "5"},
    {"state node", "v_ss_sale a", "billstate=2", "saleid asc", "4"},
    {"line code", "v_ss_sale a",
     " exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno like '%01%')",
     "saleid asc", "1,3"},
    {"line name", "v_ss_sale a",
     " exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemname like '%水%')",
     "saleid asc", "1,2"},
    {"line note", "v_ss_sale a",
     " exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%说明%')", "saleid asc",
     "2"},
    {"keyword, tree and area", "v_ss_sale a",
     " a.billcode like '%SK%' and datediff(week,billdate,getdate())=0 and departmentid=1", "saleid desc",
     "6,2,1"},
    {"owner history", "v_ss_sale a", " a.houseid=1 and departmentid=1", "saleid desc", "6,1"},
    // System log.
    {"log today", "xt_log a", "datediff(day,opdate,getdate())=0", "logid desc", "1"},
    {"log this week", "xt_log a", "datediff(week,opdate,getdate())=0", "logid desc", "2,1"},
    {"log last week", "xt_log a", "datediff(week,opdate,getdate())=1", "logid desc", "3"},
    {"log time text", "xt_log a", "opdate like '%14:03%'", "logid desc", "1"},
    {"operation log", "xt_log", "billid=1 and logflag=1", "logid asc", "1,2"},
    // Reminders.
    {"charge reminder", "v_xt_warnlist a",
     "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and a.enddate is not null "
     "and (datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 and 15 or "
     "datediff(d,convert(nvarchar,getdate(),23),a.enddate)<0)",
     "a.by_chargeitemno asc, housechargeitemid asc", "1,3"},
    {"contract reminder", "v_aa_houselist a",
     "a.useflag=0 and a.htenddate is not null and ((datediff(d,convert(nvarchar,getdate(),23),a.htenddate) "
     "between 0 and 30) or datediff(d,convert(nvarchar,getdate(),23),a.htenddate)<0)",
     "a.htenddate asc", "3,1"},
    {"birthday reminder", "v_aa_houselist a",
     "a.useflag=0 and a.birthday is not null and ((dateadd(year,datediff(year,a.birthday,'2024-12-20'),birthday) "
     "between '2024-12-20' and '2025-01-19') or (dateadd(year,datediff(year,a.birthday,'2025-01-19'),a.birthday) "
     "between '2024-12-20' and '2025-01-19'))",
     "a.by_birthday asc", "1,3"},
    {"owners not charged", "v_aa_houselist a",
     " a.useflag=0 and (a.newchargedate<='2021-06-01' or a.newchargedate is null)", "a.tablecode asc", "1,3"},
    {"owners charged", "v_aa_houselist a", " a.useflag=0 and (a.newchargedate>'2021-06-01')", "a.tablecode asc",
     "2"},
    // Home page notices, notebook, attachments, layouts, duplicate tests.
    {"notices running today", "oa_callboard",
     "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
     "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)",
     "callboardid desc", "2,1"},
    {"notebook visibility", "oa_note", "(opid=1 or flag=0)", "noteid asc", "1,2"},
    {"attachments of a record", "aa_picfile a", "referbilltype=0 and refermasterid=1 and referdetailid=0 and bm=0",
     "picfileid asc", "5"},
    {"attachment none", "aa_picfile a", "picfileid<0", "picfileid asc", ""},
    {"attachment list", "aa_picfile a", " picfileid=5 or picfileid=7 or picfileid=9", "picfileid asc", "5,7,9"},
    {"layout rows", "aa_stafflvcfg", " staffid=1 and gridname='业主目录主项'", "m_colno asc", "2,1"},
    {"layout shown rows", "aa_stafflvcfg", "staffid=1 and gridname='业主目录主项' and m_showflag=1",
     "m_showflag desc,m_colno asc", "1"},
    {"empty code test", "aa_house", "tablecode=''", "", ""},
    {"statistics opening filter", "v_ss_sale b",
     " b.billdate>='2024-12-01' and b.billdate<='2024-12-20' and b.billstate=1", "b.saleid asc", "1,3,6"},
    {"statistics audit dates", "v_ss_sale b",
     "1=1 and convert(nvarchar,b.empdate,23)>='2024-12-14' and convert(nvarchar,b.empdate,23)<='2024-12-20'",
     "b.saleid asc", "1,3,6"},
    {"statistics total line criterion", "v_ss_sale b",
     "1=1 and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.d_remark like '%一%')",
     "b.saleid asc", "1"},
};

// Holds no state of its own; it only ties the parameter type to the suite so that GetParam works.
class ConditionFormTest : public ::testing::TestWithParam<ConditionCase> {};

// Runs once per row of kCases as a separate test, so one failing form doesn't hide the others.
TEST_P(ConditionFormTest, SelectsTheRowsTheDialectWould) {
    // A new in-memory database for each case, so no case depends on the order in which they run.
    SqlTestDb db;
    ConditionOptions options;
    // Both names are needed: "line note" reads ss_saledetail in its exists, the other line
    // conditions v_ss_saledetail. isDate stays unset, so the datediff conditions are exercised in
    // their function form, not as column ranges.
    options.subqueryTables = {"v_ss_saledetail", "ss_saledetail"};
    const ConditionCase& c = GetParam();
    // Compares contents, as the left side is a std::string. The original condition is printed on
    // failure because the test name alone doesn't show it.
    EXPECT_EQ(ReadKeys(db, c.table, c.condition, c.sort, options), c.expectedKeys) << c.condition;
}

// ValuesIn copies the rows, and the prefix leads each full name, as in
// "Inventory/ConditionFormTest.SelectsTheRowsTheDialectWould/show_all", which is what a test
// filter has to match.
INSTANTIATE_TEST_SUITE_P(Inventory, ConditionFormTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n;
                             // Replaces character for character: "not like, not between" becomes
                             // "not_like__not_between". The cast in the loop is required because
                             // isalnum is undefined for negative values, which a plain char may
                             // hold.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
}  // namespace qv::sql::test
