// The cell grid's fixed columns over a model whose every cell may be selected: they stay at the
// left while the others scroll, keys and scrollTo pass over them and bring a cell into view
// beside them, a press on them selects nothing, and they go up and down with their rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include "client/platform/widgets/grid/TableGrid.h"

using qv::TableGrid;

namespace {

constexpr int kFixedWidth = 100;  // two fixed columns of 50

struct FixedColumns : ::testing::Test {
    QStandardItemModel model{40, 12};
    TableGrid grid;

    void SetUp() override {
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) model.setItem(r, c, new QStandardItem(QStringLiteral("%1/%2").arg(r).arg(c)));
        grid.setModel(&model);
        grid.setTabKeyNavigation(true);
        for (int c = 0; c < model.columnCount(); ++c) grid.setColumnWidth(c, c < 2 ? 50 : 80);
        grid.setFixedColumnCount(2);
        grid.resize(420, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The text of the cell drawn at a point of the grid's cells: the one of the topmost view there.
    QString drawnAt(const QPoint& inCells) {
        const QPoint at = grid.viewport()->mapTo(&grid, inCells);
        QWidget* w = grid.childAt(at);
        auto* view = w ? qobject_cast<QAbstractItemView*>(w->parentWidget()) : nullptr;
        if (!view || w != view->viewport()) return {};
        return view->indexAt(w->mapFrom(&grid, at)).data().toString();
    }
    QWidget* strip() { return grid.childAt(grid.viewport()->mapTo(&grid, QPoint(10, 10))); }
    // The current cell stands whole beside the fixed columns.
    void expectCurrentInView() {
        const QRect r = grid.visualRect(grid.currentIndex());
        EXPECT_GE(r.left(), kFixedWidth);
        EXPECT_LE(r.right(), grid.viewport()->width());
    }
};

}  // namespace

TEST_F(FixedColumns, KeysPassOverTheFixedColumns) {
    const struct Case {
        const char* what;
        int row, column;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int toRow, toColumn;
    } cases[] = {
        {"left stops beside them", 3, 2, Qt::Key_Left, Qt::NoModifier, 3, 2},
        {"home", 3, 7, Qt::Key_Home, Qt::NoModifier, 3, 2},
        {"ctrl+home", 3, 7, Qt::Key_Home, Qt::ControlModifier, 0, 2},
        {"tab at a row's end", 3, 11, Qt::Key_Tab, Qt::NoModifier, 4, 2},
        {"back tab at a row's start", 3, 2, Qt::Key_Backtab, Qt::NoModifier, 2, 11},
        {"back tab at the first cell", 0, 2, Qt::Key_Backtab, Qt::NoModifier, 0, 2},
        {"end", 3, 2, Qt::Key_End, Qt::NoModifier, 3, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.setCurrentIndex(model.index(c.row, c.column));
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(grid.currentIndex(), model.index(c.toRow, c.toColumn))
            << "at " << grid.currentIndex().row() << "/" << grid.currentIndex().column();
        expectCurrentInView();
    }
}

TEST_F(FixedColumns, TheFixedColumnsStayWhileTheOthersScroll) {
    QScrollBar* across = grid.horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0);
    for (const int value : {0, across->maximum() / 2, across->maximum()}) {
        SCOPED_TRACE(value);
        across->setValue(value);
        EXPECT_EQ(drawnAt(QPoint(25, 10)), QStringLiteral("0/0"));
        EXPECT_EQ(drawnAt(QPoint(75, 10)), QStringLiteral("0/1"));
        // What scrolled under the fixed columns has left the view: the first cell beside them
        // is the one the scroll reached.
        EXPECT_EQ(drawnAt(QPoint(kFixedWidth, 10)), QStringLiteral("0/%1").arg(2 + value / 80));
    }
    EXPECT_EQ(drawnAt(QPoint(grid.viewport()->width() - 2, 10)), QStringLiteral("0/11")) << "the last column at the end";
    // A cell scrolled under the fixed columns comes back beside them.
    grid.scrollTo(model.index(5, 3));
    EXPECT_EQ(grid.visualRect(model.index(5, 3)).left(), kFixedWidth);
    EXPECT_EQ(drawnAt(QPoint(kFixedWidth, grid.visualRect(model.index(5, 3)).center().y())), QStringLiteral("5/3"));
    // A fixed cell brought into view scrolls only the rows.
    const int sideways = across->value();
    grid.scrollTo(model.index(39, 0));
    EXPECT_EQ(across->value(), sideways);
    const int y = grid.visualRect(model.index(39, 0)).center().y();
    EXPECT_EQ(drawnAt(QPoint(25, y)), QStringLiteral("39/0"));
    EXPECT_EQ(drawnAt(QPoint(kFixedWidth, y)), QStringLiteral("39/3"));

    // The wheel over the fixed columns scrolls the rows of both.
    grid.scrollToTop();
    QWidget* onStrip = strip();
    const QPoint at(25, 30);
    QWheelEvent wheel(QPointF(at), QPointF(onStrip->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(onStrip, &wheel);
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);
    const int row = grid.rowAt(at.y());
    EXPECT_EQ(drawnAt(at), QStringLiteral("%1/0").arg(row));
    EXPECT_EQ(drawnAt(QPoint(kFixedWidth, at.y())), QStringLiteral("%1/3").arg(row));
}

TEST_F(FixedColumns, APressOnAFixedCellSelectsNothingAndTheGridNamesThatCell) {
    grid.setCurrentIndex(model.index(3, 5));
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QWidget* onStrip = strip();
    const QPoint at(75, grid.visualRect(model.index(7, 1)).center().y());
    EXPECT_EQ(grid.indexAt(at), model.index(7, 1));
    EXPECT_TRUE(grid.visualRect(model.index(7, 1)).contains(at));
    QTest::mouseClick(onStrip, Qt::LeftButton, {}, at);
    QTest::mouseDClick(onStrip, Qt::LeftButton, {}, at);
    QHeaderView* header = grid.fixedHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(25, header->height() / 2));
    EXPECT_EQ(grid.currentIndex(), model.index(3, 5));
    EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{model.index(3, 5)});
    // A press on a scrolling cell selects it as ever.
    const QModelIndex other = model.index(4, 11);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(other).center());
    EXPECT_EQ(grid.currentIndex(), other);
}

TEST_F(FixedColumns, ADragOverTheFixedColumnsStopsBesideThem) {
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    const QModelIndex from = model.index(3, 9);
    const QPoint start = grid.visualRect(from).center();
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, start);
    // The button held, the mouse goes over the module column of the row below.
    const QPoint over(75, grid.visualRect(model.index(4, 1)).center().y());
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(grid.viewport()->mapToGlobal(over)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, over);
    EXPECT_FALSE(grid.currentIndex().column() < 2) << "at " << grid.currentIndex().row() << "/" << grid.currentIndex().column();
    for (const QModelIndex& i : grid.selectionModel()->selectedIndexes()) EXPECT_GE(i.column(), 2) << i.row() << "/" << i.column();
    EXPECT_TRUE(grid.selectionModel()->isSelected(model.index(4, grid.columnAt(kFixedWidth))));
}
