#pragma once
// The pager of the message query and the system log. The paging requests are
// the common ones (PageFirst … PageAll of Pager.h); after the read these two
// windows set their buttons step by step, and a button that no step touches
// keeps the state it had: so after 全部 every button stays disabled, also when
// the same request runs again (刷新). The read itself asks for the page the
// request set; only what is shown afterwards is corrected.
#include "client/core/paging/Pager.h"

namespace qv {

// With p = state.CurPage and n = the page count of the read:
// 1. on page 1: 下一页, 尾页 and 全部 enabled unless n is 0 or 1; 首页 and 上一页 disabled;
// 2. by the request: First disables 首页 and 上一页 and enables 下一页 and 尾页 when p < n;
//    Prior, on p ≤ 1, disables 首页 and 上一页 and makes a page below 1 page 1, then enables
//    下一页 and 尾页 when p < n; Next, on p ≥ n, disables 下一页 and 尾页 and makes a page
//    beyond n page n, then enables 首页 and 上一页 when p > 1; Last disables 下一页 and 尾页
//    and enables 首页 and 上一页 when p > 1; All disables all five.
// The state takes the page count and the corrected page.
void UpdateQueryPager(PagerState& state, int pageCount, PagerButtons& buttons);

}  // namespace qv
