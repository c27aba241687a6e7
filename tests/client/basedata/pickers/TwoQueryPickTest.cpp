// Taking a picked row into a receipt-shaped lines table: the charge item of a
// line, the owner's header values, and the lines rebuilt from the owner's
// fixed charge items, each line continuing where its item's last charge
// ended. The lines table records every post the way the receipt entry's line
// computation sees it.
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "client/basedata/pickers/TwoQueryPick.h"
#include "client/platform/model/CellRead.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ReceiptLines.h"

using namespace qv;

namespace {

// The receipt entry's line table (its fields the picks write, typed as the receipt lines view types them).
void LineFields(MemTable& t) { qv::test::ReceiptLineFields(t); }

// Joins 17 fields of row r with bars, in the order of this list, so each expected text below has
// to follow the same order. A field without a value leaves nothing between its bars, which keeps
// it apart from a 0.
QString Row(const MemTable& t, int r) {
    QStringList out;
    for (const char* f : {"chargeitemid", "by_chargeitemno", "by_chargeitemname", "d_remark", "by_chargeflag",
                          "by_cycleflag", "startdate", "enddate", "startqty", "endqty", "qty", "price", "by_stepid",
                          "by_gtflag", "by_gtrate", "by_dfrate", "by_calcformula"})
        out << CellText(t, r, f);
    return out.join(u'|');
}

// The current row as the line computation sees it at a post.
QString Current(MemTable& t) {
    // Reads through the current record and not by row number, because the hook runs before the
    // line has been posted. These seven fields show whether the line was complete at that moment.
    QStringList out;
    for (const char* f : {"chargeitemid", "startdate", "enddate", "startqty", "endqty", "qty", "price"})
        out << QString::fromStdString(t.field(f).asString());
    return out.join(u'|');
}

// The fixture stands in for the receipt entry: its lines table calls a hook before each post,
// which either records the line in posts or refuses it by throwing. Tests choose the refused item
// through refuseChargeItem; the hook reads it at every post, so it can be set at any time after
// SetUp.
class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        LineFields(lines);
        lines.beforePost = [this](MemTable& t) {
            // The refusal comes before the recording, so posts holds only the lines that were let
            // through.
            if (refuseChargeItem >= 0 && t.field("chargeitemid").asInteger() == refuseChargeItem)
                throw std::runtime_error("金额计算失败");
            posts << Current(t);
        };
    }
    // Makes a line look as if it had been read from the server: merging the change log means it no
    // longer counts as newly inserted, so deleting it later leaves a deleted row to be saved. The
    // post needed to create it is then cleared from posts, together with all earlier ones.
    void loadLine(int key, int chargeItem) {
        lines.append();
        lines.field("saledetailid").setInteger(key);
        lines.field("chargeitemid").setInteger(chargeItem);
        lines.post();
        lines.mergeChangeLog();
        posts.clear();
    }
    MemTable lines;
    QStringList posts;
    // No charge item has the key -1, so by default nothing is refused.
    int refuseChargeItem = -1;
};

// The charge items as "v_aa_chargeitemlist" lists them.
void ChargeItems(MemTable& t) {
    // The names here are those of the charge item list, not of the lines: tablecode has to arrive
    // as by_chargeitemno, name as by_chargeitemname, and chargeflag as by_chargeflag.
    for (const char* f : {"tablecode", "name", "by_calcformula"}) t.addField(f, FieldType::WideString, 50);
    for (const char* f : {"chargeitemid", "chargeflag", "cycleflag", "stepid", "gtflag"}) t.addField(f, FieldType::Int32);
    for (const char* f : {"price", "gtrate", "dfrate"}) t.addField(f, FieldType::Float);
    t.open();
    t.append();
    t.field("chargeitemid").setInteger(31);
    t.field("tablecode").setString("SF01");
    t.field("name").setString("物业费");
    t.field("chargeflag").setInteger(0);
    t.field("cycleflag").setInteger(1);
    t.field("price").setFloat(2.5);
    t.field("stepid").setInteger(2);
    t.field("gtflag").setInteger(1);
    t.field("gtrate").setFloat(0.5);
    t.field("dfrate").setFloat(10);
    t.field("by_calcformula").setString("面积*单价");
    t.post();
}

