// The data grid on the offscreen platform: row numbers and selection,
// check-box selection, sorting, grouping, updates, styles and the follow-up
// of the table's current row.
#include <gtest/gtest.h>

#include "tests/support/client/WindowWaits.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/client/platform/widgets/grid/GridWidgetHelpers.h"

using namespace qv;
using gridtest::ClickCell;
using gridtest::ClickHeader;

namespace {

// Looks for one pixel that satisfies pred and stops at the first hit. The rectangle is cut to the
// image, so a cell partly outside is searched where it is visible, and one wholly outside gives
// false.
bool HasColour(const QImage& img, const QRect& r, const std::function<bool(const QColor&)>& pred) {
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if (pred(img.pixelColor(x, y))) return true;
    return false;
}
// A range instead of one exact value, because smoothed text blends its colour with the background.
// Black and pure red both fall outside it.
bool Maroon(const QColor& c) { return c.red() > 90 && c.red() < 170 && c.green() < 50 && c.blue() < 50; }

// Pending events run first, so that layouts and style changes still in the queue are in the
// picture.
QImage GrabViewport(DataGrid& g) {
    QApplication::processEvents();
    return g.view()->viewport()->grab().toImage();
}

}  // namespace

TEST(DataGrid, RowNumbersAndTheSelectedRowInMaroonBold) {
    gridtest::GridWithTable f;
    ApplyGridStyles(f.grid.get());
    GridModel* m = f.grid->gridModel();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString().toStdString(), "序号");
    // Model column 0 is the indicator, so grid column c is model column c + 1 throughout these
    // tests. Rows count from 0 while the numbers shown start at 1.
    for (int r = 0; r < 6; ++r) EXPECT_EQ(m->indexOfViewRow(r, 0).data().toString().toInt(), r + 1);

    f.grid->selectRow(1);
    const QImage img = GrabViewport(*f.grid);
    const QRect ind1 = gridtest::CellRect(*f.grid, 1, 0), ind0 = gridtest::CellRect(*f.grid, 0, 0);
    EXPECT_TRUE(HasColour(img, ind1, Maroon)) << "the selected row's number";
    EXPECT_FALSE(HasColour(img, ind0, Maroon)) << "other rows' numbers are in the window-text colour";
    // The selection style's yellow behind the selected row's cells, the odd row's info colour behind row 1.
    const QRect cell1 = gridtest::CellRect(*f.grid, 1, 2), cell0 = gridtest::CellRect(*f.grid, 0, 2);
    // The sample lies 3 pixels inside the right edge, to read the background and not the text or
    // the grid line.
    EXPECT_EQ(img.pixelColor(cell1.right() - 3, cell1.center().y()), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(cell0.right() - 3, cell0.center().y()), QColor(255, 255, 225));
    EXPECT_EQ(f.grid->styles().indicator.background, PlainGridStyles().indicator.background)
        << "the indicator style is not one of those applied";
    EXPECT_EQ(f.grid->noDataText().toStdString(), "提示：当前没有可显示的数据！");

    // Fitted: wide enough for the largest number; fixed: as asked.
    f.grid->setIndicatorWidth(35);
    EXPECT_EQ(f.grid->indicatorWidth(), 35);
    f.grid->setIndicatorFitted();
    const int fitted = f.grid->indicatorWidth();
    // With 12000 rows the largest number has five digits in place of one, so a fitted indicator
    // must grow on a reload without being asked again.
    gridtest::LoadLines(f.table, std::vector<gridtest::LineRow>(12000, gridtest::kLines[0]));
    EXPECT_GT(f.grid->indicatorWidth(), fitted);
}

