// "RE_Report/" against the real server: the statistics filter's conditions (the opening one, each
// clause, the sub-query clauses of the totals, the area restriction) and every grouping with and
// without the month, compared with the same SQL run directly on the account set's file.
#include <gtest/gtest.h>

#include "common/money/Amounts.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

// A condition as the client sends it and the same in SQLite.
struct Filter {
    // Posted as the report's condition unchanged, in the client's SQL dialect: dates are cut with
    // convert(nvarchar,...,23) and some texts open with a blank or with "1=1 and".
    const char* client;
    // Spliced after WHERE in directDetail or directTotal, so it has to use their aliases: b for
    // the receipt view and a for the line view, which only the detail query joins.
    const char* sqlite;
};

// Expected rows come from the same seeded data, so a pair stays valid when receipts are added. The
// first one, for example, selects three lines: two of 06-05 and one of 06-15. The receipt of 06-20
// lies inside the dates but is still in state 0. The last pair sends departmentid without an
// alias, which has to mean the receipt's area.
const Filter kDetailFilters[] = {
    {" b.billdate>='2021-06-01' and b.billdate<='2021-06-26' and b.billstate=1",
     "b.billdate>='2021-06-01' and b.billdate<='2021-06-26' and b.billstate=1"},
    {"1=1", "1=1"},
    {"1=1 and convert(nvarchar,b.billdate,23)>='2021-06-01' and convert(nvarchar,b.billdate,23)<='2021-06-30'",
     "substr(b.billdate,1,10)>='2021-06-01' and substr(b.billdate,1,10)<='2021-06-30'"},
    {"1=1 and convert(nvarchar,b.empdate,23)>='2000-01-01' and convert(nvarchar,b.empdate,23)<='2999-12-31'",
     "substr(b.empdate,1,10)>='2000-01-01' and substr(b.empdate,1,10)<='2999-12-31'"},
    {"1=1 and convert(nvarchar,b.zfdate,23)>='2000-01-01' and convert(nvarchar,b.zfdate,23)<='2999-12-31'",
     "substr(b.zfdate,1,10)>='2000-01-01' and substr(b.zfdate,1,10)<='2999-12-31'"},
    {"1=1 and b.billcode like '%-0001%'", "b.billcode like '%-0001%'"},
    {"1=1 and b.by_op='系统管理员'", "b.by_op='系统管理员'"},
    {"1=1 and b.by_houseno='A101'", "b.by_houseno='A101'"},
    {"1=1 and b.billstate=0", "b.billstate=0"},
    {"1=1 and b.billstate=2", "b.billstate=2"},
    {"1=1 and b.linkman like '%O''Neil%'", "b.linkman like '%O''Neil%'"},
    {"1=1 and b.phone like '%138%'", "b.phone like '%138%'"},
    {"1=1 and b.by_housename like '%张%'", "b.by_housename like '%张%'"},
    {"1=1 and b.by_skr='收款丙'", "b.by_skr='收款丙'"},
    {"1=1 and b.by_department='东区'", "b.by_department='东区'"},
    {"1=1 and b.by_chargetype='现金'", "b.by_chargetype='现金'"},
    {"1=1 and b.m_remark like '%六月%'", "b.m_remark like '%六月%'"},
    {"1=1 and a.by_chargeitemno like '%002%'", "a.by_chargeitemno like '%002%'"},
    {"1=1 and a.by_chargeitemname like '%物业%'", "a.by_chargeitemname like '%物业%'"},
    {"1=1 and a.d_remark like '%水表%'", "a.d_remark like '%水表%'"},
    {"1=1 and b.billstate=1 and departmentid=2", "b.billstate=1 and b.departmentid=2"},
};

