// The receipt record: digit columns, states and the readers of a row.
#include <gtest/gtest.h>

#include "client/receipts/logic/ReceiptFields.h"
#include "tests/client/receipts/logic/ReceiptFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The amount is split into digits from the hundredths upward, with at least three digits, so 0
// shows as 0.00. The mark follows the highest digit, and a minus sign takes a box in the same way,
// as -5 shows.
TEST(ReceiptFields, DigitColumnsInPositionOrder) {
    EXPECT_STREQ(kDigitColumns[0], "f1");
    EXPECT_STREQ(kDigitColumns[2], "y1");
    EXPECT_STREQ(kDigitColumns[6], "w1");
    EXPECT_STREQ(kDigitColumns[10], "yy1");
    EXPECT_STREQ(kDigitColumns[13], "qy1");
    struct Case {
        const char* what;
        double amount;
        const char* unit;
        std::array<const char*, 14> digits;
    } cases[] = {
        {"0 with a mark", 0, "¥", {"0", "0", "0", "¥", "", "", "", "", "", "", "", "", "", ""}},
        {"0 without a mark", 0, "", {"0", "0", "0", "", "", "", "", "", "", "", "", "", "", ""}},
        {"1234.5", 1234.5, "¥", {"0", "5", "4", "3", "2", "1", "¥", "", "", "", "", "", "", ""}},
        {"1234.5 without a mark", 1234.5, "", {"0", "5", "4", "3", "2", "1", "", "", "", "", "", "", "", ""}},
        // Twelve integer digits: the box above 佰亿 holds all the rest, the mark included.
        {"12 integer digits", 123456789012.34, "¥",
         {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "¥1"}},
        {"12 integer digits without a mark", 123456789012.34, "",
         {"4", "3", "2", "1", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1"}},
        {"a negative amount", -5, "", {"0", "0", "5", "-", "", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texts = DigitColumnTexts(c.amount, QString::fromUtf8(c.unit));
        // Thirteen boxes hold one digit each. 123456789012.34 has fourteen digits, so the last box
        // gets the leading 1, joined with the mark as ¥1 since no box is left for it.
        for (size_t p = 0; p < 14; ++p) EXPECT_EQ(texts[p], QString::fromUtf8(c.digits[p])) << kDigitColumns[p];
    }
}

TEST(ReceiptFields, SetDigitColumnsWritesTheRowsColumns) {
    MemTable t;
    test::MakeLineTable(t);
    t.append();
    // Writes into the row while it is still being inserted; no post is needed before the fields
    // can be read back.
    SetDigitColumns(t, 1234.5, QStringLiteral("¥"));
    EXPECT_EQ(t.field("y1").asString(), "4");
    EXPECT_EQ(t.field("w1").asString(), "¥");
    EXPECT_EQ(t.field("qy1").asString(), "");
    // Boxes above the mark are written as empty text and not left NULL, so unused positions are
    // overwritten as well.
    EXPECT_FALSE(t.field("qy1").isNull());
}

TEST(ReceiptFields, StateNames) {
    EXPECT_EQ(BillStateName(0), QStringLiteral("待审核"));
    EXPECT_EQ(BillStateName(1), QStringLiteral("已审核"));
    EXPECT_EQ(BillStateName(2), QStringLiteral("已作废"));
    // A number outside the known states gives an empty name, not an error.
    EXPECT_EQ(BillStateName(3), QString());
    // Ties the enum to the stored number: Voided must stay 2, or the name would no longer match
    // the state.
    EXPECT_EQ(BillStateName(static_cast<int>(BillState::Voided)), QStringLiteral("已作废"));
}

// NULL ids read as 0 and NULL texts as "", as the save compares them.
TEST(ReceiptFields, ReadersOfTheCurrentRow) {
    MemTable t;
    test::MakeHeaderTable(t);
    // Made while the table has no rows, and used unchanged after the append. The reader keeps no
    // values of its own but looks at the table's current row at each call, which is why saleId()
    // goes from 0 to 7.
    const ReceiptHeader h(t);
    EXPECT_EQ(h.saleId(), 0) << "no row";
    t.append();
    t.field("saleid").setInteger(7);
    t.field("billdate").setString("2021-06-26");
    t.field("linkman").setString("张三");
    t.field("bj_amt").setFloat(5.5);
    t.post();
    EXPECT_EQ(h.saleId(), 7);
    EXPECT_EQ(h.billDate(), QStringLiteral("2021-06-26"));
    EXPECT_EQ(h.linkMan(), QStringLiteral("张三"));
    EXPECT_EQ(h.phoneText(), QString());
    EXPECT_EQ(h.supervisorId(), 0);
    EXPECT_DOUBLE_EQ(h.arrearsPaid(), 5.5);
    EXPECT_DOUBLE_EQ(h.amountReceived(), 0);
    // A column the table lacks reads like a NULL one, so callers can ask for fields that a view
    // may not deliver.
    EXPECT_EQ(RowInt(t, "nosuchfield"), 0);
    EXPECT_EQ(RowText(t, "nosuchfield"), QString());

    // Texts read by the readers as numbers, dates and ids.
    MemTable s;
    s.addField("n", FieldType::WideString);
    s.addField("d", FieldType::WideString);
    s.addField("when", FieldType::DateTime);
    s.open();
    s.append();
    // Text that is no number must read as 0 through both number readers, without an error.
    s.field("n").setString("abc");
    s.field("d").setString("2021-06-26 08:00:00");
    s.field("when").setString("2021-06-26 08:30:00");
    s.post();
    EXPECT_DOUBLE_EQ(RowNumber(s, "n"), 0);
    EXPECT_EQ(RowInt(s, "n"), 0);
    // The time part is dropped whether the column holds text or a real date and time, so both can
    // be compared with a plain date.
    EXPECT_EQ(RowDateText(s, "d"), QStringLiteral("2021-06-26"));
    EXPECT_EQ(RowDateText(s, "when"), QStringLiteral("2021-06-26"));
}

}  // namespace