TEST(DataGrid, CheckBoxesSelectRowsAndBatchesWalkLastToFirst) {
    gridtest::GridWithTable f;
    f.grid->setCheckBoxSelection(true);
    QSignalSpy changed(f.grid.get(), &DataGrid::selectionChanged);
    // The rows are ticked in the order 4, 0, 2, yet selectedRows must come back ascending. The
    // reverse list suits batches that remove rows: taking out row 4 leaves the numbers of rows 2
    // and 0 as they were.
    ClickCell(*f.grid, 4, 0);
    ClickCell(*f.grid, 0, 0);
    ClickCell(*f.grid, 2, 0);
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{0, 2, 4}));
    EXPECT_EQ(f.grid->selectedRowsLastFirst(), (QVector<int>{4, 2, 0}));
    // At least three, because a click may report more than one change.
    EXPECT_GE(changed.count(), 3);
    // The cast is unchecked and relies on the view's header being a GridHeader.
    auto* header = static_cast<GridHeader*>(f.grid->view()->header());
    EXPECT_EQ(header->selectAllState(), Qt::PartiallyChecked);
    ClickCell(*f.grid, 2, 0);  // a second click unticks
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{0, 4}));

    // The ticks stay with their rows when the grid is sorted.
    f.grid->sortByColumn(3, Qt::AscendingOrder);  // 金额: table rows 5, 3, 4, 1, 0, 2
    // Table rows 0 and 4 are ticked. In the sorted order 5, 3, 4, 1, 0, 2 they stand at view rows
    // 4 and 2, so the view rows change while the ticked records stay the same.
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{2, 4}));
    QVector<int> sources;
    // Walking view rows 4 and then 2 gives table rows 0 and 4: last to first refers to the view,
    // not to the table.
    for (int vr : f.grid->selectedRowsLastFirst()) sources << f.grid->sourceRow(vr);
    EXPECT_EQ(sources, (QVector<int>{0, 4}));
    f.grid->clearSort();

    // The select-all box in the indicator header.
    ClickHeader(*f.grid, 0);
    EXPECT_EQ(f.grid->selectedRowCount(), 6);
    EXPECT_EQ(header->selectAllState(), Qt::Checked);
    // With all rows ticked, the same box clears them all.
    ClickHeader(*f.grid, 0);
    EXPECT_EQ(f.grid->selectedRowCount(), 0);
    EXPECT_EQ(header->selectAllState(), Qt::Unchecked);

    // A click on a cell selects that row alone; Ctrl adds.
    ClickCell(*f.grid, 1, 2);
    ClickCell(*f.grid, 3, 2, Qt::ControlModifier);
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{1, 3}));
    // Without Ctrl the click drops rows 1 and 3 from the selection.
    ClickCell(*f.grid, 5, 2);
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{5}));

    // A painted check mark in the ticked row's indicator only.
    const QImage img = GrabViewport(*f.grid);
    auto dark = [](const QColor& c) { return c.lightness() < 60; };
    // Inside the box, within its border: the tick.
    auto inside = [&](int row) {
        const QRect cell = gridtest::CellRect(*f.grid, row, 0);
        // The area is kept small because the border of the box could count as dark and pass for a
        // tick in row 4 as well.
        return QRect(cell.left() + 6, cell.center().y() - 3, 7, 6);
    };
    EXPECT_TRUE(HasColour(img, inside(5), dark));
    EXPECT_FALSE(HasColour(img, inside(4), dark));
}

// A list opens its editor on a double click of a data row, also with check boxes.
TEST(DataGrid, DoubleClickOnADataRowReportsTheRow) {
    gridtest::GridWithTable f;
    f.grid->setCheckBoxSelection(true);
    QSignalSpy twice(f.grid.get(), &DataGrid::rowDoubleClicked);
    // Column 1 is the first data column. The click has to land beside the indicator, where a click
    // would toggle the tick.
    const QRect r = f.grid->view()->visualRect(f.grid->gridModel()->index(2, 1));
    DoubleClickAt(f.grid->view()->viewport(), r.center());
    // Exactly one report is wanted, and the list must not be empty for the argument to be read on
    // the next line.
    ASSERT_EQ(twice.count(), 1);
    EXPECT_EQ(twice.at(0).at(0).toInt(), 2);
    EXPECT_EQ(f.grid->focusedRow(), 2);
}

