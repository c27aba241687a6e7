// Lines copied from a source table: by the line field's type, the skipped and
// missing columns, an owner's item continuing from its last charge, and a
// post that fails in the middle.
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/receipts/copy/SourceHeader.h"
#include "client/receipts/copy/SourceLines.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

using namespace qv;

namespace {

// Leaving out the time gives midnight, which is the form the copied period dates are expected to
// have.
DateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return DateTime::fromParts(y, m, d, h, mi, s, ms);
}

// The line table: a few of each type the copy tells apart.
void MakeLines(MemTable& t) {
    // The three date columns have three different types on purpose: a Date, a TimeStamp and a
    // DateTime. The copy cuts the first two to the day and keeps the time of the third.
    t.addField("saleid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("startdate", FieldType::Date);
    t.addField("enddate", FieldType::TimeStamp);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("qty", FieldType::Float);
    t.addField("d_remark", FieldType::WideString, 255);
    t.addField("by_chargeitemno", FieldType::WideString, 50);
    t.addField("readat", FieldType::DateTime);
    t.addField("paid", FieldType::Boolean);
    t.open();
}

// An owner's fixed items as "v_aa_housechargeitemlist" gives them, plus a stamp and a flag.
void MakeItems(MemTable& t) {
    // Several columns differ in type from the line column of the same name: qty is an integer here
    // and a float there, while d_remark and by_chargeitemno are integers that go into text. The
    // columns housechargeitemid, remark, sf_smsqty and nosuchcolumn have no place in the line
    // table, so the copy must pass over them without failing.
    t.addField("housechargeitemid", FieldType::Int32);
    t.addField("saleid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("startdate", FieldType::DateTime);
    t.addField("enddate", FieldType::DateTime);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("qty", FieldType::Int32);
    t.addField("remark", FieldType::WideString, 255);
    t.addField("d_remark", FieldType::Int32);
    t.addField("by_chargeitemno", FieldType::Int32);
    t.addField("readat", FieldType::DateTime);
    t.addField("paid", FieldType::Boolean);
    t.addField("sf_smsqty", FieldType::Int32);
    t.addField("nosuchcolumn", FieldType::WideString, 10);
    t.open();
}

// The parameters are what the tests vary; the rest is fixed so that the expectations can be
// literal values. An empty Value for start or end leaves that date null.
void AddItem(MemTable& t, int chargeItem, Value start, Value end, double startQty, double endQty) {
    t.append();
    t.field("housechargeitemid").setInteger(900 + chargeItem);
    t.field("saleid").setInteger(7);
    t.field("chargeitemid").setInteger(chargeItem);
    t.field("startdate").setValue(start);
    t.field("enddate").setValue(end);
    t.field("startqty").setFloat(startQty);
    t.field("endqty").setFloat(endQty);
    t.field("qty").setInteger(3);
    t.field("remark").setString("物业");
    t.field("d_remark").setInteger(12);
    t.field("by_chargeitemno").setInteger(42);
    // The 750 milliseconds are there to be lost: the copied stamp must end at 18:30:15 with none
    // left.
    t.field("readat").setDateTime(At(2021, 3, 31, 18, 30, 15, 750));
    t.field("paid").setBoolean(true);
    t.field("sf_smsqty").setInteger(5);
    t.field("nosuchcolumn").setString("x");
    t.post();
}

// The value is read by row index, so the check does not depend on which record is current and does
// not move it.
std::string Date(const MemTable& t, int row, const char* f) {
    const Value& v = t.valueAt(row, t.fieldIndex(f));
    return IsNull(v) ? std::string("null") : FormatDateTime(std::get<DateTime>(v));
}

// The dates and readings are what the new line must hold, not what the source holds; the source
// row is the same in each case.
struct ContinuationCase {
    const char* name;
    int kind;
    const char* start;  // expected, "null" for none
    const char* end;
    double startQty, endQty;
};

TEST(CopySourceRows, CopiesByTheLineFieldsTypeAndContinuesAnOwnersItemsFromTheirLastCharge) {
    // The source period runs from 2021-01-01 to 2021-03-31 and its readings from 1000 to 1200. A
    // copied receipt keeps both pairs. For the three reminders the old end becomes the new start,
    // and the new end begins at the same point, so both dates are 2021-03-31 and both readings
    // 1200. The new line thus starts with no usage until someone enters the next reading.
    const ContinuationCase cases[] = {
        {"copied receipt keeps its own period", kCopiedReceipt, "2021-01-01 00:00:00", "2021-03-31 00:00:00", 1000,
         1200},
        {"charge reminder", kChargeReminder, "2021-03-31 00:00:00", "2021-03-31 00:00:00", 1200, 1200},
        {"contract reminder", kContractReminder, "2021-03-31 00:00:00", "2021-03-31 00:00:00", 1200, 1200},
        {"owner reminder", kOwnerReminder, "2021-03-31 00:00:00", "2021-03-31 00:00:00", 1200, 1200},
    };
    for (const ContinuationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are new for each case, because the copy closes its source and the line
        // checks expect exactly one record.
        MemTable items, lines;
        MakeItems(items);
        MakeLines(lines);
        // The times 08:15 and 23:59:59 are given so that a copy which forgets to cut them off
        // shows up in the two period dates.
        AddItem(items, 64, Value{At(2021, 1, 1, 8, 15)}, Value{At(2021, 3, 31, 23, 59, 59)}, 1000, 1200);
        // The result is the number of lines added.
        ASSERT_EQ(CopySourceRows(items, lines, c.kind), 1);
        ASSERT_EQ(lines.recordCount(), 1);
        EXPECT_EQ(Date(lines, 0, "startdate"), c.start) << "the date part only";
        EXPECT_EQ(Date(lines, 0, "enddate"), c.end) << "a stamp takes the date part too";
        EXPECT_DOUBLE_EQ(lines.field("startqty").asFloat(), c.startQty);
        EXPECT_DOUBLE_EQ(lines.field("endqty").asFloat(), c.endQty);
        EXPECT_DOUBLE_EQ(lines.field("qty").asFloat(), 3);
        EXPECT_EQ(lines.field("chargeitemid").asInteger(), 64);
        EXPECT_EQ(Date(lines, 0, "readat"), "2021-03-31 18:30:15") << "a date-time to the second";
        EXPECT_EQ(std::get<DateTime>(lines.field("readat").value()).msec(), 0);
        EXPECT_TRUE(lines.field("paid").asBoolean());
        EXPECT_EQ(lines.field("by_chargeitemno").asString(), "42") << "a number into a text field";
        EXPECT_EQ(lines.field("d_remark").asString(), "12") << "the line's own note, not the item's remark";
        EXPECT_TRUE(lines.field("saleid").isNull()) << "the source's keys are never copied";
        EXPECT_FALSE(items.isOpen()) << "the source is closed afterwards";
    }
}

TEST(CopySourceRows, AnItemNeverChargedGivesALineWithoutDatesAndEmptyValuesClear) {
    MemTable items, lines;
    MakeItems(items);
    MakeLines(lines);
    // The start date is filled and the end date is not. Continuation looks at the end alone, so a
    // missing end gives two empty dates, while the readings still continue from 120 whatever the
    // dates are.
    AddItem(items, 65, Value{At(2020, 5, 1)}, Value{}, 100, 120);
    ASSERT_EQ(CopySourceRows(items, lines, kOwnerReminder), 1);
    EXPECT_EQ(Date(lines, 0, "startdate"), "null") << "the item's own start date is never taken";
    EXPECT_EQ(Date(lines, 0, "enddate"), "null");
    EXPECT_DOUBLE_EQ(lines.field("startqty").asFloat(), 120);
    EXPECT_DOUBLE_EQ(lines.field("endqty").asFloat(), 120);
}

TEST(CopySourceRows, ARowWhosePostFailsEndsTheCopyWithTheEarlierLinesKept) {
    MemTable items, lines;
    MakeItems(items);
    MakeLines(lines);
    for (int item : {61, 62, 63}) AddItem(items, item, Value{}, Value{}, 0, 0);
    int posts = 0;
    // The hook runs inside post, before the record is stored, so throwing there stands for a line
    // table that refuses the row. It refuses only the second item and counts each attempt.
    lines.beforePost = [&posts](MemTable& t) {
        ++posts;
        if (t.field("chargeitemid").asInteger() == 62) throw std::runtime_error("refused");
    };
    // The failure does not come out as an exception. The caller sees it only as a count lower than
    // the number of source rows, here 1 of 3.
    EXPECT_EQ(CopySourceRows(items, lines, kOwnerReminder), 1);
    EXPECT_EQ(posts, 2) << "the row after the failed one is not tried";
    ASSERT_EQ(lines.recordCount(), 1);
    // Browse state shows that the half-filled second line was dropped. Had it been left in edit,
    // the next move or post on the table would meet it again.
    EXPECT_EQ(lines.state(), TableState::Browse);
    EXPECT_EQ(lines.recNo(), 0);
    EXPECT_EQ(lines.field("chargeitemid").asInteger(), 61);
    // The source is closed on the failing path as well as after a full copy.
    EXPECT_FALSE(items.isOpen());
}

TEST(CopySourceRows, TheFirstOfSeveralLinesIsCurrentAfterwards) {
    MemTable items, lines;
    MakeItems(items);
    MakeLines(lines);
    for (int item : {61, 62, 63}) AddItem(items, item, Value{}, Value{}, 0, 0);
    EXPECT_EQ(CopySourceRows(items, lines, kContractReminder), 3);
    // Appending leaves the last new line current, so the copy has to move back to the first before
    // it returns.
    EXPECT_EQ(lines.recNo(), 0);
    EXPECT_EQ(lines.field("chargeitemid").asInteger(), 61);
}

}  // namespace
