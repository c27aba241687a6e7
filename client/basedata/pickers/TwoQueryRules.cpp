/*
 * Turns the name of a listed table into what a picker needs: columns and width, the SQL text of
 * its reads, and the rule for its add button. Columns and width go by the listed table, which may
 * be a view, while the search, read and add rules go by the base table that TwoQueryBaseTable
 * gives for it. Typed text first becomes a bracketed condition in TwoQuerySearchCondition, and
 * TwoQueryReadCondition then narrows that condition with further clauses. No state is kept between
 * calls.
 */
#include "client/basedata/pickers/TwoQueryRules.h"

#include "client/core/rights/Rights.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

bool Same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool OwnerTable(const QString& t) { return Same(t, "v_aa_houselist") || Same(t, "aa_house"); }
bool ChargeItemTable(const QString& t) { return Same(t, "v_aa_chargeitemlist") || Same(t, "aa_chargeitem"); }

// t is pasted between the quotes as it stands, so its own quotes must be doubled beforehand. With
// "phone" and "13" the result is " a.phone like '%13%'"; the leading space lets it follow an "or"
// directly.
QString Like(const char* column, const QString& t) {
    return QStringLiteral(" a.") + QLatin1String(column) + QStringLiteral(" like '%") + t + QStringLiteral("%'");
}

}  // namespace

// A match returns the lower-case literal, so "V_AA_HouseList" gives "aa_house"; a name that is
// none of the three views keeps its own spelling.
QString TwoQueryBaseTable(const QString& table) {
    if (Same(table, "v_aa_houselist")) return QStringLiteral("aa_house");
    if (Same(table, "v_aa_stafflist")) return QStringLiteral("aa_staff");
    if (Same(table, "v_aa_chargeitemlist")) return QStringLiteral("aa_chargeitem");
    return table;
}

// View names are not recognised here: "v_aa_stafflist" would end as Generic, so the name has to go
// through TwoQueryBaseTable first.
TwoQueryKind TwoQueryKindOfBase(const QString& baseTable) {
    if (Same(baseTable, "aa_house")) return TwoQueryKind::Owner;
    if (Same(baseTable, "aa_chargeitem")) return TwoQueryKind::ChargeItem;
    if (Same(baseTable, "aa_staff")) return TwoQueryKind::Staff;
    if (Same(baseTable, "aa_company")) return TwoQueryKind::Company;
    return TwoQueryKind::Generic;
}

std::vector<TwoQueryColumn> TwoQueryColumns(const QString& table) {
    auto c = [](const char* field, const char* caption, int width) {
        return TwoQueryColumn{QString::fromLatin1(field), QString::fromUtf8(caption), width};
    };
    if (OwnerTable(table))
        return {c("tablecode", "门牌号", 100), c("name", "业主姓名", 100), c("linkman", "联系人", 100),
                c("phone", "联系电话", 100), c("by_department", "所属部门", 100)};
    if (ChargeItemTable(table)) {
        // The helper leaves both flag members false, so these two columns are built as named
        // values and marked before they go into the list.
        TwoQueryColumn kind = c("chargeflag", "收费类型", 120);
        kind.chargeFlags = true;
        TwoQueryColumn cycle = c("cycleflag", "收费周期", 70);
        cycle.cycleFlags = true;
        return {c("tablecode", "收费编号", 70), c("name", "收费名称", 120), kind, cycle, c("price", "单价", 120)};
    }
    if (Same(table, "v_aa_stafflist"))
        return {c("tablecode", "员工编号", 100), c("name", "员工姓名", 100), c("by_department", "业务部门", 100)};
    return {c("name", "名称", 100), c("namecode", "助记码", 100)};
}

int TwoQueryPopupWidth(const QString& table, bool gridCellMode) {
    if (OwnerTable(table)) return 600;
    if (ChargeItemTable(table)) return gridCellMode ? 600 : 400;
    if (Same(table, "v_aa_stafflist")) return 400;
    return 300;
}

QString TwoQuerySearchCondition(const QString& baseTable, const QString& typed) {
    const QString t = QuoteSql(typed);
    if (t.isEmpty()) return TwoQueryStartCondition();
    // Opens two brackets and closes one, so each case that uses it must add the final ')'. For a
    // charge item and "ab" the shape is ((name or namecode) or tablecode or remark), each compared
    // with '%ab%'.
    const QString nameOrCode = QStringLiteral(" ((a.name like '%") + t + QStringLiteral("%' or a.namecode like '%") +
                               t + QStringLiteral("%') or");
    switch (TwoQueryKindOfBase(baseTable)) {
        case TwoQueryKind::Owner:
            return nameOrCode + Like("tablecode", t) + QStringLiteral(" or") + Like("linkman", t) +
                   QStringLiteral(" or") + Like("phone", t) + QStringLiteral(" or") + Like("remark", t) + u')';
        case TwoQueryKind::ChargeItem:
            return nameOrCode + Like("tablecode", t) + QStringLiteral(" or") + Like("remark", t) + u')';
        case TwoQueryKind::Staff:
            return nameOrCode + Like("tablecode", t) + QStringLiteral(" or") + Like("phone", t) +
                   QStringLiteral(" or") + Like("adr", t) + QStringLiteral(" or") + Like("remark", t) + u')';
        case TwoQueryKind::Company:
        case TwoQueryKind::Generic: break;
    }
    // The outer brackets are needed because TwoQueryReadCondition appends " and ..." to this text,
    // and "and" binds tighter than "or": without them the restriction would apply to the namecode
    // part alone.
    return QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or") + Like("namecode", t) + u')';
}

QString TwoQueryReadCondition(const QString& condition, const QString& extraCondition, const QString& baseTable,
                              const QString& departmentCondition) {
    QString c = condition + QStringLiteral(" and a.useflag=0");
    // The extra condition is added without brackets, so one with an "or" at its top level must
    // bring its own. For " 1=1" and "loginflag=1" the text becomes " 1=1 and a.useflag=0 and
    // loginflag=1".
    if (!extraCondition.isEmpty()) c += QStringLiteral(" and ") + extraCondition;
    const TwoQueryKind kind = TwoQueryKindOfBase(baseTable);
    // An empty clause is skipped, since a trailing "and" with nothing after it would be invalid
    // SQL.
    if ((kind == TwoQueryKind::Owner || kind == TwoQueryKind::Staff) && !departmentCondition.isEmpty())
        c += QStringLiteral(" and ") + departmentCondition;
    return c;
}

TwoQueryAddRule TwoQueryAddRuleOf(const QString& baseTable) {
    auto rule = [](TwoQueryEditor editor, const char* code) {
        const QString right = QString::fromLatin1(code);
        return TwoQueryAddRule{editor, right, RightRefusalText(right, MenuPathForCommand(right, true))};
    };
    switch (TwoQueryKindOfBase(baseTable)) {
        case TwoQueryKind::Owner: return rule(TwoQueryEditor::Owner, "0101003");
        case TwoQueryKind::ChargeItem: return rule(TwoQueryEditor::ChargeItem, "0100703");
        case TwoQueryKind::Staff: return rule(TwoQueryEditor::Staff, "0100403");
        case TwoQueryKind::Company:
        case TwoQueryKind::Generic: break;
    }
    // Companies and generic tables get the default rule: editor None with an empty right and an
    // empty refusal.
    return {};
}

}  // namespace qv