// Totals read receipts without joining their lines, so conditions on a line go through exists. A
// receipt then counts once and with its whole sums: the '%水表%' clause takes the receipt of 06-05
// with 142, not with the 42 of the line that matches.
const Filter kTotalFilters[] = {
    {" b.billdate>='2021-06-01' and b.billdate<='2021-07-31' and b.billstate=1",
     "b.billdate>='2021-06-01' and b.billdate<='2021-07-31' and b.billstate=1"},
    {"1=1", "1=1"},
    {"1=1 and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemno like '%002%')",
     "exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemno like '%002%')"},
    {"1=1 and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemname like '%物业%')",
     "exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.by_chargeitemname like '%物业%')"},
    {"1=1 and exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.d_remark like '%水表%')",
     "exists (select 1 from v_ss_saledetail x where b.saleid=x.saleid and x.d_remark like '%水表%')"},
    {"1=1 and b.by_skr='收款丙' and departmentid=1", "b.by_skr='收款丙' and b.departmentid=1"},
};

// One grouping expression in both dialects; the texts differ only where the month is cut out of
// the date.
struct Grouping {
    const char* client;
    const char* sqlite;
};
// The last entry groups by the month itself. Combined with the month option it puts the same text,
// such as 2021-06, in both by_date and by_name.
const Grouping kGroupings[] = {
    {"b.by_houseno", "b.by_houseno"},     {"b.by_zg", "b.by_zg"},
    {"b.by_kj", "b.by_kj"},               {"b.by_skr", "b.by_skr"},
    {"b.by_ywy", "b.by_ywy"},             {"b.by_department", "b.by_department"},
    {"b.by_chargetype", "b.by_chargetype"}, {"convert(nvarchar(7),b.billdate,120)", "substr(b.billdate,1,7)"},
};
// Goes into the select list and the group list alike. directTotal writes the same month as
// substr(b.billdate,1,7).
constexpr const char* kMonthClient = "convert(nvarchar(7),b.billdate,120)";
// The order counts: TotalRows and directTotal both append the sums in this order, and the column
// test expects it in the reply after by_name and billcnt.
const char* kSums[] = {"xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt", "yh_amt", "ys_amt", "ss_amt"};

// Each comparison turns the server's reply and a direct query into one text of the same form and
// compares the two, so values, row order and row count are checked together. The receipts are
// seeded once and shared by the tests, which therefore must leave them as they are.
class ReceiptReportTest : public E2eTest {
protected:
    // Hides the base's static function of the same name, so the base has to be called here
    // explicitly.
    static void SetUpTestSuite() {
        E2eTest::SetUpTestSuite();
        // The flag outlives a suite run within the process; clearing it makes a repeated run seed
        // its receipts again.
        seeded = false;
    }
    void SetUp() override {
        E2eTest::SetUp();
        // Only the first test of a run seeds. A second seeding would insert the same fixed ids
        // again.
        if (!seeded) {
            seed();
            seeded = true;
        }
    }
    // Seven receipts over May to July, two areas, several staff, payment methods and states.
    void seed() {
        // These rows go in first, since the receipts below refer to their houses, staff, areas and
        // charge items by id.
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
        struct R {
            const char* date;
            int house;
            // Extra header columns, with a comma after each name. The list runs parallel to
            // values: "skrid,departmentid," goes with "4,1,". Both are empty for the receipt of
            // 05-31, which covers rows without staff or area.
            const char* cols;
            const char* values;
            std::vector<std::pair<std::string, std::string>> lines;
            // Has to equal the sum of the lines, such as 100 + 42 = 142, because the server
            // refuses a receipt whose totals don't match them.
            double total;
            // 0 open, 1 audited, 2 voided.
            int state;
        } receipts[] = {
            {"2021-06-05", 1, "zgid,skrid,departmentid,chargetypeid,linkman,phone,m_remark,", "2,4,1,1,'王五','13800','六月',",
             {Line(1, 100, "2021-06-01", "2021-06-30", 0, 0, "物业"), Line(2, 42, "2021-06-01", "2021-06-30", 0, 0, "水表A")}, 142, 1},
            {"2021-06-15", 2, "zgid,kjid,skrid,ywyid,departmentid,chargetypeid,linkman,m_remark,",
             "2,3,4,5,2,2,'O''Neil','补交',", {Line(1, 60)}, 60, 1},
            {"2021-06-20", 1, "skrid,departmentid,", "4,1,", {Line(2, 35, "2021-06-01", "2021-06-30", 0, 0, "水表B")}, 35, 0},
            {"2021-07-02", 2, "zgid,departmentid,chargetypeid,", "2,2,1,", {Line(1, 60), Line(2, 7)}, 67, 2},
            {"2021-07-10", 1, "skrid,departmentid,chargetypeid,", "1,1,2,", {Line(1, 100)}, 100, 1},
            {"2021-05-31", 1, "", "", {Line(1, 100.5)}, 100.5, 1},
            {"2021-07-11", 2, "skrid,departmentid,", "4,2,", {Line(2, 12.25)}, 12.25, 1},
        };
        for (const auto& r : receipts) {
            // Saved through the server like a client's receipt, so numbers and logs come from the
            // real path; the state is changed afterwards by separate requests.
            Reply s = admin->post("AA_EditBill", ReceiptSaveBody(NewReceipt(1, r.house, r.lines, r.total, "", r.cols,
                                                                                 r.values, r.date)));
            ASSERT_EQ(s.str("msg"), "") << s.raw;
            const int64_t id = std::stoll(s.str("tbid"));
            // A new receipt is open, so state 1 takes one audit (0) and state 2 an audit followed
            // by a void (0, 2). The voided receipt of 07-02 thereby carries an audit date as well
            // as a void date. State 0 needs no request.
            for (int op : r.state == 1 ? std::vector<int>{0} : r.state == 2 ? std::vector<int>{0, 2} : std::vector<int>{})
                ASSERT_EQ(admin->post("AA_YesNoDelBill", BillStateBody(1, op, id)).str("msg"), "");
        }
    }

