// The example number and the corrections of a bill-number rule as a row is posted.
#include <gtest/gtest.h>

#include "client/shell/settings/BillNumberRules.h"
#include "common/MemTable.h"
#include "tests/client/shell/settings/SettingsTables.h"

using namespace qv;

namespace {

// A fixed day keeps the examples stable, and its one-digit month shows the zero padding.
const QDate kDay(2021, 6, 26);

// One rule as typed, with the example number expected from it; what only labels a failure.
struct ExampleCase {
    const char* what;
    const char* billmark;
    const char* codetype;
    const char* separator;
    const char* startno;
    // Decides whether the separator also goes between year, month and day; between mark, date and
    // number it is used either way.
    bool dateseparator;
    const char* example;
};

TEST(BillNumberRules, ExamplesOfTheRuleKinds) {
    const ExampleCase cases[] = {
        {"year-month-day with the date separator", "SK", "年月日", "-", "0001", true, "SK-2021-06-26-0001"},
        {"year-month-day without it", "SK", "年月日", "-", "0001", false, "SK-20210626-0001"},
        {"empty separator, date separator on", "SK", "年月日", "", "0001", true, "SK202106260001"},
        {"month-day-year with dots", "SK", "月日年", ".", "0001", true, "SK.06.26.2021.0001"},
        {"year ignores the date separator", "SK", "年", "-", "0001", true, "SK-2021-0001"},
        {"year-month", "YZ", "年月", "-", "001", true, "YZ-2021-06-001"},
        {"month-year without date separator", "YZ", "月年", "-", "001", false, "YZ-062021-001"},
        {"custom has no date part", "SK", "自定义", "-", "0001", true, "SK-0001"},
        {"a typed slash is used as it is", "SK", "年月日", "/", "01", true, "SK/2021/06/26/01"},
        {"eight digits", "", "年", "", "00000001", false, "202100000001"},
    };
    for (const auto& c : cases) {
        BillRule r{QString::fromUtf8(c.billmark), QString::fromUtf8(c.codetype), QString::fromUtf8(c.separator),
                   QString::fromUtf8(c.startno), c.dateseparator};
        // The correction runs before the example is built, as it does when a row is posted. These
        // values are all valid choices, so they must come through unchanged.
        CorrectBillRule(r);
        EXPECT_EQ(BillExample(r, kDay), QString::fromUtf8(c.example)) << c.what;
    }
    // The date part on its own carries neither the mark nor the start number, and no separator at
    // its ends.
    BillRule mdy{QStringLiteral("SK"), QStringLiteral("月日年"), QStringLiteral("."), QStringLiteral("0001"), true};
    EXPECT_EQ(BillDatePart(mdy, kDay), QStringLiteral("06.26.2021"));
}

TEST(BillNumberRules, ValuesOutsideTheChoicesAreReplaced) {
    struct Case {
        const char* codetype;
        const char* startno;
        const char* codetypeAfter;
        const char* startnoAfter;
    } cases[] = {
        {"年月日 ", "12", "自定义", "0001"},  // a trailing blank is not a choice; 12 is not a width
        {"", "", "自定义", "0001"},
        {"年月", "001", "年月", "001"},
        {"年月日", "000000001", "年月日", "0001"},  // nine digits
        {"YMD", "0001 ", "自定义", "0001"},
    };
    // The two fields are corrected independently: a bad codetype becomes 自定义 and a bad startno
    // becomes 0001, while a valid neighbour is kept. In the first case both change, in the fourth
    // only the number.
    for (const auto& c : cases) {
        BillRule r{QStringLiteral("SK"), QString::fromUtf8(c.codetype), QStringLiteral("-"),
                   QString::fromUtf8(c.startno), true};
        CorrectBillRule(r);
        EXPECT_EQ(r.codetype, QString::fromUtf8(c.codetypeAfter)) << c.codetype;
        EXPECT_EQ(r.startno, QString::fromUtf8(c.startnoAfter)) << c.startno;
    }
}

// The rule table as the server delivers it, with its null separators.
class RuleRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_test::AddRuleFields(t);
        t.beginLoad();
        // The separator is null, not empty, and "stored" is a text no rule could build, so an
        // untouched example can be told from a computed one.
        t.loadRow({int64_t(1), std::string("收据"), std::string("SK"), std::string("年月日"), Value{},
                   std::string("0001"), true, false, false, std::string("stored")});
        t.endLoad();
        // The check is hooked in after loading and runs on each later post; the fixed day replaces
        // today's date.
        t.beforePost = [](MemTable& m) { ApplyBillRuleCheck(m, kDay); };
    }
    // Shows null as a visible mark, so that a null separator and an empty one cannot be confused
    // in a comparison.
    std::string text(const char* f) { return t.field(f).isNull() ? "<null>" : t.field(f).asString(); }
    MemTable t;
};

TEST_F(RuleRowTest, PostingAnEditCorrectsItAndSetsTheExample) {
    EXPECT_EQ(text("example"), "stored");  // as loaded, the server's own example
    // Setting the value also posts the row, so the correction and the new example can be read back
    // at once.
    t.setValueAt(0, t.fieldIndex("codetype"), std::string("年月日 "));
    EXPECT_EQ(text("codetype"), "自定义");
    EXPECT_EQ(text("example"), "SK0001");  // a null separator counts as empty
    EXPECT_EQ(text("separator"), "<null>");  // and is left null
    t.setValueAt(0, t.fieldIndex("separator"), std::string("-"));
    // The date separator is still on from loading, so year and month are joined with the new "-":
    // SK, 2021-06 and 0001.
    t.setValueAt(0, t.fieldIndex("codetype"), std::string("年月"));
    EXPECT_EQ(text("example"), "SK-2021-06-0001");
    t.setValueAt(0, t.fieldIndex("dateseparator"), false);  // a check box posts at once
    EXPECT_EQ(text("example"), "SK-202106-0001");
    t.setValueAt(0, t.fieldIndex("startno"), std::string("12"));
    EXPECT_EQ(text("startno"), "0001");
    // All of it is one modified row of the change log, ready for the save.
    EXPECT_EQ(t.changeCount(), 1);
    EXPECT_EQ(t.rowStateAt(0), RowState::Modified);
}

}  // namespace