TEST_F(Lines, AChargeItemFillsTheCurrentLineAndPostsIt) {
    MemTable items;
    ChargeItems(items);
    // The number is the row of the picked item, counted from 0; -1 stands for no row.
    WriteChargeItemLine(lines, items, 0, QStringLiteral("2021-06-26"));
    ASSERT_EQ(lines.recordCount(), 1) << "an empty table gets its first line";
    EXPECT_EQ(lines.state(), TableState::Browse);
    // The empty place after the name is the note and the one after the start date is the end date.
    // The start date is the day passed in, both readings are 0, the quantity is 1, and the rest
    // comes from the item.
    EXPECT_EQ(Row(lines, 0), QStringLiteral("31|SF01|物业费||0|1|2021-06-26||0|0|1|2.5|2|1|0.5|10|面积*单价"));
    // There is exactly one post, and price and quantity are already in it. Posting field by field
    // would run the computation on a half-filled line.
    EXPECT_EQ(posts, QStringList{QStringLiteral("31|2021-06-26||0|0|1|2.5")});

    // A second line picked with the same item: nothing checks the other lines.
    loadLine(5, 0);
    lines.moveTo(1);
    // The line is already being edited, with a note and an end date not yet posted. The pick must
    // carry on with that edit, for starting afresh would lose both values.
    lines.edit();
    lines.field("d_remark").setString("留着");
    lines.field("enddate").setString("2021-07-31");
    WriteChargeItemLine(lines, items, 0, QStringLiteral("2021-06-27"));
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(Row(lines, 1), QStringLiteral("31|SF01|物业费|留着|0|1|2021-06-27|2021-07-31|0|0|1|2.5|2|1|0.5|10|面积*单价"))
        << "neither the note nor the end date is a charge item's";

    // From an empty list: the item's fields empty, the start, readings and quantity as always.
    WriteChargeItemLine(lines, items, -1, QStringLiteral("2021-06-28"));
    // Without an item row its fields are emptied, the price included, while the start date, the
    // readings 0 and 0 and the quantity 1 are still written.
    EXPECT_EQ(Row(lines, 1), QStringLiteral("|||留着|||2021-06-28|2021-07-31|0|0|1||||||"));
}

TEST_F(Lines, ARefusedPostLeavesTheLineInEditStateAndSaysWhy) {
    refuseChargeItem = 31;
    MemTable items;
    ChargeItems(items);
    EXPECT_THROW(WriteChargeItemLine(lines, items, 0, QStringLiteral("2021-06-26")), std::runtime_error);
    // The table was empty, so the line was being added and its state is Insert. It remains open
    // with its values, and the exception reaches the caller with the reason.
    EXPECT_EQ(lines.state(), TableState::Insert);
}

// The fixed items of an owner as "v_aa_housechargeitemlist" gives them, by charge item code.
struct Item {
    // The dates are texts, and an empty one means the date is not set. The same charge item may
    // occur in several rows, which is the case the rebuild has to merge.
    int chargeItem;
    const char* code;
    const char *start, *end;
    double endQty, qty, price;
    const char* remark;
};
// Values that no test varies get fixed numbers: the flags 1 and 5 differ, so that swapping them
// would show, and the two rates are 1. The item's name is made from its code, so SF01 becomes
// 项目SF01.
void FixedItems(MemTable& t, const std::vector<Item>& items) {
    for (const char* f : {"by_chargeitemno", "by_chargeitemname", "remark", "by_calcformula"})
        t.addField(f, FieldType::WideString, 50);
    for (const char* f : {"housechargeitemid", "chargeitemid", "by_chargeflag", "by_cycleflag", "by_stepid", "by_gtflag"})
        t.addField(f, FieldType::Int32);
    t.addField("startdate", FieldType::Date);
    t.addField("enddate", FieldType::Date);
    for (const char* f : {"endqty", "qty", "price", "by_gtrate", "by_dfrate"}) t.addField(f, FieldType::Float);
    t.open();
    int key = 1;
    for (const Item& i : items) {
        t.append();
        t.field("housechargeitemid").setInteger(key++);
        t.field("chargeitemid").setInteger(i.chargeItem);
        t.field("by_chargeitemno").setString(i.code);
        t.field("by_chargeitemname").setString(std::string("项目") + i.code);
        t.field("remark").setString(i.remark);
        t.field("by_chargeflag").setInteger(1);
        t.field("by_cycleflag").setInteger(5);
        t.field("startdate").setString(i.start);
        t.field("enddate").setString(i.end);
        t.field("endqty").setFloat(i.endQty);
        t.field("qty").setFloat(i.qty);
        t.field("price").setFloat(i.price);
        t.field("by_stepid").setInteger(0);
        t.field("by_gtflag").setInteger(0);
        t.field("by_gtrate").setFloat(1);
        t.field("by_dfrate").setFloat(1);
        t.post();
    }
}

