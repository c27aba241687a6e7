#pragma once
// The owner directory's rules without widgets: the query bar's modes and the
// condition each builds, and the presets a new owner takes from the trees.
#include <QString>
#include <QStringList>

namespace qv {

// The query bar's modes, in the combo's order.
enum OwnerQueryMode : int {
    kQueryAny = 0,       // 模糊查询
    kQueryHouseNo = 1,   // 按门牌号查询
    kQueryOwner = 2,     // 按业主资料查询
    kQueryArea = 3,      // 按所属小区查询
    kQueryRemark = 4,    // 按备注查询
    kQueryShowAll = 5,   // 显示全部
};
QStringList OwnerQueryModeNames();

// The query bar's condition for the typed text (quotes doubled, "%" and "_"
// keep their LIKE meaning): " 1=1" for an empty text; an empty text for
// 显示全部 (that mode reads nothing from the query button).
QString OwnerQueryCondition(int mode, const QString& typed);

// What a new owner starts with: the selected category (0 and "" for none or
// the root) and the selected area, or the operator's own area.
struct OwnerPresets {
    int categoryId = 0;
    QString categoryName;
    int areaId = 0;
    QString areaName;
};
// categoryId -1 (the root) or below and areaId 0 or below count as no node.
OwnerPresets MakeOwnerPresets(int categoryId, const QString& categoryName, int areaId, const QString& areaName,
                              int ownAreaId, const QString& ownAreaName);

}  // namespace qv