    static bool seeded;

    // Flag 0 asks for detail rows and 1 for totals. The operator id in the body is that of the
    // client that posts. Failures are only recorded, so the caller's comparison still runs and
    // shows what was loaded.
    void report(MemTable& t, QvClient& c, int flag, const std::string& cond, const std::string& select = "",
                const std::string& group = "", const std::string& sort = "") {
        Reply r = c.post("RE_Report", ReportBody(c.op, flag, cond, select, group, sort));
        EXPECT_TRUE(r.ok()) << r.raw;
        EXPECT_TRUE(LoadDataset(r, t)) << r.raw;
    }
    // The detail rows as "saledetailid:billcode:amt:by_houseno" in reply order.
    static std::string DetailRows(MemTable& t) {
        // Must build the same text as directDetail, down to the separators and the two decimals of
        // the amount.
        std::string out;
        for (t.first(); !t.eof(); t.next())
            out += t.field("saledetailid").asString() + ":" + t.field("billcode").asString() + ":" +
                   FormatFixed(t.field("amt").asFloat(), 2) + ":" + t.field("by_houseno").asString() + ";";
        return out;
    }
    // The text of DetailRows made by SQLite itself. The inner query sorts and the outer one joins
    // the rows, so the order is compared too: receipt number, charge item number, line id, which
    // is what the server has to use when no sort is sent.
    std::string directDetail(const std::string& where) {
        // The outer ifnull turns "no rows" into an empty text, as DetailRows gives for an empty
        // table. The inner one keeps a line without a house number: joined with ||, a NULL would
        // make the whole row NULL and group_concat would skip it.
        return scalar("SELECT ifnull(group_concat(r, ''), '') FROM (SELECT a.saledetailid || ':' || b.billcode || ':' || "
                      "printf('%.2f', a.amt) || ':' || ifnull(b.by_houseno, '') || ';' AS r FROM v_ss_saledetail a JOIN "
                      "v_ss_sale b ON a.saleid = b.saleid WHERE " + where +
                      " ORDER BY b.billcode, a.by_chargeitemno, a.saledetailid)");
    }
    static std::string TotalRows(MemTable& t, bool byMonth) {
        // Same form as directTotal: the month if asked for, the group's name, the number of
        // receipts, then the eight sums.
        std::string out;
        for (t.first(); !t.eof(); t.next()) {
            out += (byMonth ? t.field("by_date").asString() + "|" : "") + t.field("by_name").asString() + "|" +
                   t.field("billcnt").asString();
            for (const char* s : kSums) out += "|" + FormatFixed(t.field(s).asFloat(), 2);
            out += ";";
        }
        return out;
    }
    // Expected totals. With b.by_skr='收款丙' and b.departmentid=1 the receipts of 06-05 and 06-20
    // remain, so grouping by b.by_skr gives one row starting "收款丙|2|177.00" (142 + 35), and by
    // month the same row with "2021-06|" in front.
    std::string directTotal(const std::string& where, const std::string& expr, bool byMonth) {
        std::string row = byMonth ? "substr(b.billdate,1,7) || '|' || " : "";
        // A group without a name still needs a row; without ifnull its text would be NULL and drop
        // out.
        row += "ifnull(" + expr + ", '') || '|' || count(*)";
        for (const char* s : kSums) row += std::string(" || '|' || printf('%.2f', sum(b.") + s + "))";
        const std::string group = (byMonth ? "substr(b.billdate,1,7), " : "") + expr;
        // Newest month first, then the name ascending: the order the test sends as "by_date
        // desc,by_name asc".
        const std::string order = (byMonth ? "substr(b.billdate,1,7) DESC, " : "") + expr + " ASC";
        return scalar("SELECT ifnull(group_concat(r, ''), '') FROM (SELECT " + row + " || ';' AS r FROM v_ss_sale b WHERE " +
                      where + " GROUP BY " + group + " ORDER BY " + order + ")");
    }
};