// The two loaded lines use items 99 and 98, which are not among the fixed items, so a line that
// survived the rebuild would be easy to see.
TEST_F(Lines, AnOwnersFixedItemsReplaceTheLinesAndContinueWhereTheyEnded) {
    loadLine(7, 99);
    loadLine(8, 98);
    MemTable fixed;
    // Four rows for three charge items: 31 occurs twice with different dates, readings and prices,
    // 32 has a start but no end, and 33 has neither date but a last reading of 7.
    FixedItems(fixed, {
        {31, "SF01", "2021-01-01", "2021-05-31", 120.5, 1, 2.5, "表一"},
        {31, "SF01", "2021-02-01", "2021-06-30", 300, 2, 9, "表二"},
        {32, "SF02", "2021-03-01", "", 0, 1, 4, ""},
        {33, "SF03", "", "", 7, 1, 5, ""},
    });
    RebuildOwnerLines(lines, fixed);
    ASSERT_EQ(lines.recordCount(), 3) << "one line per charge item";
    // The new line starts where the last charge ended: the start and end dates are both 2021-05-31
    // and both readings are 120.5. The quantity is 1 + 2 = 3. The price 2.5, the dates and the
    // note 表一 stay those of the first row, not the 9, 2021-06-30 and 表二 of the second.
    EXPECT_EQ(Row(lines, 0), QStringLiteral("31|SF01|项目SF01|表一|1|5|2021-05-31|2021-05-31|120.5|120.5|3|2.5|0|0|1|1|"))
        << "the second item of 31 adds its quantity and changes nothing else";
    EXPECT_EQ(Row(lines, 1), QStringLiteral("32|SF02|项目SF02||1|5|2021-03-01||0|0|1|4|0|0|1|1|"))
        << "never charged: it starts at its own start date";
    // With neither date given, both stay empty, but the reading still carries over as 7 and 7.
    EXPECT_EQ(Row(lines, 2), QStringLiteral("33|SF03|项目SF03||1|5|||7|7|1|5|0|0|1|1|"));
    // Each line is posted as it is made, the merged one once more with its sum.
    EXPECT_EQ(posts, (QStringList{QStringLiteral("31|2021-05-31|2021-05-31|120.5|120.5|1|2.5"),
                                  QStringLiteral("31|2021-05-31|2021-05-31|120.5|120.5|3|2.5"),
                                  QStringLiteral("32|2021-03-01||0|0|1|4"), QStringLiteral("33|||7|7|1|5")}));
    // The lines read before are deleted (the receipt's save deletes them on the server).
    int deleted = 0;
    // allRows also returns deleted rows, which recordCount leaves out. The two found here are the
    // loaded lines; they count as deleted only because loadLine merged them first.
    for (const auto& r : lines.allRows()) deleted += r->state == RowState::Deleted;
    EXPECT_EQ(deleted, 2);
}

// Two ways to have no items: an open table without rows, and a table that was never opened, as
// after a failed read. Both must still clear the old lines, or the charges of the previous owner
// would stay under the new one.
TEST_F(Lines, NoFixedItemsOrAFailedReadLeaveNoLines) {
    loadLine(7, 99);
    MemTable none;
    FixedItems(none, {});
    RebuildOwnerLines(lines, none);
    EXPECT_EQ(lines.recordCount(), 0);
    loadLine(8, 98);
    // The pending edit has to be cancelled before the lines are deleted. Posting it would run the
    // computation for a line about to vanish, and posts, emptied by loadLine, would then hold an
    // entry.
    lines.edit();  // a line being typed when the owner is picked
    lines.field("qty").setFloat(5);
    RebuildOwnerLines(lines, MemTable());
    EXPECT_EQ(lines.recordCount(), 0);
    EXPECT_EQ(lines.state(), TableState::Browse);
    EXPECT_TRUE(posts.isEmpty()) << "the line being typed was dropped, not computed";
}

