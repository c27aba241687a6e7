/*
 * Bridges QString and the UTF-8 std::string functions of the common library, and adds small checks
 * and formatters for SQL text, mobile numbers, identity cards and URLs. The functions keep no
 * state between calls. The mobile and identity-card checks answer unusable input with an empty
 * text, not with an error.
 */
#include "client/core/text/TextUtils.h"

#include <QDate>
#include <QUrl>
#include <QUuid>

#include "common/money/Amounts.h"
#include "common/money/Formula.h"
#include "common/MemTable.h"
#include "common/text/NumberText.h"
#include "common/text/Pinyin.h"
#include "common/text/SqlQuote.h"

namespace qv {

namespace {
std::string Utf8(const QString& s) { return s.toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

// False for an empty text, so callers need no separate length test.
bool AllAsciiDigits(QStringView s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return !s.isEmpty();
}
}  // namespace

QString QuoteSql(const QString& text) {
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

QString MakeNameCode(const QString& name) {
    if (name.isEmpty()) return {};
    return FromUtf8(MakeNameCode(Utf8(name)));
}

// The string_view argument selects the common overload; passing the QString would call this
// function again. The temporary string lives until the call has returned.
bool IsPlainNumber(const QString& text) { return IsPlainNumber(std::string_view(Utf8(text))); }

std::optional<double> ParsePlainNumber(const QString& text) {
    return ParsePlainNumber(std::string_view(Utf8(text)));
}

QString EvalFormula(const QString& formula) { return FromUtf8(EvalFormula(std::string_view(Utf8(formula)))); }

QString SubStr(const QString& text, int index, int count) {
    if (count < 1) return {};
    // For "abcde", index 0 and count 2 give "ab", index 4 and count 5 give "de", and index 6 gives
    // nothing.
    if (index < 1) index = 1;
    if (index > text.size()) return {};
    return text.mid(index - 1, count);
}

void SetFieldsReadOnly(MemTable& table, bool readOnly) {
    for (int i = 0; i < table.fieldCount(); ++i) table.setReadOnly(table.fieldDef(i).name, readOnly);
}

QString NewGuidString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QString CheckMobileNo(const QString& text) {
    QString s = text;
    s.remove(u' ');
    if (s.size() < 11) return {};
    static const char16_t* const kPrefixes[] = {u"13", u"15", u"16", u"17", u"18", u"19"};
    // A country code in front is not skipped: "+86…" has the head "+8" and gives an empty text.
    const QStringView head = QStringView(s).left(2);
    bool known = false;
    for (const char16_t* p : kPrefixes) known = known || head == QStringView(p);
    if (!known) return {};
    // Cut before the digit test, so letters after the eleventh character do not spoil the number.
    s.truncate(11);
    // Digits only: a sign or letters would make no number a message can reach.
    if (!AllAsciiDigits(s)) return {};
    return s;
}

QString BirthdayFromIdCard(const QString& idCard) {
    QString year, month, day;
    // The 15-character form has a two-digit year: "850712" from the seventh character on gives
    // 1985-07-12.
    if (idCard.size() == 15) {
        year = QStringLiteral("19") + idCard.mid(6, 2);
        month = idCard.mid(8, 2);
        day = idCard.mid(10, 2);
    } else if (idCard.size() == 18) {
        year = idCard.mid(6, 4);
        month = idCard.mid(10, 2);
        day = idCard.mid(12, 2);
    } else {
        return {};
    }
    // Checked first because toInt would also accept a sign or surrounding spaces.
    if (!AllAsciiDigits(year) || !AllAsciiDigits(month) || !AllAsciiDigits(day)) return {};
    const int y = year.toInt();
    if (y < 1 || y > 9999) return {};
    const QDate date(y, month.toInt(), day.toInt());
    // Rejects days the calendar lacks, such as 02-30.
    if (!date.isValid()) return {};
    return date.toString(u"yyyy-MM-dd");
}

QString FormatOneDecimal(double value) { return FromUtf8(FormatFixed(value, 1)); }

QString UrlPathEncode(const QString& text) {
    // Unreserved characters stay as they are, and so do the path characters
    // that mean nothing special inside a query value.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("/!$'()*,;:@")));
}

}  // namespace qv
