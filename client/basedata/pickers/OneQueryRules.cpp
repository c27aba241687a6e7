/*
 * Turns the name of a listed table into what a picker needs: the key and captions of its rows, the
 * SQL condition of its reads and the rule of its add button. A condition grows in steps, first the
 * start or search text, then the clauses OneQueryReadCondition appends. The clauses name their
 * columns through the alias "a", so a read has to give the table that alias.
 */
#include "client/basedata/pickers/OneQueryRules.h"

#include "client/basedata/dictionaries/DictionaryKinds.h"
#include "client/core/rights/Rights.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

const QString kAreaTable = QStringLiteral("aa_department");
const QString kStaffTable = QStringLiteral("aa_staff");

bool SameTable(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The dictionary kind that alone fills the table; nullptr for the shared
// remark table and for tables that are no dictionary.
const DictionaryKind* SoleKindOf(const QString& table) {
    for (const DictionaryKind& k : DictionaryKinds())
        if (k.typeFlag < 0 && SameTable(k.tableName, table)) return &k;
    return nullptr;
}

}  // namespace

OneQueryKind OneQueryKindOf(const QString& table, const QString& callerKeyField) {
    if (const DictionaryKind* k = SoleKindOf(table)) return {k->keyField, k->fieldCaption, k->kindName};
    return {callerKeyField, {}, {}};
}

QString OneQuerySearchCondition(const QString& typed) {
    const QString t = QuoteSql(typed);
    if (t.isEmpty()) return OneQueryStartCondition();
    // Typed "ab" gives " (a.name like '%ab%' or a.namecode like '%ab%')"; the brackets hold the
    // "or" together when "and" clauses follow.
    return QStringLiteral(" (a.name like '%") + t + QStringLiteral("%' or") + QStringLiteral(" a.namecode like '%") + t +
           QStringLiteral("%')");
}

QString OneQueryReadCondition(const QString& condition, const QString& extraCondition, const QString& baseTable,
                              const QString& departmentCondition) {
    QString c = condition + QStringLiteral(" and a.useflag=0");
    if (!extraCondition.isEmpty()) c += QStringLiteral(" and ") + extraCondition;
    if ((SameTable(baseTable, kAreaTable) || SameTable(baseTable, kStaffTable)) && !departmentCondition.isEmpty())
        c += QStringLiteral(" and ") + departmentCondition;
    return c;
}

OneQueryAddRule OneQueryAddRuleOf(const QString& baseTable) {
    // The right and the refusal text come from the same code, so the message cannot name another
    // right than the rule holds.
    auto rule = [](OneQueryEditor editor, const char* code) {
        const QString right = QString::fromLatin1(code);
        return OneQueryAddRule{editor, right, RightRefusalText(right, MenuPathForCommand(right, true))};
    };
    if (SameTable(baseTable, kAreaTable)) return rule(OneQueryEditor::Area, "0100303");
    if (SoleKindOf(baseTable)) return rule(OneQueryEditor::Dictionary, "0100103");
    return {};
}

}  // namespace qv