TEST_F(Lines, APostRefusedDuringTheRebuildKeepsTheLinesBeforeIt) {
    // The refusal hits the second of three items, so the test covers what happens before, at and
    // after the failure.
    refuseChargeItem = 32;
    MemTable fixed;
    FixedItems(fixed, {{31, "SF01", "2021-01-01", "", 0, 1, 2.5, ""},
                                       {32, "SF02", "2021-01-01", "", 0, 1, 4, ""},
                                       {33, "SF03", "2021-01-01", "", 0, 1, 5, ""}});
    EXPECT_THROW(RebuildOwnerLines(lines, fixed), std::runtime_error);
    // Item 31 was already posted and stays. The refused line of 32 is dropped and 33 is never
    // reached. Unlike a single pick, the rebuild leaves no half-made line open: the table is back
    // in Browse when the exception arrives.
    ASSERT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(CellText(lines, 0, "chargeitemid"), QStringLiteral("31"));
    EXPECT_EQ(lines.state(), TableState::Browse);
}

TEST(CompanyPick, TheCompanyGoesIntoTheLineAsAnIdAndAName) {
    MemTable companies;
    companies.addField("companyid", FieldType::Int32);
    companies.addField("name", FieldType::WideString, 50);
    companies.open();
    companies.append();
    companies.field("companyid").setInteger(8);
    companies.field("name").setString("东方物业");
    companies.post();
    MemTable lines;
    lines.addField("companyid", FieldType::Int32);
    lines.addField("kh_name", FieldType::WideString, 50);
    lines.open();
    // As with a charge item, an empty table gets its first line, and the line is posted at once.
    // The company's name goes into kh_name, so the two tables do not share that field name.
    WriteCompanyLine(lines, companies, 0);
    ASSERT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.state(), TableState::Browse);
    EXPECT_EQ(lines.field("companyid").asInteger(), 8);
    EXPECT_EQ(lines.field("kh_name").asString(), "东方物业");
    // Without a company row the current line is cleared to 0 and an empty name; no line is added
    // or removed.
    WriteCompanyLine(lines, companies, -1);
    EXPECT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(lines.field("companyid").asInteger(), 0);
    EXPECT_EQ(lines.field("kh_name").asString(), "");
}

// The pick turns one row of the owner list into plain values, so the receipt header needs no
// access to the table afterwards.
TEST(OwnerPick, TheHeaderValuesOfAnOwnerRow) {
    MemTable t;
    for (const char* f : {"tablecode", "name", "linkman", "phone", "by_department", "by_housestatus"})
        t.addField(f, FieldType::WideString, 50);
    for (const char* f : {"houseid", "departmentid", "units", "floors"}) t.addField(f, FieldType::Int32);
    for (const char* f : {"marea", "qkamt", "yjamt", "ysamt"}) t.addField(f, FieldType::Float);
    t.open();
    t.append();
    t.field("houseid").setInteger(12);
    t.field("tablecode").setString("A101");
    t.field("name").setString("王五");
    t.field("linkman").setString("李四");
    t.field("phone").setString("138");
    t.field("departmentid").setInteger(4);
    t.field("by_department").setString("东区");
    t.field("by_housestatus").setString("已入住");
    t.field("marea").setFloat(88.5);
    t.field("units").setInteger(2);
    t.field("floors").setInteger(6);
    // The three amounts cover a fraction, a zero and a negative number, which the info texts must
    // show as 10.25, 0 and -3.
    t.field("qkamt").setFloat(10.25);
    t.field("yjamt").setFloat(0);
    t.field("ysamt").setFloat(-3);
    t.post();
    const OwnerPick p = OwnerPickOf(t, 0);
    EXPECT_EQ(p.houseNo, QStringLiteral("A101"));
    EXPECT_EQ(p.houseId, 12);
    EXPECT_EQ(p.name, QStringLiteral("王五"));
    EXPECT_EQ(p.linkman, QStringLiteral("李四"));
    EXPECT_EQ(p.phone, QStringLiteral("138"));
    EXPECT_EQ(p.departmentId, 4);
    EXPECT_EQ(p.department, QStringLiteral("东区"));
    // The order of info is fixed: house status, area, units, floors, then qkamt, yjamt and ysamt.
    // Numbers are written without trailing zeros, and a zero amount appears as "0", not as an
    // empty text.
    EXPECT_EQ(QStringList(p.info.begin(), p.info.end()),
              (QStringList{QStringLiteral("已入住"), QStringLiteral("88.5"), QStringLiteral("2"), QStringLiteral("6"),
                           QStringLiteral("10.25"), QStringLiteral("0"), QStringLiteral("-3")}));
    // With no row picked the result is an empty pick with house id 0, and no row of the table is
    // read.
    EXPECT_EQ(OwnerPickOf(t, -1).houseId, 0);
}

}  // namespace
