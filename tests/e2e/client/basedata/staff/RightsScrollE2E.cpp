// The rights grid of the real staff editor on a display managed by openbox, driven by the real
// mouse and keyboard (xdotool, through the X server's XTest extension): scrolled sideways to its
// end by the scroll bar and by keys, and down to its last row, it keeps the number and
// module-name columns at its left, each beside its own row's ticks; a tick clicked in a scrolled
// column marks that module's right.
//
// What the grid shows at a place is read from the item view drawn there (the topmost one), so
// the check holds however the grid draws its fixed columns.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <optional>

#include "client/basedata/staff/RightsGrid.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/e2e/client/basedata/staff/StaffE2E.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"

using namespace qv;
using namespace qv::test;

namespace {

// The cell or header section drawn at a point of the window; the row is -1 for a header.
struct Drawn {
    QString text;
    int row = -1;
    int column = -1;
};

std::optional<Drawn> DrawnAt(QWidget* window, const QPoint& at) {
    QWidget* w = window->childAt(at);
    auto* view = w ? qobject_cast<QAbstractItemView*>(w->parentWidget()) : nullptr;
    if (!view || w != view->viewport()) return std::nullopt;
    const QPoint local = w->mapFrom(window, at);
    if (auto* header = qobject_cast<QHeaderView*>(view)) {
        const int section = header->logicalIndexAt(local);
        if (section < 0) return std::nullopt;
        return Drawn{header->model()->headerData(section, header->orientation()).toString(), -1, section};
    }
    const QModelIndex i = view->indexAt(local);
    if (!i.isValid()) return std::nullopt;
    return Drawn{i.data().toString(), i.row(), i.column()};
}

class StaffRightsScroll : public StaffE2E {
protected:
    void SetUp() override {
        if (!UnderAWindowManager()) GTEST_SKIP() << "needs an X display with a window manager (openbox on Xvfb)";
        for (const char* tool : {"xwininfo", "xdotool"}) ASSERT_FALSE(XTool(tool).isEmpty()) << tool << " (scripts/setup installs it)";
        StaffE2E::SetUp();
    }

    // Where the X server has a point of the grid.
    QPoint onScreen(const QPoint& inGrid) const { return placed + grid->mapTo(editor, inGrid); }
    QPoint inWindow(const QPoint& inCells) const { return grid->viewport()->mapTo(editor, inCells); }
    QPoint cellCentre(int column, int row) const {
        const QModelIndex at = grid->model()->index(row - 1, column);
        return grid->viewport()->mapTo(grid, grid->visualRect(at).center());
    }

    // Every row shown whole: 序 and 模块名称 at the left name the row whose ticks stand beside them
    // at the right edge; the header above says 序, 模块名称 and the operation of that column.
    void expectNamesBesideTheirTicks(const char* after) {
        SCOPED_TRACE(after);
        QWidget* cells = grid->viewport();
        const int right = cells->width() - 20;
        const QPoint headerAt = grid->horizontalHeader()->mapTo(editor, QPoint(0, grid->horizontalHeader()->height() / 2));
        const auto header = [&](int x) { return DrawnAt(editor, QPoint(inWindow(QPoint(x, 0)).x(), headerAt.y())); };
        const std::optional<Drawn> tickHeader = header(right);
        ASSERT_TRUE(tickHeader.has_value());
        EXPECT_EQ(header(12).value_or(Drawn{}).text, QStringLiteral("序"));
        EXPECT_EQ(header(100).value_or(Drawn{}).text, QStringLiteral("模块名称"));
        int rows = 0;
        for (int row = grid->rowAt(0); row >= 0 && row < grid->model()->rowCount(); ++row) {
            const int top = grid->rowViewportPosition(row), height = grid->rowHeight(row);
            if (top + height > cells->height()) break;
            const int y = top + height / 2;
            const std::optional<Drawn> tick = DrawnAt(editor, inWindow(QPoint(right, y)));
            ASSERT_TRUE(tick.has_value()) << "row " << row;
            EXPECT_EQ(tick->row, row);
            EXPECT_EQ(tick->column, tickHeader->column) << "the header stands over its column";
            EXPECT_EQ(tickHeader->text, editor->Rights.cell(tick->column, 0));
            const std::optional<Drawn> number = DrawnAt(editor, inWindow(QPoint(12, y)));
            const std::optional<Drawn> module = DrawnAt(editor, inWindow(QPoint(100, y)));
            EXPECT_EQ(number.value_or(Drawn{}).text, editor->Rights.cell(0, tick->row + 1)) << "beside row " << row;
            EXPECT_EQ(module.value_or(Drawn{}).text, editor->Rights.cell(1, tick->row + 1)) << "beside row " << row;
            ++rows;
        }
        EXPECT_GT(rows, 10);
    }
    // The number and module-name columns with their header, as drawn.
    QImage fixedPart() const {
        const QWidget* cells = grid->viewport();
        return grid->grab(QRect(cells->x(), 0, 185, cells->y() + cells->height())).toImage();
    }

