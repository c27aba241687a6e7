/*
 * Turns the query bar's mode and text into an SQL condition on the owners' view, and chooses the
 * category and area a new owner starts with.
 */
#include "client/basedata/ownerlist/OwnerQuery.h"

#include "client/core/text/TextUtils.h"

namespace qv {

// The directory passes the combo box index as the mode, so this order must match the kQuery
// constants.
QStringList OwnerQueryModeNames() {
    return {QStringLiteral("模糊查询"), QStringLiteral("按门牌号查询"), QStringLiteral("按业主资料查询"),
            QStringLiteral("按所属小区查询"), QStringLiteral("按备注查询"), QStringLiteral("显示全部")};
}

QString OwnerQueryCondition(int mode, const QString& typed) {
    const QString t = QuoteSql(typed);
    // An empty text matches every owner in whatever mode.
    if (t.isEmpty()) return QStringLiteral(" 1=1");
    // For example, 12 in the house number mode gives " a.tablecode like '%12%'".
    auto like = [&t](const char* column) {
        return QStringLiteral(" a.") + QLatin1String(column) + QStringLiteral(" like '%") + t + QStringLiteral("%'");
    };
    // Ends in "or", so another term must follow. The modes with several terms bracket them all, so
    // the condition can be joined with others by "and".
    const QString name = QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or a.namecode like '%") + t +
                         QStringLiteral("%') or");
    switch (mode) {
        case kQueryAny:
            return QStringLiteral(" (a.tablecode like '%") + t + QStringLiteral("%' or ") + name + like("linkman") +
                   QStringLiteral(" or") + like("phone") + QStringLiteral(" or") + like("wxcode") + QStringLiteral(" or") +
                   like("idcard") + QStringLiteral(" or") + like("remark") + u')';
        case kQueryHouseNo: return like("tablecode");
        case kQueryOwner:
            return QStringLiteral(" (a.wxcode like '%") + t + QStringLiteral("%' or ") + name + like("linkman") +
                   QStringLiteral(" or") + like("phone") + QStringLiteral(" or") + like("idcard") + u')';
        case kQueryArea: return like("by_department");
        case kQueryRemark: return like("remark") + u' ';
        default: return {};
    }
}

OwnerPresets MakeOwnerPresets(int categoryId, const QString& categoryName, int areaId, const QString& areaName,
                              int ownAreaId, const QString& ownAreaName) {
    OwnerPresets p;
    if (categoryId > 0) {
        p.categoryId = categoryId;
        p.categoryName = categoryName;
    }
    if (areaId > 0) {
        p.areaId = areaId;
        p.areaName = areaName;
    } else {
        // With no area selected the new owner gets the caller's own area; a category has no such
        // fallback.
        p.areaId = ownAreaId;
        p.areaName = ownAreaName;
    }
    return p;
}

}  // namespace qv