// Fitted columns fill the grid in the proportion of their widths, also after a resize.
TEST(DataGrid, AutoColumnWidthFillsTheGrid) {
    gridtest::GridWithTable f;
    f.grid->resize(900, 300);
    f.grid->setAutoColumnWidth(true);
    // The first width repeats the current size; the second shrinks the grid, so the columns have
    // to be shared out anew.
    for (int width : {900, 640}) {
        f.grid->resize(width, 300);
        QApplication::processEvents();
        int sum = 0;
        for (int c = 0; c < f.grid->columnCount(); ++c) sum += f.grid->view()->columnWidth(c + 1);
        // The sum must match to the pixel, so whatever is left over from rounding the proportions
        // has to go to some column.
        EXPECT_EQ(sum, f.grid->view()->viewport()->width() - f.grid->indicatorWidth()) << width;
    }
    // A right sum alone would also allow a column squeezed to nothing.
    EXPECT_GT(f.grid->view()->columnWidth(1), 0);
}

// Rows that fit their text: a long name wraps and makes its row taller, the others keep one
// line; a wider column needs fewer lines; a picture's text never wraps; off, every row is one
// line high.
TEST(DataGrid, RowsGrowToTheirTextWhenAsked) {
    gridtest::GridWithTable f;
    f.grid->resize(700, 400);
    QApplication::processEvents();
    const int name = f.grid->columnOfField(QStringLiteral("name"));
    ASSERT_GE(name, 0);
    f.table.moveTo(1);
    f.table.edit();
    // Three words of 40 letters: the text can wrap at the two spaces, so a narrow column needs
    // several lines.
    f.table.field("name").setString(std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z'));
    f.table.post();
    // Takes a table row and finds its place in the view. Events are processed first, because row
    // heights may be worked out only after the change that affects them.
    auto height = [&](int sourceRow) {
        QApplication::processEvents();
        const int vr = f.grid->viewRowOfSource(sourceRow);
        return f.grid->view()->visualRect(f.grid->gridModel()->index(vr, name + 1)).height();
    };
    const int oneLine = height(0);
    EXPECT_EQ(height(1), oneLine) << "off: the long name is cut";
    f.grid->setRowsFitText(true);
    const int wrapped = height(1);
    EXPECT_GT(wrapped, oneLine * 2) << "three words of 40 letters in a narrow column";
    EXPECT_EQ(height(0), oneLine);
    f.grid->setColumnWidth(name, 2000);
    EXPECT_LT(height(1), wrapped) << "a wider column needs fewer lines";
    // A picture's text is its label: the same long text beside a picture keeps one line.
    std::vector<GridColumnSpec> columns = f.grid->columns();
    // A reference into the copied list; the grid sees the change only when setColumns gets the
    // list back.
    GridColumnSpec& pictured = columns[static_cast<size_t>(name)];
    pictured.editor = EditorKind::ImageCombo;
    pictured.showDescriptions = true;
    // The item's value has to equal the text stored in row 1, otherwise the cell finds no picture.
    // The long label is then shown instead, next to picture 0.
    pictured.imageItems = {{QVariant(QString::fromStdString(f.table.textAt(1, f.table.fieldIndex("name")))),
                            QStringLiteral("待打印待打印待打印待打印待打印待打印待打印待打印"), 0}};
    QPixmap picture(16, 16);
    picture.fill(Qt::darkYellow);
    f.grid->setImages({picture});
    f.grid->setColumns(columns);
    // Set after setColumns, which brings in widths of its own. At 60 pixels the label would need
    // several lines if it were allowed to wrap.
    f.grid->setColumnWidth(name, 60);
    // Makes sure the item was matched, so that the height below is really that of a cell with a
    // picture.
    ASSERT_FALSE(f.grid->gridModel()->index(f.grid->viewRowOfSource(1), name + 1).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(height(1), oneLine) << "a picture with its text on one line";
    f.grid->setRowsFitText(false);
    EXPECT_EQ(height(1), oneLine);
}

// A picker's grid shows its columns alone: no indicator, also after a reload, and the columns take the whole width.
TEST(DataGrid, AHiddenIndicatorStaysHiddenOverReloads) {
    gridtest::GridWithTable f;
    f.grid->resize(640, 300);
    f.grid->setAutoColumnWidth(true);
    f.grid->setIndicatorVisible(false);
    // The first round checks the state as set, the second the state after the table was loaded
    // again.
    for (int reload = 0; reload < 2; ++reload) {
        if (reload) gridtest::LoadLines(f.table);
        QApplication::processEvents();
        EXPECT_TRUE(f.grid->view()->isColumnHidden(0)) << reload;
        int sum = 0;
        for (int c = 0; c < f.grid->columnCount(); ++c) sum += f.grid->view()->columnWidth(c + 1);
        // The hidden indicator takes no width, so here the columns must fill the whole viewport.
        EXPECT_EQ(sum, f.grid->view()->viewport()->width()) << reload;
    }
    // The other way round: an indicator that is shown again must also survive a reload.
    f.grid->setIndicatorVisible(true);
    gridtest::LoadLines(f.table);
    EXPECT_FALSE(f.grid->view()->isColumnHidden(0));
}

TEST(DataGrid, SortsByHeaderClicksAndClearGridSortRestoresTheServersOrder) {
    gridtest::GridWithTable f;
    // Header section 4 is grid column 3, because section 0 is the indicator. The sort indicator is
    // checked by section, sortColumn by grid column.
    ClickHeader(*f.grid, 4);  // 金额
    EXPECT_EQ(f.grid->sortColumn(), 3);
    EXPECT_EQ(f.grid->sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(f.grid->cellText(0, 3).toStdString(), "9.75");
    EXPECT_EQ(f.grid->view()->header()->sortIndicatorSection(), 4);
    ClickHeader(*f.grid, 4);
    EXPECT_EQ(f.grid->sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(f.grid->cellText(0, 3).toStdString(), "200.25");
    // Sorting happens in the view alone; the table keeps its own order, which is what clearing the
    // sort goes back to.
    EXPECT_EQ(f.table.textAt(0, 0), "0101");
    ClickHeader(*f.grid, 0);  // the indicator does not sort
    EXPECT_EQ(f.grid->sortColumn(), 3);
    ClearGridSort(f.grid.get());
    // A sort column of -1 means unsorted, and view rows then equal table rows again.
    EXPECT_EQ(f.grid->sortColumn(), -1);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(f.grid->sourceRow(r), r);
    EXPECT_FALSE(f.grid->view()->header()->isSortIndicatorShown());
    f.grid->setSortingEnabled(false);
    ClickHeader(*f.grid, 2);
    EXPECT_EQ(f.grid->sortColumn(), -1);
}

TEST(DataGrid, GroupsExpandCollapseAndKeepTheirStateOverAReload) {
    gridtest::GridWithTable f;
    f.grid->setKeepExpandedGroups(true);
    // Grouping by column 2 gives three groups, which start collapsed: 周期性收费, 计量性收费 and 一次性收费.
    f.grid->setGroupColumn(2);
    ASSERT_EQ(f.grid->groupCount(), 3);
    EXPECT_EQ(f.grid->groupText(0).toStdString(), "收费类型：周期性收费");
    EXPECT_FALSE(f.grid->isGroupExpanded(0));
    // Only the middle group is opened, so a reload that shifted or lost the state would show up on
    // either side.
    f.grid->setGroupExpanded(1, true);
    gridtest::LoadLines(f.table);  // a reload
    EXPECT_FALSE(f.grid->isGroupExpanded(0));
    EXPECT_TRUE(f.grid->isGroupExpanded(1));
    EXPECT_FALSE(f.grid->isGroupExpanded(2));
    // A reload in which a group disappears keeps the others as they were.
    gridtest::LoadLines(f.table, {gridtest::kLines[1], gridtest::kLines[3]});
    ASSERT_EQ(f.grid->groupCount(), 2);
    // 计量性收费 was group 1 and is now group 0, yet still open: the state goes with the group's value,
    // not with its number.
    EXPECT_TRUE(f.grid->isGroupExpanded(0));   // 计量性收费
    EXPECT_FALSE(f.grid->isGroupExpanded(1));  // 一次性收费
    f.grid->expandAll();
    gridtest::LoadLines(f.table);
    // 周期性收费 was absent when expandAll ran, but must come back open as well, so expanding all also
    // covers a group that returns later.
    for (int g = 0; g < 3; ++g) EXPECT_TRUE(f.grid->isGroupExpanded(g));
    f.grid->collapseAll();
    for (int g = 0; g < 3; ++g) EXPECT_FALSE(f.grid->isGroupExpanded(g));

    // From here on a reload forgets the open groups, while a new sort must still keep them.
    f.grid->setKeepExpandedGroups(false);
    f.grid->setGroupExpanded(2, true);
    f.grid->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_TRUE(f.grid->isGroupExpanded(2)) << "a new sort keeps open groups open";
    EXPECT_FALSE(f.grid->isGroupExpanded(0));
    f.grid->clearSort();
    f.grid->expandAll();
    gridtest::LoadLines(f.table);
    EXPECT_FALSE(f.grid->isGroupExpanded(0)) << "without keeping, a reload starts collapsed";

    // Footer and group summaries over the fixture.
    EXPECT_EQ(f.grid->footerText(0).toStdString(), "合计");
    // The footer totals all groups, collapsed or not: 330.50 belongs to the first group and 155.00
    // to the other two.
    EXPECT_EQ(f.grid->footerText(3).toStdString(), "485.50");
    EXPECT_EQ(f.grid->groupSummaryText(0, 3, SummaryPosition::GroupRow).toStdString(), "330.50");
    EXPECT_EQ(f.grid->groupSummaryText(2, 0, SummaryPosition::Footer).toStdString(), "小计");
    // Double-clicking a group row opens it.
    const QRect gr = f.grid->view()->visualRect(f.grid->gridModel()->groupIndex(1));
    // The last reload left group 1 collapsed, so the double click has something to open.
    QTest::mouseDClick(f.grid->view()->viewport(), Qt::LeftButton, {}, gr.center());
    EXPECT_TRUE(f.grid->isGroupExpanded(1));
}

TEST(DataGrid, HundredThousandRowsLoadWithOneResetAndPaintOnlyWhatShows) {
    gridtest::EmptyLineGrid empty;
    MemTable& t = empty.table;
    DataGrid& grid = empty.grid;
    grid.setFooterVisible(true);
    grid.resize(900, 400);
    grid.show();
    // Wraps the grid's own delegate and counts the calls, which shows how many cells are painted
    // and how many sizes are asked for.
    auto* counting = new gridtest::CountingDelegate(grid.view()->itemDelegate(), grid.view());
    grid.view()->setItemDelegate(counting);
    QApplication::processEvents();
    QSignalSpy resets(grid.gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(grid.gridModel(), &QAbstractItemModel::rowsInserted);
    // Reset after the first layout and paint, so that only the work caused by the load is counted.
    counting->paints = counting->hints = 0;

    // The whole load runs between beginUpdate and endUpdate; the grid has to hold back until then
    // and catch up with a single reset instead of row by row.
    grid.beginUpdate();
    t.beginLoad();
    for (int i = 0; i < 100000; ++i)
        t.loadRow({Value{std::string("H") + std::to_string(i)}, Value{std::string("业主")}, Value{int64_t(i % 3)},
                   Value{i * 0.01}, Value{DateTime::fromParts(2021, 1 + i % 12, 1 + i % 28)}, Value{i % 2 == 0}, Value{},
                   Value{1.0}, Value{}});
    t.endLoad();
    // Gives any queued repaint the chance to run, otherwise the zero counts below would prove
    // little.
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 0) << "nothing happens in the grid while it is updating";
    EXPECT_EQ(counting->paints, 0) << "no repaint during the update";
    grid.endUpdate();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(grid.rowCount(), 100000);
    (void)grid.view()->viewport()->grab();
    // Rows that fit into the viewport, plus two for the ones cut off at the top and bottom.
    const int rowsShown = grid.view()->viewport()->height() / grid.view()->visualRect(grid.gridModel()->indexOfViewRow(0, 1)).height() + 2;
    EXPECT_GT(counting->paints, 0);
    // Leaves room for ten cells in each visible row and three paint passes, which is still far
    // below the cells of 100000 rows.
    EXPECT_LE(counting->paints, rowsShown * 10 * 3) << "cells of the visible rows only";
    EXPECT_LT(counting->hints, 1000) << "uniform rows: no size question per row";
    // The values are i * 0.01 for i from 0 to 99999; the numbers add up to 4,999,950,000, a
    // hundredth of which is 49,999,500.00.
    EXPECT_EQ(grid.footerText(3).toStdString(), "49,999,500.00");
    // Scrolling to the end paints the last rows, still only those.
    counting->paints = 0;
    grid.view()->scrollToBottom();
    (void)grid.view()->viewport()->grab();
    EXPECT_LE(counting->paints, rowsShown * 10 * 3);
    EXPECT_EQ(grid.gridModel()->indexOfViewRow(99999, 0).data().toString().toStdString(), "100000");
}

TEST(DataGrid, FollowsTheTablesCurrentRowBothWays) {
    gridtest::GridWithTable f;
    f.grid->sortByColumn(3, Qt::AscendingOrder);
    QSignalSpy focused(f.grid.get(), &DataGrid::focusedRowChanged);
    f.grid->setFocusedRow(2);
    EXPECT_EQ(f.table.recNo(), f.grid->sourceRow(2));
    // The sorted order is 5, 3, 4, 1, 0, 2, so view row 2 is table row 4. Record numbers count
    // from 0 here.
    EXPECT_EQ(f.table.recNo(), 4);
    ASSERT_TRUE(f.table.moveTo(0));
    // Now the table leads: its row 0 stands at view row 4, and the grid's focus has to follow it
    // there.
    EXPECT_EQ(f.grid->focusedRow(), f.grid->viewRowOfSource(0));
    EXPECT_GE(focused.count(), 2);
    SelectFirstGridRow(f.grid.get());
    EXPECT_EQ(f.grid->focusedRow(), 0);
    EXPECT_EQ(f.grid->selectedRows(), (QVector<int>{0}));
    // The first row of the sorted view is table row 5, so the table moves there and not to its own
    // first row.
    EXPECT_EQ(f.table.recNo(), 5);
    EXPECT_EQ(f.grid->topRow(), 0);
}

TEST(DataGrid, EmptyGridShowsTheNoDataText) {
    gridtest::EmptyLineGrid empty;
    MemTable& t = empty.table;
    DataGrid& grid = empty.grid;
    grid.resize(600, 200);
    grid.show();
    // Looks for dark pixels in the top 40 lines, where the text is expected; the empty grid has no
    // cells there that could be mistaken for it.
    auto textPixels = [&] {
        const QImage img = GrabViewport(grid);
        return HasColour(img, QRect(0, 0, img.width(), 40), [](const QColor& c) { return c.lightness() < 100; });
    };
    // Without the styles there is no text yet; ApplyGridStyles brings it.
    EXPECT_FALSE(textPixels());
    ApplyGridStyles(&grid);
    EXPECT_TRUE(textPixels());
    gridtest::LoadLines(t);
    EXPECT_EQ(grid.rowCount(), 6);
}

TEST(GridHelpers, ColumnEditorHookDisablesTheCommandUntilSet) {
    // The hook is shared by the whole process, so the test clears whatever an earlier one may have
    // left before it checks the disabled state.
    SetGridColCfgHook(nullptr);
    QMenu menu;
    int reloads = 0;
    QAction* a = CreateGridColCfgAction("业主目录主项", &menu, [&] { ++reloads; });
    EXPECT_EQ(a->text().toStdString(), "表格列配置");
    EXPECT_FALSE(a->isEnabled());
    // Without a hook the answer is 0, the same as for an editor that changed nothing.
    EXPECT_EQ(OpenGridColCfg("业主目录主项"), 0);
    QString asked;
    int answer = 1;
    // The lambda refers to asked and answer, so changing answer further down changes what the next
    // call returns.
    SetGridColCfgHook([&](const QString& name) {
        asked = name;
        return answer;
    });
    EXPECT_TRUE(a->isEnabled()) << "an existing command is enabled when the editor registers";
    a->trigger();
    EXPECT_EQ(asked.toStdString(), "业主目录主项");
    // An answer of 1 runs the reload callback given when the action was created; 0 does not.
    EXPECT_EQ(reloads, 1);
    answer = 0;
    a->trigger();
    EXPECT_EQ(reloads, 1) << "no change, no new column job";
    // The hook must go before the test ends, since it refers to local variables. Clearing it also
    // has to disable the command that already exists.
    SetGridColCfgHook(nullptr);
    EXPECT_FALSE(a->isEnabled());
}
