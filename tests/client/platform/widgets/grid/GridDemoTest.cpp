// The demonstration window: a grid with "序号", a selected row, the footer
// "合计", a grouped view and check-box selection. Its picture is saved (the
// file named by QV_GRID_SHOT, else grid-demo.png in the working folder) and
// checked for the colours each of those parts paints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

using namespace qv;

// Builds a window with a title label and a grid over an in-memory table, turns the grid's features
// on one after another, and judges the result from a grab of the window. Data runs from the table
// through its model into the grid, and the grabbed picture is then scanned pixel by pixel. Rows
// are selected after columns, grouping and expansion are set and pending events have run. The last
// checks ask the grid itself for its footer label and its selection.
TEST(GridDemo, WindowWithNumbersSelectionFooterGroupsAndTicks) {
    MemTable t;
    gridtest::MakeLineTable(t);
    auto lines = gridtest::kLines;
    lines.push_back({"0107", "周九", 2, 35.50, 6, 5, true});
    lines.push_back({"0108", "吴十", 0, 66.00, 6, 6, false});
    gridtest::LoadLines(t, lines);
    MemTableModel model(&t);

    QWidget window;
    window.setWindowTitle("收据明细统计");
    auto* lay = new QVBoxLayout(&window);
    auto* title = new QLabel("统计类型：收费类型");
    title->setStyleSheet("color: red; font-weight: bold; font-size: 16px;");
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    // Made without a parent: addWidget() hands it to the window, which deletes it. The window is
    // declared after the table and the model, so the grid is gone before its data is.
    auto* grid = new DataGrid;
    lay->addWidget(grid);
    ApplyGridStyles(grid);
    grid->setSourceModel(&model);
    auto cols = gridtest::LineColumns();
    cols.resize(6);
    grid->setColumns(cols);
    grid->setCheckBoxSelection(true);
    grid->setIndicatorFitted();
    grid->setFooterVisible(true);
    grid->setGroupColumn(2);
    grid->expandAll();
    window.resize(720, 470);
    window.show();
    QApplication::processEvents();
    grid->selectRow(1);
    grid->selectRow(3);
    grid->selectRow(5);
    grid->setFocusedRow(3);
    QApplication::processEvents();

    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // A variable set to an empty text counts as unset, so the default name is used then too.
    const QString file = qEnvironmentVariableIsEmpty("QV_GRID_SHOT") ? QStringLiteral("grid-demo.png")
                                                                      : qEnvironmentVariable("QV_GRID_SHOT");
    EXPECT_TRUE(shot.save(file));

    auto count = [&](auto pred) {
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) n += pred(shot.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The fill is flat, so it is matched exactly; text has blended edges, so the checks below take
    // ranges. Fuchsia (255, 0, 255) does not count as blue, because its red is not below 90.
    EXPECT_GT(count([](const QColor& c) { return c == QColor(255, 255, 0); }), 500) << "yellow selected rows";
    EXPECT_GT(count([](const QColor& c) { return c.red() > 90 && c.red() < 170 && c.green() < 40 && c.blue() < 40; }), 20)
        << "maroon numbers and texts of the selected rows";
    EXPECT_GT(count([](const QColor& c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }), 20) << "blue group rows";
    EXPECT_GT(count([](const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }), 20) << "red footer";
    EXPECT_GT(count([](const QColor& c) { return c.red() > 200 && c.blue() > 200 && c.green() < 90; }), 10)
        << "fuchsia group summaries";
    EXPECT_EQ(grid->footerText(0).toStdString(), "合计");
    EXPECT_EQ(grid->selectedRows(), (QVector<int>{1, 3, 5}));
}
