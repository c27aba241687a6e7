/*
 * Pins down the small text helpers of the client, from SQL quoting and name codes to ID-card
 * birthdays and URL encoding, along with the read-only marking of table fields. Functions with
 * many edge cases are run through a table whose input or expected text is added to the failure
 * message. The mobile number and birthday functions answer unusable input with an empty string,
 * not with an error.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <QRegularExpression>
#include <QSet>

#include "common/MemTable.h"
#include "client/core/text/TextUtils.h"

namespace {

TEST(TextUtils, QStringOverloadsConvert) {
    EXPECT_EQ(qv::QuoteSql(QStringLiteral("张三's 'x'")), QStringLiteral("张三''s ''x''"));
    EXPECT_EQ(qv::QuoteSql(QString()), QString());
    // Each Chinese character gives its pinyin initial and the digit stays: 东 D, 方 F, 3, 号 H, 楼 L.
    EXPECT_EQ(qv::MakeNameCode(QStringLiteral("东方3号楼")), QStringLiteral("DF3HL"));
    EXPECT_EQ(qv::MakeNameCode(QString()), QString());
    // 120 * 2.5 is 300, plus 1 is 301, and a whole result is written without decimals.
    EXPECT_EQ(qv::EvalFormula(QStringLiteral("120 * 2.5 + 1")), QStringLiteral("301"));
    // A bad formula returns the error message as its result, so callers must not take every result
    // for a number.
    EXPECT_EQ(qv::EvalFormula(QStringLiteral("面积*2")), QStringLiteral("公式错误，公式含有非法运算符！"));
}

// Positions count from 1, and an index below 1 is treated as 1: (0, 2) gives two characters, not
// one. A count past the end is cut off, and a count of zero or less gives an empty text.
TEST(SubStr, Cases) {
    struct Case {
        const char16_t* text;
        int index, count;
        const char16_t* result;
    } cases[] = {
        {u"甲乙丙", 3, 5, u"丙"}, {u"甲乙丙", 4, 1, u""},   {u"甲乙丙", 0, 2, u"甲乙"}, {u"甲乙丙", 1, 0, u""},
        {u"甲乙丙", -5, 1, u"甲"}, {u"甲乙丙", 2, 1, u"乙"}, {u"a,b,", 1, 3, u"a,b"},   {u"", 1, 1, u""},
        {u"甲乙丙", 2, -1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::SubStr(QString::fromUtf16(c.text), c.index, c.count), QString::fromUtf16(c.result))
            << c.index << "," << c.count;
}

TEST(SetFieldsReadOnly, SetsEveryField) {
    qv::MemTable table;
    table.addField("houseid", qv::FieldType::Int32);
    table.addField("name", qv::FieldType::WideString, 50);
    table.addField("amt", qv::FieldType::Float);
    // One field starts out read-only, so the calls work on a mixed state. Clearing does not bring
    // back the earlier setting: this field ends up writable too.
    table.setReadOnly("name", true);
    qv::SetFieldsReadOnly(table, true);
    for (const auto& def : table.fieldDefs()) EXPECT_TRUE(def.readOnly) << def.name;
    qv::SetFieldsReadOnly(table, false);
    for (const auto& def : table.fieldDefs()) EXPECT_FALSE(def.readOnly) << def.name;
}

TEST(NewGuidString, RegistryFormAndNew) {
    const QRegularExpression form(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString g = qv::NewGuidString();
        // 32 hex digits, 4 hyphens and 2 braces make 38.
        EXPECT_EQ(g.size(), 38);
        EXPECT_TRUE(form.match(g).hasMatch()) << g.toStdString();
        seen.insert(g);
    }
    // The set drops duplicates, so 20 entries mean that no GUID came twice.
    EXPECT_EQ(seen.size(), 20);
}

// Spaces are dropped first, then the first 11 characters must be plain ASCII digits with an
// accepted prefix. What follows them is ignored, so an extension after the number does no harm.
TEST(CheckMobileNo, Cases) {
    struct Case {
        const char16_t* text;
        const char16_t* number;
    } cases[] = {
        {u"138 1234 5678", u"13812345678"},
        {u" 139 0000 0000 ", u"13900000000"},
        {u"1381234567", u""},             // 10 digits
        {u"12812345678", u""},            // no mobile prefix
        {u"14812345678", u""},
        {u"11012345678", u""},
        {u"13812345678转8001", u"13812345678"},
        {u"13812345678 9", u"13812345678"},
        {u"13a12345678", u""},
        {u"1381234567x", u""},
        {u"13-12345678", u""},            // a sign is no digit
        {u"13+12345678", u""},
        {u"13８12345678", u""},           // full-width digit
        {u"", u""},
        {u"15012345678", u"15012345678"}, {u"16012345678", u"16012345678"}, {u"17012345678", u"17012345678"},
        {u"18012345678", u"18012345678"}, {u"19012345678", u"19012345678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::CheckMobileNo(QString::fromUtf16(c.text)), QString::fromUtf16(c.number))
            << QString::fromUtf16(c.text).toStdString();
}

// With 15 characters the date is the six digits from the seventh on, and the century is 19: 850312
// becomes 1985-03-12. With 18 characters it is eight digits from the same place. The date must
// exist in the calendar, which has no year 0 in QDate.
TEST(BirthdayFromIdCard, Cases) {
    struct Case {
        const char* id;
        const char* birthday;
    } cases[] = {
        {"110105850312123", "1985-03-12"},      // 15 characters, two-digit year
        {"11010519850312123X", "1985-03-12"},   // 18 characters
        {"110105200002291234", "2000-02-29"},
        {"110105000229123", ""},                // 1900 had no 29 February
        {"110105198502301234", ""},             // 30 February
        {"110105198513011234", ""},             // month 13
        {"110105198500101234", ""},             // month 0
        {"1101051985O3121234", ""},             // a letter O among the date digits
        {"11010519850312123", ""},              // 17 characters
        {"", ""},
        {"110105000003121234", ""},             // year 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::BirthdayFromIdCard(QString::fromLatin1(c.id)), QString::fromLatin1(c.birthday)) << c.id;
}

// Halves round away from zero: 22.25 gives 22.3, where rounding to even would give 22.2. A
// negative value that rounds to zero loses its sign.
TEST(FormatOneDecimal, Cases) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {{22.2, "22.2"}, {3, "3.0"}, {22.25, "22.3"}, {0.05, "0.1"}, {-0.05, "-0.1"}, {0.04, "0.0"},
                 {-0.04, "0.0"}};
    for (const auto& c : cases) EXPECT_EQ(qv::FormatOneDecimal(c.value), QString::fromLatin1(c.text)) << c.value;
}

// Other characters are encoded as their UTF-8 bytes, so 张 becomes three escapes. Slash, colon and
// @ stay, which keeps the structure of a path.
TEST(UrlPathEncode, Cases) {
    struct Case {
        const char16_t* text;
        const char* encoded;
    } cases[] = {
        {u"abcXYZ019-._~", "abcXYZ019-._~"},
        {u"张三", "%E5%BC%A0%E4%B8%89"},
        {u"a b", "a%20b"},
        {u"a/b:c@d", "a/b:c@d"},
        {u"a&b=c+d?e#f%g", "a%26b%3Dc%2Bd%3Fe%23f%25g"},  // nothing can add query parameters
        {u"<\"x\">", "%3C%22x%22%3E"},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::UrlPathEncode(QString::fromUtf16(c.text)), QString::fromLatin1(c.encoded)) << c.encoded;
}

}  // namespace
