/*
 * Turns numbers and dates into display text by following a pattern. For numbers the pattern is
 * split into sections, one is chosen by the sign of the value, and FormatSection fills it with the
 * magnitude, so the sign is settled outside it. Dates take a separate path, a single left-to-right
 * scan that replaces runs of the same letter.
 */
#include "client/platform/report/Formats.h"

#include <QStringList>
#include <cmath>

#include "common/money/Amounts.h"

namespace qv::report {

namespace {

// Splits on ';' outside quotes.
QStringList Sections(const QString& pattern) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        // The quotes stay in the section text, because FormatSection still needs them to tell
        // literals from placeholders.
        cur += c;
    }
    // The last section is added even when empty, so the list has at least one entry and
    // sections[0] is valid for an empty pattern.
    out << cur;
    return out;
}

bool IsPlaceholder(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

QString GroupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: for "1234567" commas go in at i = 1 and i = 4, giving 1,234,567.
        // The test for i > 0 keeps "123" from starting with one.
        if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Expects a magnitude without sign. "#,##0.00" with 1234.5 needs one integer digit and two
// decimals, is fixed to "1234.50" and comes out as 1,234.50.
QString FormatSection(const QString& section, double magnitude) {
    QString prefix, suffix, placeholders;
    bool seenPlaceholder = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        // Once literal text has followed the digits, later placeholder characters are plain text
        // too: in "0元0角" only the first 0 is filled.
        if (IsPlaceholder(c) && suffix.isEmpty()) {
            seenPlaceholder = true;
            placeholders += c;
        } else {
            (seenPlaceholder ? suffix : prefix) += c;
        }
    }
    // A section of pure text, such as a zero section "零", shows no number.
    if (!seenPlaceholder) return prefix;

    const qsizetype dot = placeholders.indexOf(QLatin1Char('.'));
    const QString intPattern = dot < 0 ? placeholders : placeholders.left(dot);
    const QString fracPattern = dot < 0 ? QString() : placeholders.mid(dot + 1);
    const int minInt = static_cast<int>(intPattern.count(QLatin1Char('0')));
    const bool thousands = intPattern.contains(QLatin1Char(','));
    const int minFrac = static_cast<int>(fracPattern.count(QLatin1Char('0')));
    // "0" decimals are kept and "#" decimals are dropped when they are trailing zeros: "0.##"
    // rounds to two places, then shows 1.5 as 1.5 and 2 as 2.
    const int maxFrac = minFrac + static_cast<int>(fracPattern.count(QLatin1Char('#')));

    const QString fixed = QString::fromStdString(FormatFixed(magnitude, maxFrac));
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    // Leading zeros are stripped and then padded back to the number of "0" in the pattern. So 0.5
    // gives ".50" with "#.00", and 7 gives "007" with "000".
    QString ip = point < 0 ? fixed : fixed.left(point);
    QString fp = point < 0 ? QString() : fixed.mid(point + 1);
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
    while (ip.startsWith(QLatin1Char('0'))) ip.remove(0, 1);
    while (ip.size() < minInt) ip.prepend(QLatin1Char('0'));
    // Grouping follows the padding so that added zeros count: 12 with "0,000" becomes 0,012.
    if (thousands) ip = GroupThousands(ip);
    QString number = ip;
    if (!fp.isEmpty()) number += QLatin1Char('.') + fp;
    return prefix + number + suffix;
}

bool HasNonZeroDigit(const QString& s) {
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0')) return true;
    return false;
}

QString Pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

}  // namespace

QString FormatNumberPattern(const QString& pattern, double value) {
    // Infinity and NaN have no digits to place, so the pattern is bypassed.
    if (!std::isfinite(value)) return QString::fromStdString(FormatFixed(value, 0));
    const QStringList sections = Sections(pattern);
    // The negative section gets the positive magnitude and must show the sign itself: -5 with
    // "0.00;(0.00)" gives (5.00). An empty section falls through to the first one.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) return FormatSection(sections[1], -value);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) return FormatSection(sections[2], 0);
    const QString text = FormatSection(sections[0], std::fabs(value));
    // The minus goes before the prefix, as in -¥5.00. It is left out when rounding leaves nothing
    // but zeros, so -0.001 with "0.00" shows 0.00.
    if (value < 0 && HasNonZeroDigit(text)) return QLatin1Char('-') + text;
    return text;
}

QString FormatDatePattern(const QString& pattern, const DateTime& d) {
    static const char* const kWeekdays[] = {"一", "二", "三", "四", "五", "六", "日"};
    QString out;
    // Decides what "m" means: in "yyyy-mm-dd hh:mm" the first is the month, the second the minute.
    // Literals and quoted text do not reset it, so the colon between hour and minute does no harm.
    bool lastWasHour = false;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    // Length of the run of one letter starting at i, in either case; c must be lower-case.
    auto run = [&](QChar c) {
        qsizetype k = i;
        while (k < n && pattern[k].toLower() == c) ++k;
        return static_cast<int>(k - i);
    };
    while (i < n) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote that is never closed takes the rest of the pattern as literal text.
            const qsizetype end = pattern.indexOf(c, i + 1);
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const int len = run(lc);
        if (lc == QLatin1Char('y')) {
            out += len <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
        } else if (lc == QLatin1Char('m')) {
            if (lastWasHour && len <= 2) out += len == 2 ? Pad(d.minute(), 2) : QString::number(d.minute());
            else out += len >= 2 ? Pad(d.month(), 2) : QString::number(d.month());
        } else if (lc == QLatin1Char('d')) {
            // The table starts with Monday, so dayOfWeek() has to run from 1 for Monday to 7 for
            // Sunday.
            if (len >= 4) out += QStringLiteral("星期") + QString::fromUtf8(kWeekdays[d.dayOfWeek() - 1]);
            else if (len == 3) out += QStringLiteral("周") + QString::fromUtf8(kWeekdays[d.dayOfWeek() - 1]);
            else out += len == 2 ? Pad(d.day(), 2) : QString::number(d.day());
        } else if (lc == QLatin1Char('h')) {
            out += len >= 2 ? Pad(d.hour(), 2) : QString::number(d.hour());
        } else if (lc == QLatin1Char('n')) {
            out += len >= 2 ? Pad(d.minute(), 2) : QString::number(d.minute());
        } else if (lc == QLatin1Char('s')) {
            out += len >= 2 ? Pad(d.second(), 2) : QString::number(d.second());
        } else if (lc == QLatin1Char('z')) {
            out += len >= 3 ? Pad(d.msec(), 3) : QString::number(d.msec());
        } else {
            // Literals advance by one character, not by the run length, so repeated ones are all
            // copied.
            out += c;
            ++i;
            continue;
        }
        lastWasHour = lc == QLatin1Char('h');
        i += len;
    }
    return out;
}

}  // namespace qv::report