bool ReceiptReportTest::seeded = false;

}  // namespace

TEST_F(ReceiptReportTest, DetailRowsAreTheLinesTheConditionSelects) {
    for (const auto& f : kDetailFilters) {
        SCOPED_TRACE(f.client);
        MemTable t;
        // No sort is sent, so this also checks the server's default order against directDetail.
        report(t, *admin, 0, f.client);
        EXPECT_EQ(DetailRows(t), directDetail(f.sqlite));
    }
    // The lines' columns under their names and the header's where the line has none; no balances.
    MemTable t;
    report(t, *admin, 0, "1=1");
    std::set<std::string> names;
    // Both joined views have a saleid column, for one; insert reports false on a name seen before,
    // so a column passed through from both sides is caught.
    for (const auto& n : ColumnNames(t)) EXPECT_TRUE(names.insert(n).second) << "twice: " << n;
    for (const char* n : {"saledetailid", "amt", "qty", "f1", "by_chargeitemno", "billcode", "billdate", "billstate",
                          "by_houseno", "by_zg", "by_op", "empdate", "zfdate", "printqty", "m_remark", "by_department"})
        EXPECT_TRUE(names.count(n)) << n;
    for (const char* n : {"by_t_qkamt", "by_t_yjamt", "by_t_ysamt", "by_yjamt"}) EXPECT_FALSE(names.count(n)) << n;
    // Two empty texts would compare equal above; this makes sure the seed left lines to compare.
    EXPECT_GT(directDetail("1=1").size(), 0u);
}

TEST_F(ReceiptReportTest, TotalsOfEveryGroupingWithAndWithoutTheMonth) {
    // Six conditions, eight groupings, with and without the month: 96 reports.
    for (const auto& f : kTotalFilters)
        for (const auto& g : kGroupings)
            for (bool byMonth : {false, true}) {
                SCOPED_TRACE(std::string(f.client) + " / " + g.client + (byMonth ? " by month" : ""));
                // The month gets the alias by_date. The grouping column is sent without one and
                // has to come back as by_name.
                const std::string select = byMonth ? std::string(kMonthClient) + " as by_date," + g.client : g.client;
                // The same expressions as in the select list, but without the alias.
                const std::string group = byMonth ? std::string(kMonthClient) + "," + g.client : g.client;
                MemTable t;
                report(t, *admin, 1, f.client, select, group, byMonth ? "by_date desc,by_name asc" : "by_name asc");
                EXPECT_EQ(TotalRows(t, byMonth), directTotal(f.sqlite, g.sqlite, byMonth));
            }
    MemTable t;
    // Without the month the reply must have no by_date column at all, and the rest in this fixed
    // order.
    report(t, *admin, 1, "1=1", "b.by_skr", "b.by_skr");
    EXPECT_EQ(ColumnNames(t), (std::vector<std::string>{"by_name", "billcnt", "xm_amt", "bj_amt", "zn_amt", "t_amt", "dk_amt",
                                                        "yh_amt", "ys_amt", "ss_amt"}));
}

