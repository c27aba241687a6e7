/*
 * Drives a MemTable through opening, navigation, typed assignment, change tracking, hooks,
 * filtering, copying and listeners. A row added by append, field setters and post stays pending
 * until mergeChangeLog accepts it or cancelUpdates takes it back, so tests about later changes
 * merge first to start from a count of zero. Two views run side by side: allRows holds the stored
 * rows, with deleted and filtered ones among them, while recordCount and recNo follow the visible
 * ones.
 */
#include <gtest/gtest.h>

#include "tests/common/Fixtures.h"
#include "common/TextForms.h"

using namespace qv;

TEST(MemTable, ClosedVersusOpenEmpty) {
    MemTable t;
    EXPECT_FALSE(t.isOpen());
    t.addField("id", FieldType::Int32);
    t.open();
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
    t.close();
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(t.fieldCount(), 1);  // structure survives a close
    EXPECT_THROW(t.append(), MemTableError);
}

TEST(MemTable, NavigationAndFieldTexts) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "水费", 2.5);
    AddLine(t, 2, "电费", 10);
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.field("NAME").asString(), "水费");  // names are case-insensitive
    t.next();
    EXPECT_EQ(t.field("qty").asString(), "10");
    t.next();
    EXPECT_TRUE(t.eof());
    // Stepping past the end sets eof but leaves the cursor on the last row, index 1 of two.
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.locate({"name"}, {Value{std::string("水费")}}));
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_FALSE(t.locate({"name"}, {Value{std::string("燃气费")}}));
    // A search without a match leaves the cursor where the previous one put it.
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_THROW(t.field("nosuch"), MemTableError);
}

TEST(MemTable, TypedConversionsOnSet) {
    MemTable t;
    MakeLineTable(t);
    t.append();
    t.field("saledetailid").setString("12");
    t.field("qty").setString("1E-6");
    t.field("billdate").setString("2021-06-26 13:00:00");  // a date field keeps the day only
    t.post();
    EXPECT_EQ(t.field("saledetailid").asInteger(), 12);
    EXPECT_EQ(t.field("qty").asFloat(), 1e-6);
    EXPECT_EQ(t.field("billdate").asString(), "2021-06-26");
    // The row was posted above, so this edit has stored values to fall back on. The two refused
    // texts throw without ending the edit, which is why the date can still be cleared and the
    // whole edit cancelled.
    t.edit();
    EXPECT_THROW(t.field("saledetailid").setString("abc"), MemTableError);
    EXPECT_THROW(t.field("billdate").setString("2021-02-30"), MemTableError);
    t.field("billdate").setString("");  // empty text clears a non-text field
    EXPECT_TRUE(t.field("billdate").isNull());
    t.cancel();
    EXPECT_EQ(t.field("billdate").asString(), "2021-06-26");
}

TEST(MemTable, ChangeLogEditPostCancel) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "水费", 1);
    t.mergeChangeLog();
    EXPECT_FALSE(t.hasChanges());

    // edit → cancel leaves nothing pending
    t.edit();
    t.field("qty").setFloat(5);
    t.cancel();
    EXPECT_FALSE(t.hasChanges());
    EXPECT_EQ(t.field("qty").asFloat(), 1);

    // edit → post marks the row modified with its original kept
    t.edit();
    t.field("qty").setFloat(5);
    t.post();
    // Asserted because the next line dereferences orig, which is there to read only if the edit
    // was logged.
    ASSERT_EQ(t.rowStateAt(0), RowState::Modified);
    // Index 2 is "qty" in the fixture's column order.
    EXPECT_EQ(std::get<double>((*t.allRows()[0]->orig)[2]), 1);

    // a second edit keeps the first original
    t.edit();
    t.field("qty").setFloat(7);
    t.post();
    // Still 1, the value at the last merge, and not 5, the value just before this edit. However
    // many edits follow, the original stays that of the accepted row.
    EXPECT_EQ(std::get<double>((*t.allRows()[0]->orig)[2]), 1);

    // cancelUpdates restores it
    t.cancelUpdates();
    EXPECT_FALSE(t.hasChanges());
    EXPECT_EQ(t.field("qty").asFloat(), 1);
}

TEST(MemTable, ChangeLogInsertDeleteAndAccept) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "a", 1);
    AddLine(t, 2, "b", 2);
    t.mergeChangeLog();

    // insert → delete leaves no trace
    AddLine(t, 3, "c", 3);
    EXPECT_EQ(t.changeCount(), 1);
    // Puts the cursor on the new row at index 2, since remove acts on the current row.
    t.last();
    t.remove();
    EXPECT_EQ(t.changeCount(), 0);
    EXPECT_EQ(t.recordCount(), 2);

    // delete of a loaded row stays in the log but leaves the view
    t.first();
    t.remove();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.changeCount(), 1);
    // The cursor stood on the deleted row and now rests on the next visible one.
    EXPECT_EQ(t.field("name").asString(), "b");

    MemTable delta;
    t.copyChangeLogTo(delta);
    ASSERT_EQ(delta.allRows().size(), 1u);
    EXPECT_EQ(delta.allRows()[0]->state, RowState::Deleted);
    // A deleted row keeps its values in cur, so its key can still be read from the change log.
    EXPECT_EQ(std::get<int64_t>(delta.allRows()[0]->cur[0]), 1);

    // accept: deleted rows go, the rest become unchanged
    t.mergeChangeLog();
    EXPECT_FALSE(t.hasChanges());
    EXPECT_EQ(t.allRows().size(), 1u);
}

