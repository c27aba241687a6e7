/*
 * Turns the query bar's choice and text into SQL conditions and holds the table of batch updates.
 * ChargeItemQueryCondition makes the query part, which ChargeItemListCondition combines with the
 * status and the category clause.
 */
#include "client/charging/items/ChargeItemQuery.h"

#include "client/core/text/TextUtils.h"

namespace qv {

QStringList ChargeItemQueryModeNames() {
    return {QStringLiteral("模糊查询"), QStringLiteral("按收费编号查询"), QStringLiteral("按收费名称查询"),
            QStringLiteral("按备注查询"), QStringLiteral("显示全部")};
}

bool ChargeItemQueryReads(int mode) { return mode != kItemQueryShowAll; }

QString ChargeItemQueryCondition(int mode, const QString& typed, const QString& current) {
    // Besides -1 and 显示全部, this turns away every mode outside the combo, so the switch below sees
    // only 0 to 3 and its default is never reached.
    if (mode < kItemQueryAny || mode >= kItemQueryShowAll) return current;
    const QString s = QuoteSql(typed);
    if (s.isEmpty()) return QStringLiteral(" 1=1");
    // Mode 1 with A1 typed gives " a.tablecode like '%A1%'".
    const QString like = QStringLiteral(" like '%") + s + QStringLiteral("%'");
    switch (mode) {
        // The outer brackets hold the "or" parts together when further clauses are joined with
        // "and".
        case kItemQueryAny:
            // The fuzzy condition keeps its two blanks after the first "or".
            return QStringLiteral(" (a.tablecode") + like + QStringLiteral(" or ") + QStringLiteral(" (a.name") + like +
                   QStringLiteral(" or a.namecode") + like + QStringLiteral(") or") + QStringLiteral(" a.remark") + like +
                   u')';
        case kItemQueryCode: return QStringLiteral(" a.tablecode") + like;
        case kItemQueryName: return QStringLiteral(" (a.name") + like + QStringLiteral(" or a.namecode") + like + u')';
        case kItemQueryRemark: return QStringLiteral(" a.remark") + like + u' ';
        default: return current;
    }
}

QString ChargeItemListCondition(const QString& query, StatusFilter status, const QString& levelClause) {
    ListFilters f;
    f.query = query;
    f.status = status;
    f.treeClause = levelClause;
    return ComposeListCondition(f);
}

const std::vector<ChargeItemPatch>& ChargeItemPatches() {
    // Built at the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<ChargeItemPatch> patches = {
        {"N20", "更新收费类别", kPatchChargeItemCategory, "chargeitemtypeid", "by_chargeitemtype"},
        {"N9", "更新收费周期", -10, "cycleflag", ""},
        {"N4", "更新收费公式", 0, "calcformulaid", "by_calcformula"},
        {"N3", "更新阶梯方案", 1, "stepid", "by_step"},
        {"N21", "更新收费标志", -11, "useflag", ""},
    };
    return patches;
}

}  // namespace qv
