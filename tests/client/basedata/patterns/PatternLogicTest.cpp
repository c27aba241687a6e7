// The list condition, the mnemonic code on leaving an edit, the copy of a
// saved record into the opener's table, and the quoting of the save lists.
#include <gtest/gtest.h>

#include "client/basedata/patterns/ListCondition.h"
#include "client/basedata/patterns/RecordCopy.h"
#include "client/basedata/patterns/SaveRequest.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

// Each row gives one set of filters and the exact text expected. The parts come in a fixed order:
// query, status, tree, area, own area. StatusFilter::None and StatusFilter::All both add nothing,
// and so do an area of 0 and an empty tree or own-area text.
TEST(ListCondition, FiltersAddUp) {
    // The two texts differ in form: the tree clause brings its own leading " and ", while the
    // own-area condition comes bare and ComposeListCondition has to put the " and " before it. A
    // caller that mixes up the forms gets a doubled or a missing joiner.
    const QString cat = QStringLiteral(" and a.levelcode like '0001%'");
    const QString own = QStringLiteral("departmentid=7");
    struct Case {
        QString query;
        StatusFilter status;
        QString tree;
        int area;
        QString ownArea;
        QString expected;
    } cases[] = {
        {"1=1", StatusFilter::None, "", 0, "", "1=1"},
        {"1=1", StatusFilter::All, "", 0, "", "1=1"},
        {"1=1", StatusFilter::InUse, "", 0, "", "1=1 and a.useflag=0"},
        {"1=1", StatusFilter::OutOfUse, "", 0, "", "1=1 and a.useflag=1"},
        {"1=1", StatusFilter::InUse, cat, 0, "", "1=1 and a.useflag=0 and a.levelcode like '0001%'"},
        {"1=1", StatusFilter::All, "", 3, "", "1=1 and a.departmentid=3"},
        {"1=1", StatusFilter::None, "", 0, own, "1=1 and departmentid=7"},
        {"a.name like '%张%'", StatusFilter::OutOfUse, cat, 3, own,
         "a.name like '%张%' and a.useflag=1 and a.levelcode like '0001%' and a.departmentid=3 and departmentid=7"},
        {"a.housecode like '%A%'", StatusFilter::All, cat, 0, own,
         "a.housecode like '%A%' and a.levelcode like '0001%' and departmentid=7"},
    };
    for (const Case& c : cases) {
        ListFilters f;
        f.query = c.query;
        f.status = c.status;
        f.treeClause = c.tree;
        f.areaId = c.area;
        f.ownArea = c.ownArea;
        // The rows have no names, so the expected text is printed as well to tell which row
        // failed.
        EXPECT_EQ(ComposeListCondition(f), c.expected) << c.expected.toStdString();
    }
}

// The code is derived only while the code field is empty: 东区 gives DQ, the first letters of dong
// and qu. A code that is already there comes back unchanged, "east" even keeping its lower case,
// and an empty name does not erase it.
TEST(NameCode, FillsOnlyAnEmptyCode) {
    EXPECT_EQ(NameCodeOnLeave(QStringLiteral("东区"), QString()), QStringLiteral("DQ"));
    EXPECT_EQ(NameCodeOnLeave(QStringLiteral("东区"), QStringLiteral("east")), QStringLiteral("east"));
    EXPECT_EQ(NameCodeOnLeave(QString(), QString()), QString());
    EXPECT_EQ(NameCodeOnLeave(QString(), QStringLiteral("x")), QStringLiteral("x"));
}

// The table an editor reloads after a save, and the list it is copied into.
struct Tables {
    // Both tables hold one posted row, and the fields they share differ in value (12 and 5, 东区 and
    // 西区, 1 and 0), so a field that was not copied shows up in the checks.
    MemTable saved, list;
    Tables() {
        saved.addField("departmentid", FieldType::Int32);
        saved.addField("name", FieldType::WideString, 50);
        saved.addField("useflag", FieldType::Int32);
        saved.open();
        saved.append();
        saved.field("departmentid").setInteger(12);
        saved.field("name").setString("东区");
        saved.field("useflag").setInteger(1);
        saved.post();
        // The extra field stands between two shared ones on purpose: a copy that goes by position,
        // or gives up at the first field it cannot find, would get name and useflag wrong.
        list.addField("departmentid", FieldType::Int32);
        list.addField("by_extra", FieldType::WideString, 20);  // only the list has it
        list.addField("name", FieldType::WideString, 50);
        list.addField("useflag", FieldType::Int32);
        list.open();
        list.append();
        list.field("departmentid").setInteger(5);
        list.field("by_extra").setString("keep");
        list.field("name").setString("西区");
        list.field("useflag").setInteger(0);
        list.post();
    }
};

