// The batch charge item picker without a screen: what its reads send, how a
// page's pictures are fetched, and how ticked items become receipt lines.
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "client/charging/batchpicker/GoodsSelRules.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ReceiptLines.h"

using namespace qv;

namespace {

// Exercises the functions behind the charge item picker: they build SQL conditions from a search
// text and category, fill the picture column through a fetch callback, and append ticked items to
// a receipt. In-memory tables take the place of the queries, and lambdas supply pictures and
// record which ticks are removed. MakeItems must open a table before AddItem can fill it. The
// Picking fixture shares an item table, a line table and a log of posted ids among its tests. A
// hook on the line table can refuse one chosen item, which shows how the walk stops.
TEST(GoodsSelConditions, TheSearchMatchesCodeNameMnemonicOrRemark) {
    // An empty search still gives a true condition, because the list condition appends its own "
    // and ..." parts to it.
    EXPECT_EQ(GoodsSearchCondition(QString()), QStringLiteral(" 1=1"));
    EXPECT_EQ(GoodsSearchCondition(QStringLiteral("水")),
              QStringLiteral(" (a.tablecode like '%水%' or  (a.name like '%水%' or a.namecode like '%水%') or "
                             "a.remark like '%水%')"));
    // The quote is doubled in all four patterns, so O'1 stays inside its SQL string literals.
    EXPECT_EQ(GoodsSearchCondition(QStringLiteral("O'1")),
              QStringLiteral(" (a.tablecode like '%O''1%' or  (a.name like '%O''1%' or a.namecode like '%O''1%') or "
                             "a.remark like '%O''1%')"));
}

TEST(GoodsSelConditions, OnlyItemsInUseOfTheSelectedCategory) {
    EXPECT_EQ(GoodsListCondition(QStringLiteral("1=1"), QString()), QStringLiteral("1=1 and a.useflag=0"));
    // The parts are joined as they come: the category part must bring its own leading " and ", and
    // the useflag test goes last.
    EXPECT_EQ(GoodsListCondition(QStringLiteral(" 1=1"), QStringLiteral(" and a.levelcode like '0001%'")),
              QStringLiteral(" 1=1 and a.levelcode like '0001%' and a.useflag=0"));
}

// A page of charge items as "v_aa_chargeitemlist a" delivers it (the fields the picker reads).
void MakeItems(MemTable& t, bool withPicture = true) {
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("tablecode", FieldType::WideString, 50);
    t.addField("name", FieldType::WideString, 200);
    t.addField("chargeflag", FieldType::Int32);
    t.addField("cycleflag", FieldType::Int32);
    t.addField("price", FieldType::Float);
    t.addField("stepid", FieldType::Int32);
    t.addField("gtflag", FieldType::Int32);
    t.addField("gtrate", FieldType::Float);
    t.addField("dfrate", FieldType::Float);
    t.addField("by_calcformula", FieldType::WideString, 50);
    t.addField("by_filename", FieldType::WideString, 100);
    // Leaving the column out lets a test check a page that was read without pictures.
    if (withPicture) t.addField("picfile", FieldType::Blob);
    t.open();
}

void AddItem(MemTable& t, int id, const char* code, const char* name, int kind, int cycle, double price, int step = 0,
             const char* formula = "", const char* file = "") {
    t.append();
    t.field("chargeitemid").setInteger(id);
    t.field("tablecode").setString(code);
    t.field("name").setString(name);
    t.field("chargeflag").setInteger(kind);
    t.field("cycleflag").setInteger(cycle);
    t.field("price").setFloat(price);
    // A step of 0 leaves the field unset, so the receipt line is expected to show an empty step
    // rather than "0".
    if (step) t.field("stepid").setInteger(step);
    // Kind 5 gets flag 1 and rate 0.5, and kind 1 gets a dfrate of 10. The differing values make a
    // mixed-up copy show: for GT01, swapping gtrate and dfrate would give 1 and 0.5 instead of 0.5
    // and 1.
    t.field("gtflag").setInteger(kind == 5 ? 1 : 0);
    t.field("gtrate").setFloat(kind == 5 ? 0.5 : 1);
    t.field("dfrate").setFloat(kind == 1 ? 10 : 1);
    t.field("by_calcformula").setString(formula);
    t.field("by_filename").setString(file);
    t.post();
}

// The receipt's line table with the fields of a "v_ss_saledetail" read that the picker writes.
void MakeLines(MemTable& t, bool withFormula = true) { qv::test::ReceiptLineFields(t, withFormula); }

std::string Text(MemTable& t, int row, const char* field) { return t.textAt(row, t.fieldIndex(field)); }

// The five rows cover each outcome: no file name, a picture, an exception, no reply value, and a
// picture again. The last one matters most, since it is reached only if the failures before it do
// not end the loop.
TEST(GoodsSelPictures, EachRowWithAFileNameIsFetchedAndAFailedOneIsSkipped) {
    MemTable items;
    MakeItems(items);
    AddItem(items, 1, "A1", "物业费", 0, 1, 2.5);
    AddItem(items, 2, "A2", "水费", 1, 6, 3, 0, "", "water.jpg");
    AddItem(items, 3, "A3", "电费", 1, 5, 1, 0, "", "broken.jpg");
    AddItem(items, 4, "A4", "车位费", 0, 1, 100, 0, "", "none.jpg");
    AddItem(items, 5, "A5", "押金", 4, 11, 500, 0, "", "deposit.png");
    items.mergeChangeLog();
    // Starting on the last row makes the later recNo check meaningful: the function itself has to
    // return to row 0.
    items.last();
    QStringList asked;
    // The callback receives the file name with "s_" in front, so water.jpg is asked for as
    // s_water.jpg.
    const int loaded = LoadItemPictures(items, [&](const QString& uid) -> std::optional<std::string> {
        asked << uid;
        if (uid == QStringLiteral("s_broken.jpg")) throw std::runtime_error("bad reply");
        if (uid == QStringLiteral("s_none.jpg")) return std::nullopt;
        return "PIC:" + uid.toStdString();
    });
    // Four fetches are made but only water.jpg and deposit.png count; a throw and an empty result
    // both leave the picture null.
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(asked, (QStringList{"s_water.jpg", "s_broken.jpg", "s_none.jpg", "s_deposit.png"}));
    EXPECT_EQ(items.recNo(), 0) << "the first row is current again";
    const int pic = items.fieldIndex("picfile");
    EXPECT_TRUE(IsNull(items.valueAt(0, pic)));
    EXPECT_EQ(std::get<Blob>(items.valueAt(1, pic)).bytes, "PIC:s_water.jpg");
    EXPECT_TRUE(IsNull(items.valueAt(2, pic))) << "the failed fetch left no half-edited row";
    EXPECT_TRUE(IsNull(items.valueAt(3, pic)));
    EXPECT_EQ(std::get<Blob>(items.valueAt(4, pic)).bytes, "PIC:s_deposit.png");
    EXPECT_EQ(items.state(), TableState::Browse);

    MemTable plain;
    MakeItems(plain, false);
    // This row does have a file name, so only the absent column can keep the number of calls at 0.
    AddItem(plain, 2, "A2", "水费", 1, 6, 3, 0, "", "water.jpg");
    int calls = 0;
    EXPECT_EQ(LoadItemPictures(plain, [&](const QString&) -> std::optional<std::string> { ++calls; return "x"; }), 0);
    EXPECT_EQ(calls, 0) << "no picture column: nothing is fetched";
}

// Holds three items (11, 12 and 13) and a receipt that starts without lines. Item 12 is the only
// one with a step, item 11 the only one with a formula.
class Picking : public ::testing::Test {
protected:
    void SetUp() override {
        MakeItems(items);
        AddItem(items, 11, "WY01", "物业费", 0, 1, 2.5, 0, "面积*单价");
        AddItem(items, 12, "SF01", "水费", 1, 6, 3.2, 4);
        AddItem(items, 13, "GT01", "公摊电费", 5, 5, 0.8);
        MakeLines(lines);
        // Runs before each line is stored. The id is logged before the refusal is tested, so a
        // refused line appears in the log too, while the exception keeps it out of the table.
        lines.beforePost = [this](MemTable& t) {
            posted << QString::fromStdString(t.field("chargeitemid").asString());
            if (refuse && t.field("chargeitemid").asInteger() == refuse) throw std::runtime_error("单价不对");
        };
    }
    // An existing line of the receipt.
    void AddLine(int chargeItemId) {
        lines.append();
        lines.field("chargeitemid").setInteger(chargeItemId);
        lines.field("by_chargeitemname").setString("已有");
        lines.post();
        // Forgets the post made by this setup, so the log holds only what the pick itself posts.
        posted.clear();
    }
    // Clears the earlier tick record first, so each call is judged alone. The recorded numbers are
    // positions in keys, not item ids or row numbers.
    PickOutcome Pick(std::vector<QString> keys) {
        unticked.clear();
        return AppendPickedItems(items, keys, lines, QStringLiteral("2026-12-16"),
                                 [this](size_t i) { unticked.push_back(i); });
    }
    MemTable items, lines;
    QStringList posted;
    std::vector<size_t> unticked;
    // Id of the item whose line the hook rejects; 0 rejects none.
    int refuse = 0;
};

TEST_F(Picking, ThreeTickedOfWhichOneIsALineAppendTwoInReverseOrderOfTicking) {
    AddLine(12);
    const PickOutcome out = Pick({"13", "11", "12"});  // ticked 公摊电费, 物业费, 水费
    EXPECT_EQ(out.error, QString());
    EXPECT_EQ(out.appended, 2);
    EXPECT_EQ(out.visited, 3);
    EXPECT_EQ(unticked, (std::vector<size_t>{2, 1, 0})) << "every tick removed, the last ticked first";
    EXPECT_EQ(posted, (QStringList{"11", "13"})) << "each new line posted once";
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(Text(lines, 0, "chargeitemid"), "12");
    EXPECT_EQ(Text(lines, 1, "chargeitemid"), "11");
    EXPECT_EQ(Text(lines, 2, "chargeitemid"), "13");
    struct Expected {
        int row;
        const char *no, *name, *kind, *cycle, *price, *step, *gtflag, *gtrate, *dfrate, *formula;
    };
    // Row 0 is the line that was there before and is not compared here; the new lines start at row
    // 1.
    const Expected expected[] = {
        {1, "WY01", "物业费", "0", "1", "2.5", "", "0", "1", "1", "面积*单价"},
        {2, "GT01", "公摊电费", "5", "5", "0.8", "", "1", "0.5", "1", ""},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.no);
        EXPECT_EQ(Text(lines, e.row, "by_chargeitemno"), e.no);
        EXPECT_EQ(Text(lines, e.row, "by_chargeitemname"), e.name);
        EXPECT_EQ(Text(lines, e.row, "by_chargeflag"), e.kind);
        EXPECT_EQ(Text(lines, e.row, "by_cycleflag"), e.cycle);
        EXPECT_EQ(Text(lines, e.row, "startdate"), "2026-12-16");
        EXPECT_EQ(Text(lines, e.row, "startqty"), "0");
        EXPECT_EQ(Text(lines, e.row, "endqty"), "0");
        EXPECT_EQ(Text(lines, e.row, "qty"), "1");
        EXPECT_EQ(Text(lines, e.row, "price"), e.price);
        EXPECT_EQ(Text(lines, e.row, "by_stepid"), e.step);
        EXPECT_EQ(Text(lines, e.row, "by_gtflag"), e.gtflag);
        EXPECT_EQ(Text(lines, e.row, "by_gtrate"), e.gtrate);
        EXPECT_EQ(Text(lines, e.row, "by_dfrate"), e.dfrate);
        EXPECT_EQ(Text(lines, e.row, "by_calcformula"), e.formula);
        EXPECT_EQ(Text(lines, e.row, "enddate"), "") << "left to the line computation";
    }

