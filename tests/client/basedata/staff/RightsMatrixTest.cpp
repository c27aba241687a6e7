// The rights matrix without a screen: its shape and texts, toggles by cell,
// row, column and all, presses that change nothing, loading odd codes, and
// the changed cells turned into rights rows.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "client/basedata/staff/RightsMatrix.h"
#include "tests/client/basedata/staff/StaffFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The marked cells of group 1 as codes, in row then column order.
QStringList Marked(const RightsMatrix& m) {
    // A code is "01", the row padded to three digits and the column padded to two, so row 4,
    // column 2 gives "0100402". Walking rows before columns makes the list ascend, and the
    // expected lists have to be written in that order.
    QStringList out;
    // Row 0 holds the headings and columns 0 and 1 the number and the module name, so marks are
    // looked for in rows 1 to 29 and columns 2 to 11.
    for (int r = 1; r <= 29; ++r)
        for (int c = 2; c <= 11; ++c)
            if (m.RightMark(1, c, r) == kRightMark)
                out << QStringLiteral("01%1%2").arg(r, 3, 10, QLatin1Char('0')).arg(c, 2, 10, QLatin1Char('0'));
    return out;
}

// Lists the codes in table order, which also shows where an appended row ends up. A row deleted by
// a synchronisation no longer counts in recordCount() and is missing here.
QStringList Codes(const MemTable& t) {
    QStringList out;
    const int f = t.fieldIndex("tablecode");
    for (int i = 0; i < t.recordCount(); ++i) out << QString::fromStdString(t.textAt(i, f));
    return out;
}

// A matrix ready for presses: the rows are filled, loaded and shown, in that order. The table
// stays beside the matrix so that a test can synchronise the changes back into the rows they were
// loaded from.
struct Loaded {
    MemTable rights;
    RightsMatrix m;
    explicit Loaded(std::initializer_list<std::pair<int, const char*>> rows = {}) {
        test::RightsRows(rights, rows);
        m.LoadStaffRights(rights);
        // The group is counted from 0 here but from 1 in RightMark, so showing group 0 puts the
        // marks of group 1 on the grid.
        m.ShowRightsGroup(0);
    }
};

}  // namespace

// Headings and module names are there before anything is loaded, in two columns; the ten operation
// columns come with ShowRightsGroup.
TEST(RightsMatrix, ShapeAndTexts) {
    RightsMatrix m;
    EXPECT_FALSE(m.shown());
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.cell(0, 0), QStringLiteral("序"));
    EXPECT_EQ(m.cell(1, 0), QStringLiteral("模块名称"));
    EXPECT_EQ(m.cell(0, 29), QStringLiteral("29"));
    EXPECT_EQ(m.cell(1, 4), QStringLiteral("员工目录"));
    Loaded l;
    EXPECT_TRUE(l.m.shown());
    // The heading row counts as well: 30 rows are row 0 plus 29 modules, and 12 columns are the 2
    // fixed ones plus 10 operations.
    EXPECT_EQ(l.m.rowCount(), 30);
    EXPECT_EQ(l.m.columnCount(), 12);
    EXPECT_EQ(l.m.fixedColumns(), 2);
    EXPECT_EQ(l.m.cell(1, 1), QStringLiteral("系统字典"));
    EXPECT_EQ(l.m.cell(1, 29), QStringLiteral("小区业务限制"));
    EXPECT_EQ(l.m.cell(2, 0), QStringLiteral("浏览"));
    EXPECT_EQ(l.m.cell(11, 0), QStringLiteral("打印"));
    EXPECT_EQ(RightsMatrix::ColumnWidth(0), 25);
    EXPECT_EQ(RightsMatrix::ColumnWidth(1), 160);
    EXPECT_EQ(RightsMatrix::ColumnWidth(7), 65);
}

