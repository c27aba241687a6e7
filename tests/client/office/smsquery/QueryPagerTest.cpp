// The pager of the message query and the system log as one table over the
// request, the page it asked for and the page count the read reported: the
// five buttons afterwards (from their state before) and the page shown.
#include <gtest/gtest.h>

#include <string>

#include "client/office/smsquery/QueryPager.h"

namespace qv {
namespace {

// "FPNLA": 首页, 上一页, 下一页, 尾页, 全部; a letter enabled, "-" disabled.
PagerButtons Buttons(const std::string& s) {
    PagerButtons b;
    b.first = s[0] == 'F';
    b.prior = s[1] == 'P';
    b.next = s[2] == 'N';
    b.last = s[3] == 'L';
    b.all = s[4] == 'A';
    return b;
}
std::string Text(const PagerButtons& b) {
    return std::string(b.first ? "F" : "-") + (b.prior ? "P" : "-") + (b.next ? "N" : "-") + (b.last ? "L" : "-") +
           (b.all ? "A" : "-");
}

struct PagerCase {
    const char* name;
    PageAction cmd;
    int page;   // as the request set it
    int count;  // pages the read reported
    const char* before;
    const char* after;
    int shownPage;
};

using A = PageAction;
const PagerCase kCases[] = {
    {"first page of nothing", A::First, 1, 0, "FPNLA", "-----", 1},
    {"first page of one", A::First, 1, 1, "FPNLA", "-----", 1},
    {"first page of three", A::First, 1, 3, "-----", "--NLA", 1},
    {"prior on page 1 is put back", A::Prior, 0, 3, "--NLA", "--NLA", 1},
    {"prior on page 1 keeps a disabled all", A::Prior, 0, 3, "-----", "--NL-", 1},
    {"prior to page 1", A::Prior, 1, 3, "FPNLA", "--NLA", 1},
    {"prior to a middle page", A::Prior, 2, 3, "FP--A", "FPNLA", 2},
    {"next to a middle page", A::Next, 2, 3, "--NLA", "FPNLA", 2},
    {"next to the last page", A::Next, 3, 3, "FPNLA", "FP--A", 3},
    {"next past the last page", A::Next, 4, 3, "FPNLA", "FP--A", 3},
    {"next when one page is left", A::Next, 2, 1, "--NLA", "----A", 1},
    {"next when no page is left", A::Next, 2, 0, "--NLA", "----A", 0},
    {"last page", A::Last, 3, 3, "--NLA", "FP--A", 3},
    {"last of one page", A::Last, 1, 1, "--NLA", "-----", 1},
    {"all rows", A::All, 1, 1, "FPNLA", "-----", 1},
    {"all rows read again", A::All, 1, 1, "-----", "-----", 1},
    {"first page after all rows", A::First, 1, 2, "-----", "--NLA", 1},
};

class QueryPagerTable : public ::testing::TestWithParam<PagerCase> {};

TEST_P(QueryPagerTable, ButtonsAndPageAfterTheRead) {
    const PagerCase& c = GetParam();
    PagerState s;
    s.Action = c.cmd;
    s.CurPage = c.page;
    PagerButtons b = Buttons(c.before);
    UpdateQueryPager(s, c.count, b);
    EXPECT_EQ(Text(b), c.after);
    EXPECT_EQ(s.CurPage, c.shownPage);
    EXPECT_EQ(s.PageCount, c.count);
}

INSTANTIATE_TEST_SUITE_P(Rule, QueryPagerTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// The requests of the buttons walk three pages; after 全部 the same request
// again (刷新) leaves every button disabled; a new filter starts on page 1.
TEST(QueryPager, ThreePagesWalkedThenAllThenRefreshThenANewFilter) {
    PagerState s;
    PagerButtons b;
    PageFirst(s);
    UpdateQueryPager(s, 3, b);
    EXPECT_EQ(Text(b), "--NLA");
    PageNext(s);
    UpdateQueryPager(s, 3, b);
    EXPECT_EQ(s.CurPage, 2);
    EXPECT_EQ(Text(b), "FPNLA");
    PageLast(s);
    EXPECT_EQ(s.CurPage, 3) << "尾页 asks for the page count of the last read";
    UpdateQueryPager(s, 3, b);
    EXPECT_EQ(Text(b), "FP--A");
    PagePrior(s);
    UpdateQueryPager(s, 3, b);
    EXPECT_EQ(Text(b), "FPNLA");
    PageAll(s);
    EXPECT_EQ(s.PagedFlag, 0);
    UpdateQueryPager(s, 1, b);
    EXPECT_EQ(Text(b), "-----");
    UpdateQueryPager(s, 1, b);  // 刷新: the same request
    EXPECT_EQ(Text(b), "-----");
    EXPECT_EQ(s.PagedFlag, 0);
    PageFirst(s);
    EXPECT_EQ(s.PagedFlag, 1);
    UpdateQueryPager(s, 3, b);
    EXPECT_EQ(Text(b), "--NLA");
}

}  // namespace
}  // namespace qv