    TFrm_AA_StaffEdit1* editor = nullptr;
    RightsGrid* grid = nullptr;
    QPoint placed;
};

}  // namespace

TEST_F(StaffRightsScroll, TheNumberAndModuleColumnsStayBesideTheTicksWhereverTheGridScrolls) {
    // 系统字典, 导入收据 and 小区业务限制 may be printed: ticks in the last column.
    const int member = server->addStaff({"YG070", "周八", "ZB", "pw", {"0100111", "0101511", "0102911"}, true, false, 0});
    ASSERT_GT(member, 0);
    host->read(*http);
    host->grid->setFocusedRow(host->rowOf(QStringLiteral("YG070")), 0);
    runEditor(1, [&](TFrm_AA_StaffEdit1& e) {
        editor = &e;
        grid = e.StringGrid1;
        showPage(e, e.TabSheet2);
        ASSERT_TRUE(e.RightsShown());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e, 30000));
        const std::optional<QPoint> at = XSettledAt(e);
        ASSERT_TRUE(at.has_value());
        placed = *at;
        QScrollBar* across = grid->horizontalScrollBar();
        ASSERT_GT(across->maximum(), 0) << "the grid is wider than its page";
        ASSERT_GT(grid->verticalScrollBar()->maximum(), 0) << "and taller";

        // A click on 系统字典 浏览 gives the grid the keys (and ticks it).
        ASSERT_TRUE(XClickAt(onScreen(cellCentre(2, 1))));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.cell(2, 1) == kRightMark; }));
        expectNamesBesideTheirTicks("nothing scrolled");
        const QImage unscrolled = fixedPart();

        // The scroll bar pressed at its right end, then the keys: End; Home and Right to the end.
        const QPoint trough(across->width() - across->height() - 4, across->height() / 2);
        ASSERT_TRUE(XClickAt(placed + across->mapTo(&e, trough)));
        ASSERT_TRUE(WaitFor([&] { return across->value() == across->maximum(); }));
        expectNamesBesideTheirTicks("the scroll bar at its end");
        EXPECT_EQ(fixedPart(), unscrolled) << "the fixed columns did not move";
        SaveShot(&e, QStringLiteral("staff_rights_scrolled_by_the_bar"));
        ASSERT_TRUE(XKey(QStringLiteral("End")));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.currentColumn() == 11; }));
        EXPECT_EQ(across->value(), across->maximum());
        expectNamesBesideTheirTicks("End");
        ASSERT_TRUE(XKey(QStringLiteral("Home")));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.currentColumn() == 2 && across->value() == 0; }));
        for (int k = 0; k < 9; ++k) ASSERT_TRUE(XKey(QStringLiteral("Right")));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.currentColumn() == 11 && across->value() == across->maximum(); }));
        expectNamesBesideTheirTicks("Right to the last column");
        EXPECT_EQ(fixedPart(), unscrolled);
        EXPECT_EQ(e.Rights.cell(2, 1), kRightMark) << "keys tick nothing";

        // Down to the last row: the names go down with their rows.
        ASSERT_TRUE(XKey(QStringLiteral("ctrl+End")));
        ASSERT_TRUE(WaitFor([&] {
            return e.Rights.currentRow() == 29 && grid->verticalScrollBar()->value() == grid->verticalScrollBar()->maximum();
        }));
        expectNamesBesideTheirTicks("ctrl+End");
        SaveShot(&e, QStringLiteral("staff_rights_scrolled_to_the_end"));

        // 权限设置 打印 clicked in the scrolled column: beside it stands its name, and it is ticked.
        const QPoint tick = cellCentre(11, 28);
        ASSERT_TRUE(XClickAt(onScreen(tick)));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.cell(11, 28) == kRightMark; }));
        const QPoint inCells = grid->viewport()->mapFrom(grid, tick);
        EXPECT_EQ(DrawnAt(&e, inWindow(inCells)).value_or(Drawn{}).text, kRightMark);
        EXPECT_EQ(DrawnAt(&e, inWindow(QPoint(100, inCells.y()))).value_or(Drawn{}).text, QStringLiteral("权限设置"));
        // A click on that module's name, and one on 序 above, each toggle the current cell.
        ASSERT_TRUE(XClickAt(onScreen(grid->viewport()->mapTo(grid, QPoint(100, inCells.y())))));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.cell(11, 28).isEmpty(); }));
        QHeaderView* header = grid->horizontalHeader();
        ASSERT_TRUE(XClickAt(onScreen(header->mapTo(grid, QPoint(12, header->height() / 2)))));
        ASSERT_TRUE(WaitFor([&] { return e.Rights.cell(11, 28) == kRightMark; }));
        EXPECT_EQ(e.Rights.currentColumn(), 11);
        EXPECT_EQ(e.Rights.currentRow(), 28);
        QTest::mouseClick(e.BitBtn2, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !e.isVisible(); }));
    });
    EXPECT_EQ(codes(member), "0100102,0100111,0101511,0102811,0102911");
}
