#pragma once
// Bill-number rules as the "编号设置" tab edits them: one row of xt_billconfig
// per kind of bill (prefix, date part, separator, width of the running
// number). When a row is posted its rule kind and start number are brought
// back into the offered choices and its example number is computed for
// today, so the administrator sees what today's first number looks like.
// The server numbers the bills; nothing here is refused or shown.
#include <QDate>
#include <QString>
#include <QStringList>

namespace qv {

class MemTable;

// "年", "年月", "月年", "年月日", "月日年", "自定义" (the list of the 编号方式 drop-down).
const QStringList& BillCodeTypes();
// "01" … "00000001" (the list of the 起始编号 drop-down).
const QStringList& BillStartNumbers();
// An empty entry, "-", "." (the list of the 分隔符 drop-down).
const QStringList& BillSeparators();

struct BillRule {
    QString billmark;    // prefix
    QString codetype;    // date part kind
    QString separator;   // empty when the field is null
    QString startno;     // first running number, fixes the width
    bool dateseparator = false;
};

// Kind and start number outside the choices (exact comparison) become
// "自定义" and "0001".
void CorrectBillRule(BillRule& rule);
// The date part of the kind for the day: "2021-06-26" with separator "-" on,
// "20210626" with it off; empty for "自定义" and for a kind outside the choices.
QString BillDatePart(const BillRule& rule, const QDate& day);
// billmark + S + D + S + startno, or billmark + S + startno without a date part.
QString BillExample(const BillRule& rule, const QDate& day);

// The before-post check of a rule row: the table's current row (its edit
// buffer while posting) is corrected and its "example" set, with the fields
// billmark, codetype, separator, startno, dateseparator and example.
void ApplyBillRuleCheck(MemTable& rules, const QDate& day);

}  // namespace qv
