#include "client/core/paging/Pager.h"

#include <algorithm>

namespace qv {

void PageFirst(PagerState& s) {
    s.CurPage = 1;
    s.PagedFlag = 1;
    s.Action = PageAction::First;
}

void PagePrior(PagerState& s) {
    s.PagedFlag = 1;
    s.CurPage -= 1;
    s.Action = PageAction::Prior;
}

void PageNext(PagerState& s) {
    s.PagedFlag = 1;
    s.CurPage += 1;
    s.Action = PageAction::Next;
}

void PageLast(PagerState& s) {
    s.PagedFlag = 1;
    s.CurPage = s.PageCount;
    s.Action = PageAction::Last;
}

void PageAll(PagerState& s) {
    s.CurPage = 1;
    s.PagedFlag = 0;
    s.Action = PageAction::All;
}

void RequestPage(PagerState& s, PageAction action) {
    switch (action) {
        case PageAction::First: PageFirst(s); break;
        case PageAction::Prior: PagePrior(s); break;
        case PageAction::Next: PageNext(s); break;
        case PageAction::Last: PageLast(s); break;
        case PageAction::All: PageAll(s); break;
    }
}

PagerButtons AfterPageRead(PagerState& s, int pageCount) {
    s.PageCount = std::max(pageCount, 0);
    PagerButtons b;
    if (s.Action == PageAction::All) {
        s.CurPage = 1;
        return b;  // every row is shown: nothing to page
    }
    s.CurPage = std::clamp(s.CurPage, 1, std::max(s.PageCount, 1));
    b.first = b.prior = s.CurPage > 1;
    b.next = b.last = s.PageCount > s.CurPage;
    b.all = s.PageCount > 1;
    return b;
}

PagerTexts PagerStatusTexts(int rowCount, const PagerState& s) {
    return {QStringLiteral("总记录：") + QString::number(rowCount),
            QStringLiteral("总页数：") + QString::number(s.PageCount),
            QStringLiteral("当前页：") + QString::number(s.CurPage)};
}

PagerTexts PagerStatusTextsSinceRead(const RowsSinceRead& read, int tableRows, const PagerState& s) {
    const int rows = std::max(0, read.readRows + tableRows - read.readTableRows);
    PagerState shown = s;
    if (rows > 0 && shown.PageCount == 0) shown.PageCount = 1;
    if (rows == 0) shown.PageCount = 0;
    return PagerStatusTexts(rows, shown);
}

}  // namespace qv
