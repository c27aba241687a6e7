// The receipt query's condition texts: each field filter mode with a text
// holding a quote and the wildcards, an empty text, "显示全部"; each tree node
// with and without the operator's area restriction; the owner history; and
// the list's paging after every paging command at the page counts 0, 1, the
// middle and the end.
#include <gtest/gtest.h>

#include "client/core/paging/Pager.h"
#include "client/receipts/logic/ReceiptReads.h"
#include "client/receipts/query/ReceiptQueryCondition.h"

using namespace qv;

namespace {

// Pins the exact SQL condition texts of the receipt query and the state of the list's pager. A
// keyword condition comes from a mode and a typed text; ReceiptQueryCondition then joins it with
// the chosen tree node and the area restriction, in that order. The owner history builds its
// condition from a house id and joins the same kind of restriction. The pager cases run a command
// on a PagerState, feed in the page count of the read and check buttons, page and status texts.
TEST(ReceiptQueryCondition, ModesInTheirOrder) {
    const QStringList names = ReceiptQueryModeNames();
    ASSERT_EQ(names.size(), 13);
    EXPECT_EQ(names.front(), QStringLiteral("模糊查询"));
    // The mode number is the index into this list: case 9 of the next test searches
    // by_chargeitemno, which is what this name offers.
    EXPECT_EQ(names.at(9), QStringLiteral("按收费编号查询"));
    EXPECT_EQ(names.at(kShowAllMode), QStringLiteral("显示全部"));
}

// Modes 0 and 4 search several columns and put their chain of "or" in parentheses, so that an
// "and" joined on later applies to the whole chain. Modes 9 to 11 look at the detail lines through
// an exists subquery tied to the receipt by saleid; a receipt with several matching lines is
// therefore still selected once.
TEST(ReceiptQueryCondition, EachModeQuotesTheTextIntoItsClauses) {
    // The quote is doubled; "%" and "_" go through as wildcards.
    const QString typed = QStringLiteral("O'B%_1");
    // The doubled quote is written out by hand and not computed, so mode 1 must give " a.billcode
    // like '%O''B%_1%'" to the letter.
    const char* const t = "O''B%_1";
    struct Case {
        int mode;
        std::string expected;
    } cases[] = {
        {0, std::string(" (a.billcode like '%") + t + "%' or a.billdate like '%" + t + "%' or a.by_houseno like '%" + t +
                "%' or a.by_housename like '%" + t + "%' or a.linkman like '%" + t + "%' or a.phone like '%" + t +
                "%' or a.m_remark like '%" + t + "%')"},
        {1, std::string(" a.billcode like '%") + t + "%'"},
        {2, std::string(" a.billdate like '%") + t + "%'"},
        {3, std::string(" a.by_op like '%") + t + "%'"},
        {4, std::string(" (a.by_houseno like '%") + t + "%' or a.by_housename like '%" + t + "%' or a.linkman like '%" +
                t + "%' or a.phone like '%" + t + "%')"},
        {5, std::string(" a.by_skr like '%") + t + "%'"},
        {6, std::string(" a.by_department like '%") + t + "%'"},
        {7, std::string(" a.by_chargetype like '%") + t + "%'"},
        {8, std::string(" a.m_remark like '%") + t + "%'"},
        {9, std::string(" exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno like '%") +
                t + "%')"},
        {10, std::string(" exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemname like '%") +
                 t + "%')"},
        {11, std::string(" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%") + t +
                 "%')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::optional<QString> got = ReceiptKeywordCondition(c.mode, typed);
        // The result is optional: no value means that the mode sets no condition, which differs
        // from the text " 1=1" that selects everything. The assertion stops the test before an
        // empty result is dereferenced below.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->toStdString(), c.expected);
        // An empty text selects every receipt, whatever the mode.
        EXPECT_EQ(ReceiptKeywordCondition(c.mode, QString()).value_or(QStringLiteral("?")), QStringLiteral(" 1=1"));
    }
    // 显示全部 and modes outside the list set nothing.
    for (int mode : {kShowAllMode, -1, 13}) EXPECT_FALSE(ReceiptKeywordCondition(mode, typed)) << mode;
}

// A node's condition is appended with " and " after the filter. The date nodes count calendar
// boundaries and not elapsed time: a receipt of 23:59 yesterday has a day difference of 1 at 00:01
// today and so falls under 昨日.
TEST(ReceiptQueryCondition, TreeNodesAndTheAreaRestrictionJoinTheFilter) {
    const QStringList nodes = ReceiptTreeNodeNames();
    ASSERT_EQ(ReceiptTreeRootName(), QStringLiteral("全部"));
    ASSERT_EQ(nodes.at(kTodayNode), QStringLiteral("今日"));
    struct Case {
        const char* node;
        const char* condition;
    } cases[] = {
        {"今日", "datediff(day,billdate,getdate())=0"},    {"昨日", "datediff(day,billdate,getdate())=1"},
        {"本周", "datediff(week,billdate,getdate())=0"},   {"上周", "datediff(week,billdate,getdate())=1"},
        {"本月", "datediff(month,billdate,getdate())=0"},  {"上月", "datediff(month,billdate,getdate())=1"},
        {"今年", "datediff(year,billdate,getdate())=0"},   {"去年", "datediff(year,billdate,getdate())=1"},
        {"待审核", "billstate=0"},                         {"已审核", "billstate=1"},
        {"已作废", "billstate=2"},
    };
    // The loop below indexes both lists with the same number, so a difference in length must end
    // the test here.
    ASSERT_EQ(nodes.size(), static_cast<qsizetype>(std::size(cases)));
    // The dereference relies on mode 1 giving a value for a text. The quote is doubled at this
    // step, and the joined condition must show A''1, not a quote doubled a second time.
    const QString filter = *ReceiptKeywordCondition(1, QStringLiteral("A'1"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.node);
        EXPECT_EQ(nodes.at(static_cast<int>(i)), QString::fromUtf8(c.node));
        EXPECT_EQ(ReceiptQueryCondition(filter, nodes.at(static_cast<int>(i)), QString()).toStdString(),
                  " a.billcode like '%A''1%' and " + std::string(c.condition));
        // The filter is taken over as it stands, with or without a leading space, and the area
        // restriction comes last.
        EXPECT_EQ(ReceiptQueryCondition(QStringLiteral("1=1"), nodes.at(static_cast<int>(i)),
                                        QStringLiteral("departmentid=7"))
                      .toStdString(),
                  "1=1 and " + std::string(c.condition) + " and departmentid=7");
    }
    // The root adds no date or state condition.
    EXPECT_EQ(ReceiptQueryCondition(QStringLiteral(" 1=1"), QString(), QString()), QStringLiteral(" 1=1"));
    // With no node, the restriction follows the filter directly; an empty node must not leave a
    // second "and" behind.
    EXPECT_EQ(ReceiptQueryCondition(QStringLiteral("1=1"), QString(), QStringLiteral("departmentid=3")),
              QStringLiteral("1=1 and departmentid=3"));
}

// The house id goes in as a bare number, so it needs no quoting. An empty restriction leaves the
// owner condition unchanged, and a given one is joined with a single " and ".
TEST(ReceiptQueryCondition, OwnerHistory) {
    EXPECT_EQ(OwnerConditionOf(42), QStringLiteral(" a.houseid=42"));
    EXPECT_EQ(OwnerHistoryCondition(OwnerConditionOf(42), QString()), QStringLiteral(" a.houseid=42"));
    EXPECT_EQ(OwnerHistoryCondition(OwnerConditionOf(42), QStringLiteral("departmentid=5")),
              QStringLiteral(" a.houseid=42 and departmentid=5"));
}

// The list's pager: each command at the page counts 0, 1, a middle and the
// last page gives the buttons, the page shown and the status texts.
TEST(ReceiptQueryPager, EveryCommandAtTheEdgesAndInTheMiddle) {
    // The expected buttons follow one rule: first and prior are on when the page shown is above 1,
    // next and last when it is below the page count, and all when there is more than one page. For
    // page 3 of 5 everything is on; for page 5 of 5 next and last are off. A new case should be
    // worked out from this rule.
    struct Case {
        const char* name;
        int curPage, pageCount;  // before the command
        PageAction cmd;
        // The page count of the read takes the place of the earlier one: "first, one page" starts
        // with 0 pages and ends with 1.
        int pagesRead, rowsRead;  // what the read reports
        PagerButtons buttons;     // first, prior, next, last, all
        int shown;
    } cases[] = {
        {"first, empty", 1, 0, PageAction::First, 0, 0, {false, false, false, false, false}, 1},
        {"first, one page", 1, 0, PageAction::First, 1, 7, {false, false, false, false, false}, 1},
        {"first, five pages", 3, 5, PageAction::First, 5, 480, {false, false, true, true, true}, 1},
        {"prior to the middle", 4, 5, PageAction::Prior, 5, 480, {true, true, true, true, true}, 3},
        {"prior to page 1", 2, 5, PageAction::Prior, 5, 480, {false, false, true, true, true}, 1},
        {"prior on page 1", 1, 5, PageAction::Prior, 5, 480, {false, false, true, true, true}, 1},
        {"prior of an empty list", 1, 0, PageAction::Prior, 0, 0, {false, false, false, false, false}, 1},
        {"next to the middle", 2, 5, PageAction::Next, 5, 480, {true, true, true, true, true}, 3},
        {"next to the end", 4, 5, PageAction::Next, 5, 480, {true, true, false, false, true}, 5},
        {"next on the end", 5, 5, PageAction::Next, 5, 480, {true, true, false, false, true}, 5},
        {"next of one page", 1, 1, PageAction::Next, 1, 3, {false, false, false, false, false}, 1},
        {"last", 1, 5, PageAction::Last, 5, 480, {true, true, false, false, true}, 5},
        {"last of one page", 1, 1, PageAction::Last, 1, 3, {false, false, false, false, false}, 1},
        {"last of an empty list", 1, 0, PageAction::Last, 0, 0, {false, false, false, false, false}, 1},
        {"all", 3, 5, PageAction::All, 1, 480, {false, false, false, false, false}, 1},
        {"all of an empty list", 1, 0, PageAction::All, 0, 0, {false, false, false, false, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The command changes the state before the read, and AfterPageRead settles it afterwards.
        // Prior from page 4 of 5 gives 3, and Next on page 5 of 5 stays at 5. Last on an empty
        // list has a page count of 0, yet the page shown must be 1.
        PagerState s;
        s.CurPage = c.curPage;
        s.PageCount = c.pageCount;
        switch (c.cmd) {
            case PageAction::First: PageFirst(s); break;
            case PageAction::Prior: PagePrior(s); break;
            case PageAction::Next: PageNext(s); break;
            case PageAction::Last: PageLast(s); break;
            case PageAction::All: PageAll(s); break;
        }
        // The flag is checked between command and read, because it is the command that sets it: 0
        // asks for everything at once, 1 for a single page.
        EXPECT_EQ(s.PagedFlag, c.cmd == PageAction::All ? 0 : 1);
        const PagerButtons b = AfterPageRead(s, c.pagesRead);
        EXPECT_EQ(b, c.buttons);
        EXPECT_EQ(s.CurPage, c.shown);
        const PagerTexts t = PagerStatusTexts(c.rowsRead, s);
        // An empty list reads 总页数 0 but 当前页 1, since the page shown does not fall below 1.
        EXPECT_EQ(t.rows, QStringLiteral("总记录：") + QString::number(c.rowsRead));
        EXPECT_EQ(t.pages, QStringLiteral("总页数：") + QString::number(c.pagesRead));
        EXPECT_EQ(t.page, QStringLiteral("当前页：") + QString::number(c.shown));
    }
}

}  // namespace
