// The grid's model: its own order and groups over the table, summaries, and
// how it follows the table's loads, inserts, deletes and posts.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "client/platform/widgets/grid/GridModel.h"

using namespace qv;

namespace {

std::vector<int> Order(const GridModel& m) { return m.viewOrder(); }

struct ModelFixture : ::testing::Test {
    MemTable table;
    std::unique_ptr<MemTableModel> source;
    GridModel model;
    void SetUp() override {
        gridtest::MakeLineTable(table);
        gridtest::LoadLines(table);
        source = std::make_unique<MemTableModel>(&table);
        model.setSourceModel(source.get());
        model.setColumns(gridtest::LineColumns());
    }
};

}  // namespace

TEST_F(ModelFixture, SortsInItsOwnOrderAndClearsBackToTheTables) {
    model.setSort(3, Qt::AscendingOrder);  // 金额
    EXPECT_EQ(Order(model), (std::vector<int>{5, 3, 4, 1, 0, 2}));
    EXPECT_EQ(table.textAt(0, 0), "0101") << "the table's own order is untouched";
    EXPECT_TRUE(table.sortKeys().empty());
    model.setSort(3, Qt::DescendingOrder);
    EXPECT_EQ(Order(model), (std::vector<int>{2, 0, 1, 4, 3, 5}));
    model.setSort(1, Qt::AscendingOrder);  // 业主姓名 by pinyin: li, qian, sun, wang, zhang, zhao
    EXPECT_EQ(Order(model), (std::vector<int>{1, 4, 5, 2, 0, 3}));
    model.setSort(4, Qt::AscendingOrder);  // the row without a date comes first
    EXPECT_EQ(Order(model).front(), 5);
    model.clearSort();
    EXPECT_EQ(Order(model), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(model.sortColumn(), -1);
}

// Names whose pinyin order is not their code-point order (已 U+5DF2 < 未 U+672A < 空 U+7A7A < 装 U+88C5).
TEST_F(ModelFixture, TextColumnsSortInPinyinOrder) {
    gridtest::LoadLines(table, {{"1", "已入住", 0, 1, 1, 1, false},
                                {"2", "未入住", 0, 1, 1, 1, false},
                                {"3", "空置", 0, 1, 1, 1, false},
                                {"4", "装修中", 0, 1, 1, 1, false}});
    for (bool byDisplayText : {false, true}) {
        model.setSortByDisplayText(byDisplayText);
        model.setSort(1, Qt::AscendingOrder);  // kong, wei, yi, zhuang
        EXPECT_EQ(Order(model), (std::vector<int>{2, 1, 0, 3})) << byDisplayText;
        model.setSort(1, Qt::DescendingOrder);
        EXPECT_EQ(Order(model), (std::vector<int>{3, 0, 1, 2})) << byDisplayText;
    }
}

TEST_F(ModelFixture, SortByDisplayTextComparesTheShownTexts) {
    model.setSortByDisplayText(true);
    model.setSort(2, Qt::AscendingOrder);  // 计量性收费 (ji), 一次性收费 (yi), 周期性收费 (zhou)
    EXPECT_EQ(Order(model), (std::vector<int>{1, 4, 3, 0, 2, 5}));
}

TEST_F(ModelFixture, GroupsWithGroupRowsFootersAndSummaries) {
    model.setGroupColumn(2);
    ASSERT_EQ(model.groupCount(), 3);
    EXPECT_EQ(model.group(0).text.toStdString(), "收费类型：周期性收费");
    EXPECT_EQ(model.group(1).key.toStdString(), "计量性收费");
    EXPECT_EQ(model.group(2).count, 1);
    EXPECT_EQ(Order(model), (std::vector<int>{0, 2, 5, 1, 4, 3}));
    // Tree: three group rows; each has its rows and one group footer row.
    EXPECT_EQ(model.rowCount(), 3);
    const QModelIndex g0 = model.groupIndex(0);
    EXPECT_EQ(model.rowCount(g0), 4);
    EXPECT_EQ(model.rowKind(g0), GridModel::GroupRow);
    EXPECT_EQ(model.rowKind(model.index(3, 1, g0)), GridModel::GroupFooterRow);
    const QModelIndex fourth = model.indexOfViewRow(3, 1);
    EXPECT_EQ(fourth.parent(), model.groupIndex(1));
    EXPECT_EQ(model.viewRowOf(fourth), 3);
    EXPECT_EQ(fourth.data().toString().toStdString(), "0102");
    EXPECT_EQ(fourth.siblingAtColumn(2).data().toString().toStdString(), "李四");

    EXPECT_EQ(model.groupSummaryText(0, 3, SummaryPosition::GroupRow).toStdString(), "330.50");
    EXPECT_EQ(model.groupSummaryText(1, 3, SummaryPosition::GroupRow).toStdString(), "140.00");
    EXPECT_EQ(model.groupSummaryText(2, 3, SummaryPosition::GroupRow).toStdString(), "15.00");
    EXPECT_EQ(model.groupSummaryText(0, 0, SummaryPosition::Footer).toStdString(), "小计");
    EXPECT_EQ(model.index(3, 1, g0).data().toString().toStdString(), "小计");
    EXPECT_EQ(model.footerText(0).toStdString(), "合计");
    EXPECT_EQ(model.footerText(3).toStdString(), "485.50");

    // Sorting inside the groups, and the groups themselves when sorting by the group column.
    model.setSort(3, Qt::DescendingOrder);
    EXPECT_EQ(Order(model), (std::vector<int>{2, 0, 5, 1, 4, 3}));
    model.setSort(2, Qt::DescendingOrder);
    EXPECT_EQ(model.group(0).key.toStdString(), "一次性收费");
    model.setGroupColumn(-1);
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(ModelFixture, FollowsInsertsDeletesAndPostsInASortedView) {
    model.setSort(3, Qt::AscendingOrder);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    table.append();
    table.field("houseno").setString("0107");
    table.field("amount").setFloat(100);
    table.post();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0) << "inserted in the table's Insert state with no amount yet: first";
    // The posted amount does not move the row while it is being worked on; a new sort places it.
    model.setSort(3, Qt::DescendingOrder);
    model.setSort(3, Qt::AscendingOrder);
    EXPECT_EQ(Order(model), (std::vector<int>{5, 3, 4, 1, 6, 0, 2}));
    EXPECT_EQ(model.footerText(3).toStdString(), "585.50");

    // Deleting the 80.00 row (table row 1) removes view row 3 and renumbers the rest.
    resets.clear();
    ASSERT_TRUE(table.moveTo(1));
    table.remove();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(Order(model), (std::vector<int>{4, 2, 3, 5, 0, 1}));
    EXPECT_EQ(model.viewRowOfSource(5), 3);
    EXPECT_EQ(model.footerText(3).toStdString(), "505.50");
}

TEST_F(ModelFixture, FrozenWhileLoadingThenOneReset) {
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setFrozen(true);
    gridtest::LoadLines(table, {gridtest::kLines[0], gridtest::kLines[1]});
    table.append();
    table.post();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_FALSE(model.index(0, 1).data().isValid()) << "a frozen model does not read the table";
    EXPECT_EQ(model.rowCount(), 6) << "it keeps its old rows until it thaws";
    model.setFrozen(false);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    // Thawing with nothing changed costs no reset.
    model.setFrozen(true);
    model.setFrozen(false);
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(ModelFixture, EditsPostPerCellAndRefusalsSayWhy) {
    model.setEditable(true);
    QSignalSpy failed(&model, &GridModel::editFailed);
    const QModelIndex amount = model.indexOfViewRow(1, 4);
    ASSERT_TRUE(model.setData(amount, 88.5));
    EXPECT_EQ(std::get<double>(table.valueAt(1, 3)), 88.5);
    EXPECT_EQ(table.state(), TableState::Browse) << "posted at once";
    EXPECT_EQ(table.rowStateAt(1), RowState::Modified);

    table.beforePost = [](MemTable& t) {
        if (t.field("amount").asFloat() < 0) throw MemTableError("金额不能为负数");
    };
    EXPECT_FALSE(model.setData(amount, -1.0));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][0].toString().toStdString(), "金额不能为负数");
    EXPECT_EQ(std::get<double>(table.valueAt(1, 3)), 88.5);

    // The check box of a boolean field, the check box of an integer flag, an image combo value.
    const QModelIndex audited = model.indexOfViewRow(1, 6);
    ASSERT_TRUE(model.flags(audited) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model.setData(audited, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(std::get<bool>(table.valueAt(1, 5)));
    auto cols = gridtest::LineColumns();
    cols[2].editor = EditorKind::CheckBox;
    model.setColumns(cols);
    ASSERT_TRUE(model.setData(model.indexOfViewRow(0, 3), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(std::get<int64_t>(table.valueAt(0, 2)), 0);

    // Read-only columns and fields take no edits.
    cols[1].readOnly = true;
    model.setColumns(cols);
    EXPECT_FALSE(model.flags(model.indexOfViewRow(0, 2)) & Qt::ItemIsEditable);
    table.setReadOnly("houseno", true);
    EXPECT_FALSE(model.flags(model.indexOfViewRow(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.indexOfViewRow(0, 1), "x"));
}

TEST_F(ModelFixture, ARowThatChangesGroupMovesToItsNewGroup) {
    model.setGroupColumn(2);
    ASSERT_EQ(model.group(2).count, 1);
    ASSERT_TRUE(table.moveTo(0));
    table.edit();
    table.field("chargeflag").setInteger(2);
    table.post();
    EXPECT_EQ(model.group(0).count, 2);
    EXPECT_EQ(model.group(2).count, 2);
    EXPECT_EQ(model.groupSummaryText(2, 3, SummaryPosition::GroupRow).toStdString(), "135.50");
}
