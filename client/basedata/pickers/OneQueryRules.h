#pragma once
// The rules of the one-column picker without its widgets: which kind of
// entries a listed table holds, the conditions its reads send, and what its
// add button may open.
#include <QString>

namespace qv {

// What the listed table is, as the picker's grid and its add button see it.
struct OneQueryKind {
    QString kindKeyField;  // the key of the picker's rows ("chargetypeid")
    QString shortCaption;  // the entry's name in the dictionary editor ("方式"); empty for areas
    QString longCaption;   // the kind's name ("收款方式"); empty for areas
};

// The dictionary kinds of one table each (the two receipt-remark kinds share a
// table and are not offered), and "aa_department" with the caller's key; any
// other table has the caller's key and no captions. Table names compare without case.
OneQueryKind OneQueryKindOf(const QString& table, const QString& callerKeyField);

// The condition before any search, and after an empty one.
inline QString OneQueryStartCondition() { return QStringLiteral(" 1=1"); }

// The search over name and mnemonic code; single quotes of the typed text
// are doubled, "%" and "_" keep their LIKE meaning. An empty text gives the
// start condition.
QString OneQuerySearchCondition(const QString& typed);

// The condition a read sends: the current condition, then the entries in
// use, the caller's extra condition and, for areas and staff, the operator's
// own-area clause (DepartmentCondition, empty when he is not restricted).
QString OneQueryReadCondition(const QString& condition, const QString& extraCondition, const QString& baseTable,
                              const QString& departmentCondition);

// The add button: which editor it opens, after which right, and the refusal
// shown without it.
enum class OneQueryEditor {
    None,        // a table without an editor of its own: the button is off
    Area,        // the residential area editor
    Dictionary,  // the dictionary entry editor with the kind's captions
};
struct OneQueryAddRule {
    OneQueryEditor editor = OneQueryEditor::None;
    QString right;    // 7-digit code
    QString refusal;  // the text shown when the right is missing
};
OneQueryAddRule OneQueryAddRuleOf(const QString& baseTable);

}  // namespace qv
