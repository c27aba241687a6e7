/*
 * Holds the choices offered for bill-number rules and turns a rule into its example number.
 * ApplyBillRuleCheck is the entry point for a table row: it reads the fields into a BillRule, has
 * CorrectBillRule bring kind and start number back into the choices, then writes the example that
 * BillExample builds around BillDatePart. The lists are both what the grid's drop-downs offer and
 * what the correction accepts, so a changed entry affects both.
 */
#include "client/shell/settings/BillNumberRules.h"

#include "common/MemTable.h"

namespace qv {

const QStringList& BillCodeTypes() {
    static const QStringList list{QStringLiteral("年"),     QStringLiteral("年月"),   QStringLiteral("月年"),
                                  QStringLiteral("年月日"), QStringLiteral("月日年"), QStringLiteral("自定义")};
    return list;
}

const QStringList& BillStartNumbers() {
    static const QStringList list{QStringLiteral("01"),     QStringLiteral("001"),     QStringLiteral("0001"),
                                  QStringLiteral("00001"),  QStringLiteral("000001"),  QStringLiteral("0000001"),
                                  QStringLiteral("00000001")};
    return list;
}

const QStringList& BillSeparators() {
    static const QStringList list{QString(), QStringLiteral("-"), QStringLiteral(".")};
    return list;
}

void CorrectBillRule(BillRule& rule) {
    // The match is exact, so a start number "1" becomes "0001" and a kind with a trailing blank
    // becomes "自定义". The separator is not checked against its list.
    if (!BillCodeTypes().contains(rule.codetype)) rule.codetype = QStringLiteral("自定义");
    if (!BillStartNumbers().contains(rule.startno)) rule.startno = QStringLiteral("0001");
}

QString BillDatePart(const BillRule& rule, const QDate& day) {
    const QString y = day.toString(QStringLiteral("yyyy"));
    const QString m = day.toString(QStringLiteral("MM"));
    const QString d = day.toString(QStringLiteral("dd"));
    // Year, month and day are joined with the separator only when the date part carries it.
    const QString s = rule.dateseparator ? rule.separator : QString();
    const QString& k = rule.codetype;
    if (k == QStringLiteral("年")) return y;
    if (k == QStringLiteral("年月")) return y + s + m;
    if (k == QStringLiteral("月年")) return m + s + y;
    // For 2021-06-26 with separator "." this gives "2021.06.26", or "20210626" when dateseparator
    // is off.
    if (k == QStringLiteral("年月日")) return y + s + m + s + d;
    if (k == QStringLiteral("月日年")) return m + s + d + s + y;
    return QString();
}

QString BillExample(const BillRule& rule, const QDate& day) {
    const QString date = BillDatePart(rule, day);
    // Without a date part only one separator is written: prefix "A", "-" and "0001" give "A-0001",
    // not "A--0001". The separators around the date do not depend on dateseparator, so with it off
    // the result is "A-20210626-0001".
    if (date.isEmpty()) return rule.billmark + rule.separator + rule.startno;
    return rule.billmark + rule.separator + date + rule.separator + rule.startno;
}

namespace {

QString TextOf(MemTable& t, const char* name) {
    auto f = t.findField(name);
    if (!f || f->isNull()) return QString();
    return QString::fromStdString(f->asString());
}

bool FlagOf(MemTable& t, const char* name) {
    auto f = t.findField(name);
    if (!f || f->isNull()) return false;
    // A value that does not convert to a boolean counts as off, so the check still reaches the
    // example.
    try {
        return f->asBoolean();
    } catch (const MemTableError&) {
        return false;
    }
}

void SetText(MemTable& t, const char* name, const QString& value) {
    // A table without the field is left as it is.
    if (auto f = t.findField(name)) f->setString(value.toStdString());
}

}  // namespace

void ApplyBillRuleCheck(MemTable& rules, const QDate& day) {
    BillRule rule;
    rule.billmark = TextOf(rules, "billmark");
    rule.codetype = TextOf(rules, "codetype");
    rule.separator = TextOf(rules, "separator");
    rule.startno = TextOf(rules, "startno");
    rule.dateseparator = FlagOf(rules, "dateseparator");
    // Keeps the values as read, to tell below which fields the correction changed.
    const BillRule typed = rule;
    CorrectBillRule(rule);
    // Only corrected fields are written, so an untouched null stays null.
    if (rule.codetype != typed.codetype) SetText(rules, "codetype", rule.codetype);
    if (rule.startno != typed.startno) SetText(rules, "startno", rule.startno);
    // Built from the corrected rule, so the example matches what the row now holds.
    SetText(rules, "example", BillExample(rule, day));
}

}  // namespace qv