    // The same choice again appends nothing.
    const PickOutcome again = Pick({"11", "12", "13"});
    EXPECT_EQ(again.appended, 0);
    EXPECT_EQ(lines.recordCount(), 3);
    // Items that are already lines still lose their ticks, so three removals are recorded although
    // nothing is added.
    EXPECT_EQ(unticked.size(), 3u);
}

// Key 99 matches no item. It sits at position 0 and is therefore visited last, after item 12 has
// become a line; its tick goes as well, and no error is expected.
TEST_F(Picking, AnItemNoLongerInTheListIsUntickedWithoutALine) {
    const PickOutcome out = Pick({"99", "12"});
    EXPECT_EQ(out.appended, 1);
    EXPECT_EQ(unticked, (std::vector<size_t>{1, 0}));
    ASSERT_EQ(lines.recordCount(), 1);
    EXPECT_EQ(Text(lines, 0, "by_stepid"), "4");
}

// Items 13 and 12 are posted and unticked first, then item 11 at position 0 is refused. Its tick
// stays, so a tick may be removed only once its line has been posted.
TEST_F(Picking, ALineTheComputationRefusesStopsTheWalkThereAndKeepsTheLinesBefore) {
    refuse = 11;
    const PickOutcome out = Pick({"11", "12", "13"});
    // The exception's own text is placed between a fixed prefix and a closing exclamation mark.
    EXPECT_EQ(out.error, QStringLiteral("操作失败：单价不对！"));
    EXPECT_EQ(out.appended, 2);
    EXPECT_EQ(unticked, (std::vector<size_t>{2, 1})) << "the refused row and those before it keep their ticks";
    ASSERT_EQ(lines.recordCount(), 2);
    EXPECT_EQ(Text(lines, 0, "chargeitemid"), "13");
    EXPECT_EQ(Text(lines, 1, "chargeitemid"), "12");
    EXPECT_EQ(lines.state(), TableState::Browse) << "the refused line is not left half made";
}

TEST_F(Picking, LinesWithoutAFieldThePickerWritesStopAtTheFirstNewLine) {
    MemTable narrow;
    MakeLines(narrow, false);
    // Item 12 has an empty formula, yet the line still fails: the formula field is written
    // whatever its content.
    const PickOutcome out = AppendPickedItems(items, {QStringLiteral("12")}, narrow, QStringLiteral("2026-12-16"), {});
    EXPECT_TRUE(out.error.startsWith(QStringLiteral("操作失败："))) << out.error.toStdString();
    EXPECT_TRUE(out.error.endsWith(QStringLiteral("！")));
    // The row begun before the failure must be dropped, and the table must be back in browse state
    // for further use.
    EXPECT_EQ(narrow.recordCount(), 0);
    EXPECT_EQ(narrow.state(), TableState::Browse);
}

}  // namespace
