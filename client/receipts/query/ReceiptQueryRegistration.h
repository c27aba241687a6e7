#pragma once
// Joins the receipt query to the shell: the ribbon's 收据查询 (and the home
// page's link to it) opens TFrm_SS_SaleQuery1, and the receipt entry's
// 业主历史收据 opens the owner history TFrm_SS_SaleQuery2.

namespace qv {

void RegisterReceiptQuery();

}  // namespace qv