TEST_F(ReceiptReportTest, AnOperatorOfOneAreaSeesOnlyItsReceipts) {
    // Gives the operator a new login code on each run within one process.
    static int n = 0;
    const std::string code = "area" + std::to_string(++n);
    // 0101702 and 0101802 are the rights to the detail and the total statistics. The last argument
    // binds the operator to area 1.
    const int id = addOperator(code, "Area-pw-1", {"0102902", "0101702", "0101802"}, false, 1);
    auto c = LoggedIn(server->baseUrl(), id, "Area-pw-1");
    // The first condition names no area, so the restriction has to come from the server; the
    // second repeats it and must not change the rows.
    for (const char* cond : {"1=1", "1=1 and departmentid=1"}) {
        SCOPED_TRACE(cond);
        MemTable d;
        report(d, *c, 0, cond);
        EXPECT_EQ(DetailRows(d), directDetail("b.departmentid=1"));
        MemTable t;
        report(t, *c, 1, cond, "b.by_department", "b.by_department");
        EXPECT_EQ(TotalRows(t, false), directTotal("b.departmentid=1", "b.by_department", false));
    }
    // The client's restriction cannot widen the server's.
    MemTable other;
    // "or" binds weaker than "and": if the server's area clause were appended without brackets
    // around this text, 1=1 alone would let every receipt through.
    report(other, *c, 0, "1=1 or departmentid=2");
    EXPECT_EQ(DetailRows(other), directDetail("b.departmentid=1"));
}

// Each case breaks one part of the request: an unbalanced bracket, an unknown column, a second
// statement, a foreign table, a line column in the totals, a select list that disagrees with the
// group list, by_date on something other than the month, or no grouping.
TEST_F(ReceiptReportTest, AFragmentThatDoesNotTranslateGivesAnEmptyReport) {
    struct Case {
        int flag;
        const char* cond;
        const char* select;
        const char* group;
        const char* sort;
    } cases[] = {
        {0, "1=1) or (1=1", "", "", ""},
        {0, "b.nosuch=1", "", "", ""},
        {0, "1=1; DELETE FROM ss_sale", "", "", ""},
        {0, "exists (select 1 from aa_staff x where x.staffid=1)", "", "", ""},
        {0, "1=1", "", "", "b.billcode; DROP TABLE ss_sale"},
        {0, "1=1", "", "", "a.nosuch asc"},
        {1, "a.amt>0", "b.by_skr", "b.by_skr", ""},
        {1, "1=1", "b.opid", "b.opid", ""},
        {1, "1=1", "(select max(pwd) from aa_staff)", "b.by_skr", ""},
        {1, "1=1", "b.by_skr", "b.by_zg", ""},
        {1, "1=1", "b.by_skr as by_date,b.by_skr", "b.by_skr,b.by_skr", ""},
        {1, "1=1", "", "", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.cond) + " / " + k.select + " / " + k.sort);
        // A refusal is still an ordinary reply: the request succeeds, the data is empty and msg
        // says why.
        Reply r = admin->post("RE_Report", ReportBody(1, k.flag, k.cond, k.select, k.group, k.sort));
        ASSERT_TRUE(r.ok()) << r.raw;
        EXPECT_EQ(r.str("datacontent"), "");
        EXPECT_NE(r.str("msg"), "");
        // The user gets a message of the program, not the database's own error text.
        EXPECT_EQ(r.str("msg").find("SQLITE"), std::string::npos) << r.str("msg");
    }
    // Some of the fragments contain DELETE and DROP TABLE; the receipts are still there after
    // them.
    EXPECT_GT(count("ss_sale"), 0);
}
