#pragma once
// The rules of the code-and-name picker without its widgets: what kind of
// rows a listed table holds, the columns and drop-down width of each kind,
// the conditions its reads send, and what its add button may open.
#include <QString>
#include <vector>

namespace qv {

// The kinds the picker knows. The table name decides: "v_aa_houselist" or
// "aa_house" owners, "v_aa_chargeitemlist" or "aa_chargeitem" charge items,
// "v_aa_stafflist" staff (its base table "aa_staff" counts as staff for the
// search, the read restriction, the pick and the add button, as a plain
// table for the columns), "aa_company" companies, anything else generic.
enum class TwoQueryKind { Owner, ChargeItem, Staff, Company, Generic };

// "aa_house" for "v_aa_houselist", "aa_staff" for "v_aa_stafflist",
// "aa_chargeitem" for "v_aa_chargeitemlist", otherwise the table itself.
// Table names compare without case throughout.
QString TwoQueryBaseTable(const QString& table);
// The kind of a base table (search, restriction, pick, add button).
TwoQueryKind TwoQueryKindOfBase(const QString& baseTable);

// One column of the list, created anew at every setup.
struct TwoQueryColumn {
    QString field, caption;
    int width = 100;
    bool chargeFlags = false;  // shows ChargeFlagNames (values 0 to 5)
    bool cycleFlags = false;   // shows CycleFlagNames (values 0 to 11)
};
// The columns of the listed table: owners, charge items and "v_aa_stafflist"
// their own; every other table (also "aa_staff") name and mnemonic code.
std::vector<TwoQueryColumn> TwoQueryColumns(const QString& table);
// The drop-down's width: 600 in grid-cell mode and 400 in target-control mode
// to start with; then owners 600, staff 400, generic tables 300, while charge
// items keep the starting width.
int TwoQueryPopupWidth(const QString& table, bool gridCellMode);

// The condition before any search, and after an empty one.
inline QString TwoQueryStartCondition() { return QStringLiteral(" 1=1"); }
// The search of each kind over its columns; single quotes of the typed text
// are doubled, "%" and "_" keep their LIKE meaning. An empty text gives the
// start condition.
QString TwoQuerySearchCondition(const QString& baseTable, const QString& typed);
// The condition a read sends: the current condition, the rows in use, the
// caller's extra condition and, for owners and staff, the operator's own-area
// clause (DepartmentCondition, empty when he is not restricted).
QString TwoQueryReadCondition(const QString& condition, const QString& extraCondition, const QString& baseTable,
                              const QString& departmentCondition);

// The add button: which editor it opens, after which right, and the refusal
// shown without it.
enum class TwoQueryEditor { None, Owner, ChargeItem, Staff };
struct TwoQueryAddRule {
    TwoQueryEditor editor = TwoQueryEditor::None;
    QString right;    // 7-digit code
    QString refusal;  // the text shown when the right is missing
};
TwoQueryAddRule TwoQueryAddRuleOf(const QString& baseTable);
// The staff lists of the log-in operators ("loginflag=1") offer no add button.
inline bool TwoQueryHidesAdd(const QString& extraCondition) { return extraCondition == QStringLiteral("loginflag=1"); }

}  // namespace qv
