// The paging rule: what each command asks for and what the buttons and the
// page show after the read, for page counts 0, 1 and several, including a
// requested page beyond the count the server reports.
#include <gtest/gtest.h>

#include "client/core/paging/Pager.h"

using namespace qv;

namespace {

struct Case {
    const char* name;
    int startPage;        // CurPage before the command
    int knownPages;       // PageCount before the command (what 尾页 jumps to)
    PageAction action;
    int requestedPage;    // what the read asks for
    int requestedFlag;
    int pagesAfterRead;   // what the server reports
    int pageShown;
    PagerButtons buttons; // first, prior, next, last, all
};

void Command(PagerState& s, PageAction a) {
    switch (a) {
        case PageAction::First: PageFirst(s); break;
        case PageAction::Prior: PagePrior(s); break;
        case PageAction::Next: PageNext(s); break;
        case PageAction::Last: PageLast(s); break;
        case PageAction::All: PageAll(s); break;
    }
}

const Case kCases[] = {
    {"opening, nothing found", 1, 0, PageAction::First, 1, 1, 0, 1, {false, false, false, false, false}},
    {"opening, one page", 1, 0, PageAction::First, 1, 1, 1, 1, {false, false, false, false, false}},
    {"opening, several pages", 1, 0, PageAction::First, 1, 1, 4, 1, {false, false, true, true, true}},
    {"next to a middle page", 1, 4, PageAction::Next, 2, 1, 4, 2, {true, true, true, true, true}},
    {"next reaches the last page", 3, 4, PageAction::Next, 4, 1, 4, 4, {true, true, false, false, true}},
    {"next beyond pages that went meanwhile", 3, 4, PageAction::Next, 4, 1, 2, 2, {true, true, false, false, true}},
    {"next when every row went", 1, 2, PageAction::Next, 2, 1, 0, 1, {false, false, false, false, false}},
    {"prior back to page 1", 2, 4, PageAction::Prior, 1, 1, 4, 1, {false, false, true, true, true}},
    {"prior to a middle page", 3, 4, PageAction::Prior, 2, 1, 4, 2, {true, true, true, true, true}},
    {"prior from page 1 asks for page 0", 1, 4, PageAction::Prior, 0, 1, 4, 1, {false, false, true, true, true}},
    {"last", 1, 4, PageAction::Last, 4, 1, 4, 4, {true, true, false, false, true}},
    {"last of a list that shrank", 1, 4, PageAction::Last, 4, 1, 3, 3, {true, true, false, false, true}},
    {"first from the last", 4, 4, PageAction::First, 1, 1, 4, 1, {false, false, true, true, true}},
    {"all rows", 2, 4, PageAction::All, 1, 0, 1, 1, {false, false, false, false, false}},
    {"all rows of an empty list", 1, 0, PageAction::All, 1, 0, 0, 1, {false, false, false, false, false}},
};

TEST(Pager, EachCommandAsksAndBoundsAsTheRuleSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PagerState s;
        s.CurPage = c.startPage;
        s.PageCount = c.knownPages;
        Command(s, c.action);
        EXPECT_EQ(s.CurPage, c.requestedPage);
        EXPECT_EQ(s.PagedFlag, c.requestedFlag);
        EXPECT_EQ(s.Action, c.action);
        const PagerButtons b = AfterPageRead(s, c.pagesAfterRead);
        EXPECT_EQ(s.CurPage, c.pageShown);
        EXPECT_EQ(s.PageCount, c.pagesAfterRead);
        EXPECT_EQ(b.first, c.buttons.first);
        EXPECT_EQ(b.prior, c.buttons.prior);
        EXPECT_EQ(b.next, c.buttons.next);
        EXPECT_EQ(b.last, c.buttons.last);
        EXPECT_EQ(b.all, c.buttons.all);
    }
}

// After 全部, a new filter returns to page 1 of the paged view.
TEST(Pager, ANewFilterAfterAllReadsPageOneAgain) {
    PagerState s;
    PageAll(s);
    AfterPageRead(s, 1);
    PageFirst(s);
    EXPECT_EQ(s.PagedFlag, 1);
    EXPECT_EQ(s.CurPage, 1);
    const PagerButtons b = AfterPageRead(s, 5);
    EXPECT_TRUE(b.next && b.last && b.all);
}

TEST(Pager, StatusPanels) {
    PagerState s;
    s.CurPage = 2;
    s.PageCount = 7;
    const PagerTexts t = PagerStatusTexts(1234, s);
    EXPECT_EQ(t.rows, QStringLiteral("总记录：1234"));
    EXPECT_EQ(t.pages, QStringLiteral("总页数：7"));
    EXPECT_EQ(t.page, QStringLiteral("当前页：2"));
}

}  // namespace
