#pragma once
// The paging state of a list and the rule every paged window follows. The
// page size is the server's: a list sends only whether it wants one page and
// which, and shows the page and row counts the read returns. A paging command
// sends its request without testing the bounds; the page is put back in
// bounds after the read, from the page count the server reported.
#include <QString>

namespace qv {

// The last paging request.
enum class PageAction { First = 0, Prior = 1, Next = 2, Last = 3, All = 4 };

struct PagerState {
    int PagedFlag = 1;  // 1: one page, 0: every row
    int CurPage = 1;    // 1-based
    PageAction Action = PageAction::First;
    int PageCount = 0;  // of the last read
};

// Which paging buttons are usable after a read.
struct PagerButtons {
    bool first = false, prior = false, next = false, last = false, all = false;
    bool operator==(const PagerButtons&) const = default;
};

// The requests, before the read. A new filter, query or tree node, and the
// opening of the window, start again on page 1 of the paged view.
void PageFirst(PagerState& s);   // also the reset of a new filter
void PagePrior(PagerState& s);
void PageNext(PagerState& s);
void PageLast(PagerState& s);
void PageAll(PagerState& s);
// The request of a pager button.
void RequestPage(PagerState& s, PageAction action);

// After the read: takes the page count, brings CurPage back in bounds (a page
// beyond the count, when rows went meanwhile, becomes the last page; never
// below 1) and gives the buttons' states.
PagerButtons AfterPageRead(PagerState& s, int pageCount);

// The three status panels: "总记录：" + rows, "总页数：" + pages, "当前页：" + page.
struct PagerTexts {
    QString rows, pages, page;
};
PagerTexts PagerStatusTexts(int rowCount, const PagerState& s);

// Between two reads rows leave the list (deletes) or join it (an editor's new
// record): the count shown is the read's count moved by as many, and the pages
// as the next read would count them at least (rows on an empty list make a page).
struct RowsSinceRead {
    int readRows = 0;       // the rows the last read counted on the server
    int readTableRows = 0;  // the rows it put into the list's table
};
PagerTexts PagerStatusTextsSinceRead(const RowsSinceRead& read, int tableRows, const PagerState& s);

}  // namespace qv
