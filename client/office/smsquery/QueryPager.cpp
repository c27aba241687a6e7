/*
 * Adjusts the page number and the pager buttons after a read, from the page count and the action
 * that was requested. Buttons not assigned on the way keep their earlier state.
 */
#include "client/office/smsquery/QueryPager.h"

namespace qv {

void UpdateQueryPager(PagerState& state, int pageCount, PagerButtons& b) {
    const int n = pageCount;
    int& p = state.CurPage;
    state.PageCount = n;
    if (p == 1) {
        b.next = b.last = b.all = n != 0 && n != 1;
        b.first = b.prior = false;
    }
    switch (state.Action) {
        case PageAction::First:
            b.first = b.prior = false;
            if (p < n) b.next = b.last = true;
            break;
        case PageAction::Prior:
            if (p <= 1) {
                b.first = b.prior = false;
                if (p < 1) p = 1;
            }
            if (p < n) b.next = b.last = true;
            break;
        case PageAction::Next:
            if (p >= n) {
                b.next = b.last = false;
                // p refers to state.CurPage, so the correction reaches the caller: page 5 of a
                // result shrunk to 4 pages becomes 4, and the next test then enables the way back.
                if (n < p) p = n;
            }
            if (p > 1) b.first = b.prior = true;
            break;
        case PageAction::Last:
            b.next = b.last = false;
            if (p > 1) b.first = b.prior = true;
            break;
        case PageAction::All: b = PagerButtons{}; break;
    }
}

}  // namespace qv