// Each case starts with 0100402 loaded, and the counts are measured against that stored state, not
// against an empty matrix. Marking row 7 adds 10, while clearing everything removes just the one
// loaded right.
TEST(RightsMatrix, TogglesAndBulkMarks) {
    using Steps = std::function<void(RightsMatrix&)>;
    // The step runs long after this lambda has returned, so column and row are captured by value.
    auto at = [](int c, int r) { return [c, r](RightsMatrix& m) { m.SelectCell(c, r); }; };
    auto press = [](RightsMatrix& m) { m.Press(); };
    struct Case {
        const char* what;
        std::vector<Steps> steps;
        QStringList marked;
        int added, removed;
    } cases[] = {
        {"one press marks", {at(3, 4), press}, {"0100402", "0100403"}, 1, 0},
        {"two presses are no change", {at(3, 4), press, press}, {"0100402"}, 0, 0},
        {"a press before any selection", {press}, {"0100402"}, 0, 0},
        {"the number column", {at(0, 5), press}, {"0100402"}, 0, 0},
        {"the module column", {at(1, 5), press}, {"0100402"}, 0, 0},
        {"a loaded right unmarked", {at(2, 4), press}, {}, 0, 1},
        {"a loaded right unmarked and marked again", {at(2, 4), press, press}, {"0100402"}, 0, 0},
        {"a row", {at(5, 7), [](RightsMatrix& m) { m.MarkRowRights(true); }},
         {"0100402", "0100702", "0100703", "0100704", "0100705", "0100706", "0100707", "0100708", "0100709", "0100710",
          "0100711"},
         10, 0},
        {"a row before any selection", {[](RightsMatrix& m) { m.MarkRowRights(true); }}, {"0100402"}, 0, 0},
        {"a column from the module column", {at(1, 3), [](RightsMatrix& m) { m.MarkColumnRights(true); }}, {"0100402"}, 0, 0},
        {"a column cleared", {at(2, 9), [](RightsMatrix& m) { m.MarkColumnRights(false); }}, {}, 0, 1},
        {"a header row press", {at(6, 0), press}, {"0100402"}, 0, 0},
        {"a column, one cell pressed again",
         {at(11, 1), [](RightsMatrix& m) { m.MarkColumnRights(true); }, at(11, 29), press},
         [] {
             // In row order 0100402 falls between 0100311 and 0100411. Marking column 11 adds 29
             // codes, and the press on row 29 takes one back, so the loop ends at row 28 and 28
             // remain added.
             QStringList l{"0100111", "0100211", "0100311", "0100402", "0100411"};
             for (int r = 5; r <= 28; ++r) l << QStringLiteral("01%1%2").arg(r, 3, 10, QLatin1Char('0')).arg(11);
             return l;
         }(),
         28, 0},
        {"all cleared", {[](RightsMatrix& m) { m.MarkAllRights(false); }}, {}, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Loaded l{{5, "0100402"}};
        for (const auto& s : k.steps) s(l.m);
        EXPECT_EQ(Marked(l.m), k.marked);
        // Asked before the two counts are read, the order kept by the other tests here even where
        // they drop the result.
        EXPECT_EQ(l.m.HasRightChanges(), k.added + k.removed > 0);
        EXPECT_EQ(l.m.AddedRightCount, k.added);
        EXPECT_EQ(l.m.RemovedRightCount, k.removed);
        // The cells show what the marks say.
        for (int r = 1; r <= 29; ++r)
            for (int c = 2; c <= 11; ++c) ASSERT_EQ(l.m.cell(c, r), l.m.RightMark(1, c, r)) << c << "," << r;
    }
}

// Marks need both the load and the showing. Pressing before the load, marking all before the load
// and pressing between load and showing must each leave nothing behind, or the final list would
// hold more than the loaded code.
TEST(RightsMatrix, PressesBeforeTheLoadedMarksAreShownChangeNothing) {
    MemTable rights;
    test::RightsRows(rights, {{5, "0100402"}});
    RightsMatrix m;
    m.SelectCell(3, 4);
    EXPECT_FALSE(m.Press());
    m.MarkAllRights(true);
    m.LoadStaffRights(rights);
    EXPECT_FALSE(m.Press());
    EXPECT_FALSE(m.HasRightChanges());
    m.ShowRightsGroup(0);
    EXPECT_EQ(Marked(m), QStringList{"0100402"});
    // No cell is selected anew: the selection of column 3, row 4 made before the load still holds,
    // so this press marks 0100403.
    EXPECT_TRUE(m.Press());
    EXPECT_EQ(Marked(m), (QStringList{"0100402", "0100403"}));
}

// Each stray code misses the matrix in its own way: group 2, row 30, column 1, column 12 and row
// 0. 0102911 is the last valid cell. As the strays never become marks, clearing all does not count
// them as removed and the synchronisation leaves their rows alone.
TEST(RightsMatrix, CodesOutsideTheMatrixAreShownNowhereAndKept) {
    Loaded l{{1, "0200403"}, {2, "0103003"}, {3, "0100401"}, {4, "0100412"}, {5, "0100002"}, {6, "0102911"}};
    EXPECT_EQ(Marked(l.m), QStringList{"0102911"});
    l.m.MarkAllRights(false);
    l.m.HasRightChanges();
    EXPECT_EQ(l.m.RemovedRightCount, 1);
    ASSERT_TRUE(l.m.SyncRightsToDetail(l.rights));
    EXPECT_EQ(Codes(l.rights), (QStringList{"0200403", "0103003", "0100401", "0100412", "0100002"}));
    EXPECT_EQ(l.rights.changeCount(), 1) << "only the delete of 0102911";
}

// The second code ends before its column digits. The load reports failure at that row: the mark
// read before it stays, and 0100403 after it is not taken.
TEST(RightsMatrix, ACodeThatIsNoNumberStopsTheLoad) {
    MemTable rights;
    test::RightsRows(rights, {{1, "0100402"}, {2, "01004"}, {3, "0100403"}});
    RightsMatrix m;
    EXPECT_FALSE(m.LoadStaffRights(rights));
    EXPECT_EQ(m.RightMark(1, 2, 4), kRightMark);
    EXPECT_EQ(m.RightMark(1, 3, 4), QString());
    EXPECT_EQ(Codes(rights).size(), 3) << "nothing is lost";
}

// Rights rows that were not read (a failed read leaves the table closed, or
// without its code column) give no matrix: the marks the server holds are unknown.
TEST(RightsMatrix, RowsThatWereNotReadLoadNothing) {
    // One table was never opened, the other is open but lacks the code column. Both differ from an
    // open table with the column and no rows, which loads as a member without rights.
    MemTable closed;
    MemTable noCode;
    noCode.addField("authoritydetailid", FieldType::Int32);
    noCode.open();
    for (const MemTable* t : {&closed, &noCode}) {
        RightsMatrix m;
        m.SetUpRightsGrid();
        EXPECT_FALSE(m.LoadStaffRights(*t));
        EXPECT_FALSE(m.shown());
        m.SelectCell(3, 4);
        EXPECT_FALSE(m.Press()) << "no marks taken";
        EXPECT_FALSE(m.HasRightChanges());
    }
}

// The change log is counted along the way: appending 0100403 and deleting 0101002 make 2.
// Unmarking 0100403 drops its pending insert instead of adding a delete, which leaves 1.
TEST(RightsMatrix, SynchronisingAppendsAndDeletesRows) {
    Loaded l{{5, "0100402"}, {6, "0101002"}};
    // Marked, then unmarked again after a synchronisation: the appended row leaves the log.
    l.m.SelectCell(3, 4);
    l.m.Press();
    l.m.SelectCell(2, 10);
    l.m.Press();
    // The result is not needed, but each synchronisation in this file comes after this comparison
    // of stored and shown marks.
    l.m.HasRightChanges();
    ASSERT_TRUE(l.m.SyncRightsToDetail(l.rights));
    EXPECT_EQ(Codes(l.rights), (QStringList{"0100402", "0100403"}));
    EXPECT_EQ(l.rights.changeCount(), 2);
    l.m.SelectCell(3, 4);
    l.m.Press();
    l.m.HasRightChanges();
    ASSERT_TRUE(l.m.SyncRightsToDetail(l.rights));
    EXPECT_EQ(Codes(l.rights), QStringList{"0100402"});
    EXPECT_EQ(l.rights.changeCount(), 1) << "the delete of 0101002 stays";
    // A closed table (a failed read) takes nothing and keeps the flags.
    MemTable closed;
    l.m.SelectCell(4, 4);
    l.m.Press();
    l.m.HasRightChanges();
    EXPECT_FALSE(l.m.SyncRightsToDetail(closed));
    // The refused synchronisation must not take the shown mark as stored, or the change would
    // vanish without having become a row.
    EXPECT_TRUE(l.m.HasRightChanges());
}
