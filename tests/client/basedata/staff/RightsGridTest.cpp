// The rights grid pressed as a person presses it: a left click on an
// operation cell makes it current and toggles it, a right press toggles the
// current cell and opens the menu, presses on fixed cells and the header
// toggle the current cell, a double click leaves the cell as it was.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "client/basedata/staff/RightsGrid.h"
#include "client/basedata/staff/RightsMatrix.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using qv::test::SaveShot;

namespace {

class RightsGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        matrix.ShowRightsGroup(0);
        grid = std::make_unique<RightsGrid>(&matrix, nullptr);
        grid->resize(820, 420);
        grid->Refresh(true);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }
    void TearDown() override {
        if (grid->PopupMenu2->isVisible()) grid->PopupMenu2->close();
        grid.reset();
    }
    QPoint cellAt(int col, int row) {
        const QModelIndex at = grid->model()->index(row - 1, col);
        grid->scrollTo(at);
        return grid->visualRect(at).center();
    }
    void press(Qt::MouseButton b, int col, int row) { QTest::mouseClick(grid->viewport(), b, {}, cellAt(col, row)); }

    RightsMatrix matrix;
    std::unique_ptr<RightsGrid> grid;
};

}  // namespace

TEST_F(RightsGridTest, EveryPressTogglesTheCurrentCell) {
    EXPECT_EQ(grid->model()->columnCount(), 12);
    EXPECT_EQ(grid->model()->rowCount(), 29);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序"));
    EXPECT_EQ(grid->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("审核"));
    EXPECT_EQ(grid->columnWidth(0), 25);
    EXPECT_EQ(grid->toolTip(), QStringLiteral("单击右键批量处理"));
    // Before any selection a press on a fixed cell changes nothing.
    press(Qt::LeftButton, 1, 3);
    EXPECT_EQ(matrix.currentColumn(), 0);
    EXPECT_FALSE(matrix.HasRightChanges());

    press(Qt::LeftButton, 4, 6);  // 收费分类 修改
    EXPECT_EQ(matrix.cell(4, 6), kRightMark);
    // The module name and the header toggle the current cell; they never become current.
    press(Qt::LeftButton, 1, 20);
    EXPECT_EQ(matrix.cell(4, 6), QString());
    EXPECT_EQ(matrix.currentRow(), 6);
    const QRect header = grid->horizontalHeader()->rect();
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(40, header.center().y()));
    EXPECT_EQ(matrix.cell(4, 6), kRightMark);
    // A double click on another cell: current, toggled twice.
    DoubleClickAt(grid->viewport(), cellAt(7, 2));
    EXPECT_EQ(matrix.currentColumn(), 7);
    EXPECT_EQ(matrix.cell(7, 2), QString());
    // A right press on another cell toggles the current one and opens the menu.
    press(Qt::RightButton, 9, 12);
    EXPECT_EQ(matrix.currentColumn(), 7);
    EXPECT_EQ(matrix.cell(7, 2), kRightMark);
    EXPECT_EQ(matrix.cell(9, 12), QString());
    ASSERT_TRUE(WaitFor([&] { return grid->PopupMenu2->isVisible(); }));
    QStringList entries;
    for (QAction* a : grid->PopupMenu2->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{"添加所有权限", "清除所有权限", "-", "添加本行所有权限", "清除本行所有权限", "-",
                                    "添加本列所有权限", "清除本列所有权限"}));
    SaveShot(grid.get(), QStringLiteral("staff_rights_grid_menu"));
    // 清除本列所有权限 clears column 7; the toggled cell of column 4 stays.
    grid->N11->trigger();
    grid->PopupMenu2->close();
    EXPECT_EQ(matrix.cell(7, 2), QString());
    EXPECT_EQ(matrix.cell(4, 6), kRightMark);
    grid->N7->trigger();
    for (int c = 2; c <= 11; ++c) EXPECT_EQ(matrix.cell(c, 2), kRightMark) << c;
    matrix.HasRightChanges();
    EXPECT_EQ(matrix.AddedRightCount, 11);
}

TEST_F(RightsGridTest, PressesBeforeTheMarksAreShownAreIgnored) {
    matrix.SetUpRightsGrid();
    grid->Refresh(true);
    EXPECT_EQ(grid->model()->columnCount(), 2);
    press(Qt::LeftButton, 1, 4);
    EXPECT_FALSE(matrix.HasRightChanges());
    matrix.ShowRightsGroup(0);
    grid->Refresh(true);
    press(Qt::LeftButton, 3, 4);
    EXPECT_EQ(matrix.cell(3, 4), kRightMark);
}
