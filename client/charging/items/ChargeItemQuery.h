#pragma once
// The charge item window's rules without widgets: the query bar's modes and
// the condition each builds, the whole condition of a read, and the batch
// updates of its grid menu.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/basedata/patterns/ListCondition.h"

namespace qv {

// The query bar's modes, in the combo's order.
enum ChargeItemQueryMode : int {
    kItemQueryAny = 0,      // 模糊查询
    kItemQueryCode = 1,     // 按收费编号查询
    kItemQueryName = 2,     // 按收费名称查询
    kItemQueryRemark = 3,   // 按备注查询
    kItemQueryShowAll = 4,  // 显示全部
};
QStringList ChargeItemQueryModeNames();

// The query button's new condition for the typed text (quotes doubled, "%"
// and "_" keep their LIKE meaning): " 1=1" for an empty text; `current`
// unchanged for 显示全部 and for no mode selected (-1).
QString ChargeItemQueryCondition(int mode, const QString& typed, const QString& current);
// Whether the query button reads at all (not for 显示全部).
bool ChargeItemQueryReads(int mode);

// The condition of a read: the query, the status radios and the selected
// category's level clause; charge items know no residential area.
QString ChargeItemListCondition(const QString& query, StatusFilter status, const QString& levelClause);

// The batch updates of the grid menu.
struct ChargeItemPatch {
    const char* action;     // menu item name: N20, N9, N4, N3, N21
    const char* caption;    // 更新收费类别 ...
    int mode;               // the dialog's mode (-20: the category tree window instead)
    const char* field;      // the aa_chargeitem column written
    const char* showField;  // the view column showing the value, "" for flag columns
};
const std::vector<ChargeItemPatch>& ChargeItemPatches();
inline constexpr int kPatchChargeItemCategory = -20;

}  // namespace qv