TEST(RecordCopy, AFieldTheSavedRecordLacksKeepsItsValueAndTheRestIsCopied) {
    Tables t;
    // With false the current row of the list is overwritten, so the count stays at 1 and the old
    // key 5 becomes 12.
    ASSERT_TRUE(CopyRecordInto(t.saved, t.list, false));
    ASSERT_EQ(t.list.recordCount(), 1);
    EXPECT_EQ(t.list.field("departmentid").asInteger(), 12);
    EXPECT_EQ(t.list.field("by_extra").asString(), "keep");
    EXPECT_EQ(t.list.field("name").asString(), "东区");  // after the missing field
    EXPECT_EQ(t.list.field("useflag").asInteger(), 1);
}

TEST(RecordCopy, AnInsertAppendsAndSkippedFieldsStayEmpty) {
    Tables t;
    // The last argument names fields to leave out. useflag is in both tables, yet it stays null in
    // the new row, just as by_extra does, which the saved record lacks.
    ASSERT_TRUE(CopyRecordInto(t.saved, t.list, true, {QStringLiteral("useflag")}));
    ASSERT_EQ(t.list.recordCount(), 2);
    // Row numbers count from 0, so 1 is the second of the two rows.
    EXPECT_EQ(t.list.recNo(), 1);  // the new row is current: the grid shows it
    EXPECT_EQ(t.list.field("departmentid").asInteger(), 12);
    EXPECT_EQ(t.list.field("name").asString(), "东区");
    EXPECT_TRUE(t.list.field("useflag").isNull());
    EXPECT_TRUE(t.list.field("by_extra").isNull());
}

TEST(RecordCopy, NothingSavedNothingCopied) {
    Tables t;
    // A closed source makes the copy return false before it appends anything; otherwise the list
    // would be left with a blank second row.
    t.saved.close();
    EXPECT_FALSE(CopyRecordInto(t.saved, t.list, true));
    EXPECT_EQ(t.list.recordCount(), 1);
}

TEST(RecordCopy, AListThatNeverLoadedTakesTheSavedFields) {
    Tables t;
    // This table has neither fields nor an open state, so the copy must take the field definitions
    // from the saved table and open it before it can append.
    MemTable empty;
    ASSERT_TRUE(CopyRecordInto(t.saved, empty, true));
    ASSERT_EQ(empty.recordCount(), 1);
    EXPECT_EQ(empty.field("name").asString(), "东区");
}

TEST(RecordCopy, AValueTheListCannotHoldLeavesThatFieldAlone) {
    Tables t;
    MemTable list;
    list.addField("name", FieldType::Int32);  // no number can come of "东区"
    list.addField("departmentid", FieldType::Int32);
    list.open();
    // One field that fails to convert does not fail the copy: the result is still true, name stays
    // null, and departmentid, which comes after it in the list, still receives 12.
    ASSERT_TRUE(CopyRecordInto(t.saved, list, true));
    EXPECT_TRUE(list.field("name").isNull());
    EXPECT_EQ(list.field("departmentid").asInteger(), 12);
}

TEST(SaveLists, QuotesAreDoubledAndFlagsAreNumbers) {
    // Each value is wrapped in single quotes and every quote inside is doubled. An empty value
    // still takes its place as '', so the values stay in step with their columns, and the two
    // quotes in a''b become four.
    EXPECT_EQ(QuotedValues({QStringLiteral("O'Hara"), QString(), QStringLiteral("a''b")}),
              QStringLiteral("'O''Hara','','a''''b'"));
    SetList set;
    EXPECT_TRUE(set.empty());
    set.text(QStringLiteral("name"), QStringLiteral("张'三"));
    set.flag(QStringLiteral("useflag"), true);
    // number() takes its value as text but writes it without quotes, so "2" ends up as unit=2,
    // where text() would have written '2'.
    set.number(QStringLiteral("unit"), QStringLiteral("2"));
    EXPECT_EQ(set.joined(), QStringLiteral("name='张''三',useflag=1,unit=2"));
}

TEST(LoadedValues, ReadTheCurrentRowOrNothing) {
    Tables t;
    EXPECT_EQ(LoadedText(t.saved, "name"), QStringLiteral("东区"));
    EXPECT_TRUE(LoadedFlag(t.saved, "useflag"));
    EXPECT_EQ(LoadedKey(t.saved, QStringLiteral("departmentid")), 12);
    // An unknown field name reads as empty text and does not throw; a closed table gives the same
    // empty text, false for a flag and 0 for a key.
    EXPECT_EQ(LoadedText(t.saved, "nosuchfield"), QString());
    t.saved.close();
    EXPECT_EQ(LoadedText(t.saved, "name"), QString());
    EXPECT_FALSE(LoadedFlag(t.saved, "useflag"));
    EXPECT_EQ(LoadedKey(t.saved, QStringLiteral("departmentid")), 0);
}

}  // namespace