TEST(MemTable, ChangeLogCopyKeepsChangeOrder) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "a", 1);
    AddLine(t, 2, "b", 2);
    AddLine(t, 3, "c", 3);
    t.mergeChangeLog();
    // The changes are made out of storage order on purpose: first the row with id 3, then a new
    // row 4, then row 1. By position the deleted row would lead the copy, but the checks below
    // expect modified, inserted, deleted.
    t.moveTo(2);
    t.edit();
    t.field("qty").setFloat(30);
    t.post();
    AddLine(t, 4, "d", 4);
    t.moveTo(0);
    t.remove();

    MemTable delta;
    t.copyChangeLogTo(delta);
    ASSERT_EQ(delta.allRows().size(), 3u);
    EXPECT_EQ(delta.allRows()[0]->state, RowState::Modified);
    EXPECT_EQ(delta.allRows()[1]->state, RowState::Inserted);
    EXPECT_EQ(delta.allRows()[2]->state, RowState::Deleted);
    EXPECT_EQ(delta.fieldCount(), 4);
    // the source keeps its changes: the caller decides after the server answers
    EXPECT_EQ(t.changeCount(), 3);
}

TEST(MemTable, PostHooksCanComputeAndRefuse) {
    MemTable t;
    MakeLineTable(t);
    // Runs inside post while the row can still be changed, so what it sets is stored with the row,
    // and an exception from it stops the post.
    t.beforePost = [](MemTable& m) {
        if (m.field("qty").asFloat() < 0) throw MemTableError("数量不能为负数");
        m.field("name").setString(m.field("name").asString() + "*");
    };
    int after = 0;
    t.afterPost = [&](MemTable&) { ++after; };
    AddLine(t, 1, "a", 1);
    EXPECT_EQ(t.field("name").asString(), "a*");
    EXPECT_EQ(after, 1);
    t.append();
    t.field("qty").setFloat(-1);
    EXPECT_THROW(t.post(), MemTableError);
    EXPECT_EQ(t.state(), TableState::Insert);  // the refused row is still being edited
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);
    // Still 1: neither the refused post nor the cancel counts as a completed post.
    EXPECT_EQ(after, 1);
}

TEST(MemTable, FilterAndSortWithoutCopying) {
    MemTable t;
    MakeLineTable(t);
    AddLine(t, 1, "b", 3);
    AddLine(t, 2, "a", 1);
    AddLine(t, 3, "c", 2);
    const int qty = t.fieldIndex("qty");
    t.setSortText("qty desc");
    // Descending "qty" gives 3, 2, 1, so the names read b, c, a. The second argument of textAt is
    // the column index, here "name".
    EXPECT_EQ(t.textAt(0, 1), "b");
    EXPECT_EQ(t.textAt(2, 1), "a");
    // Keeps the rows with 3 and 2 and hides the one with 1. std::get throws on a value that is not
    // a double, so this filter needs a non-null "qty" in each row.
    t.setFilter([qty](const MemTable&, const MemTable::Row& r) { return std::get<double>(r.cur[qty]) >= 2; });
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.allRows().size(), 3u);
    t.clearFilter();
    t.clearSort();
    EXPECT_EQ(t.textAt(0, 1), "b");  // storage order again
    EXPECT_EQ(t.recordCount(), 3);
}

TEST(MemTable, CopyFromReplacesOrAppends) {
    MemTable src, dst;
    MakeLineTable(src);
    AddLine(src, 1, "a", 1);
    AddLine(src, 2, "b", 2);
    // The rows of src are pending inserts, yet a replacing copy takes them in as unchanged. The
    // appending copy below adds the same two rows as inserts, which gives four rows and two
    // changes.
    dst.copyFrom(src);
    EXPECT_EQ(dst.fieldCount(), 4);
    EXPECT_EQ(dst.recordCount(), 2);
    EXPECT_FALSE(dst.hasChanges());
    dst.copyFrom(src, true);
    EXPECT_EQ(dst.recordCount(), 4);
    EXPECT_EQ(dst.changeCount(), 2);
}

TEST(MemTable, ListenerSeesOneResetForABulkLoad) {
    struct Counter : MemTableListener {
        int resets = 0, inserts = 0, removes = 0, changes = 0;
        void tableReset() override { ++resets; }
        void rowsInserted(int, int) override { ++inserts; }
        void rowsRemoved(int, int) override { ++removes; }
        void rowChanged(int) override { ++changes; }
    } c;
    MemTable t;
    MakeLineTable(t);
    // Attached after the table is opened, so that the setup does not add to the counts. The
    // listener is declared before the table and therefore outlives it.
    t.addListener(&c);
    t.beginLoad();
    for (int i = 0; i < 1000; ++i) t.loadRow({Value{int64_t(i)}, Value{}, Value{1.0}, Value{}});
    t.endLoad();
    EXPECT_EQ(c.resets, 1);
    EXPECT_EQ(c.inserts, 0);
    AddLine(t, 5000, "x", 1);
    EXPECT_EQ(c.inserts, 1);
    // The cursor is still on the row just added, so this removes that one.
    t.remove();
    EXPECT_EQ(c.removes, 1);
    t.removeListener(&c);
}
