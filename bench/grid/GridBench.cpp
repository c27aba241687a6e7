// Loads 100 000 rows into a DataGrid and into a plain QTableView over the same
// kind of model, then paints a full scroll through each, page by page, in the
// same run on the offscreen platform. Prints the times and the grid's ratios
// to the plain view (the grid adds grouping, summaries and its painters), and the
// footer's exact sum of the amounts against adding them as doubles.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridValues.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/platform/model/MemTableModel.h"

using namespace qv;

namespace {

constexpr int kRows = 100000;

// The order of the fields is a contract: Load() gives its values by position, and Columns() lists
// the same eight names.
void MakeTable(MemTable& t) {
    t.addField("houseno", FieldType::WideString, 20);
    t.addField("name", FieldType::WideString, 40);
    t.addField("chargeflag", FieldType::Int32);
    t.addField("amount", FieldType::Float);
    t.addField("billdate", FieldType::Date);
    t.addField("audited", FieldType::Boolean);
    t.addField("remark", FieldType::WideString, 100);
    t.addField("qty", FieldType::Float);
    t.open();
}

// Values depend only on the row number, so both tables get identical data. Row 7 becomes H100007,
// charge flag 1, amount 8.75, date 2021-08-08, not audited, an empty remark and quantity 1. Days
// stop at 28, so the date is valid in every month. Amounts repeat every 1000 rows and are
// multiples of 1.25, which a double holds exactly: 100 blocks of 624375 make 62437500.
void Load(MemTable& t) {
    t.beginLoad();
    for (int i = 0; i < kRows; ++i)
        t.loadRow({Value{std::string("H") + std::to_string(100000 + i)}, Value{std::string("业主") + std::to_string(i % 977)},
                   Value{int64_t(i % 6)}, Value{(i % 1000) * 1.25}, Value{DateTime::fromParts(2021, 1 + i % 12, 1 + i % 28)},
                   Value{i % 3 == 0}, Value{std::string(i % 5 ? "" : "已缴清")}, Value{1.0 + i % 7}});
    t.endLoad();
}

// The three arrays are read in parallel by one index, so a new column needs an entry in each, in
// the same place, and a higher loop bound.
std::vector<GridColumnSpec> Columns() {
    const char* fields[] = {"houseno", "name", "chargeflag", "amount", "billdate", "audited", "remark", "qty"};
    const char* captions[] = {"门牌号", "业主姓名", "收费类型", "金额", "开单日期", "已审核", "备注", "数量"};
    const EditorKind kinds[] = {EditorKind::Text,     EditorKind::Text, EditorKind::ImageCombo, EditorKind::Currency,
                                EditorKind::Date,     EditorKind::CheckBox, EditorKind::Combo, EditorKind::Calc};
    std::vector<GridColumnSpec> cols;
    for (int i = 0; i < 8; ++i) {
        GridColumnSpec c;
        c.field = fields[i];
        c.caption = QString::fromUtf8(captions[i]);
        c.editor = kinds[i];
        c.order = i;
        c.width = 90;
        cols.push_back(c);
    }
    // One item for each charge flag that Load() produces, 0 to 5.
    cols[2].imageItems = {{0, "周期性收费"}, {1, "计量性收费"}, {2, "一次性收费"}, {3, "预收费用类"}, {4, "预收押金类"}, {5, "公摊能耗类"}};
    cols[3].displayFormat = ",0.00";
    cols[3].footer = {SummaryKind::Sum, SummaryPosition::Footer, ",0.00"};
    ApplyFirstColumnCaptions(cols, false);
    return cols;
}

// Counts the cells a view's delegate paints, so both runs are seen to paint the same work.
class CountingDelegate : public QStyledItemDelegate {
public:
    // Wraps the view's existing delegate without owning it. Only paint() and sizeHint() are
    // forwarded; other delegate calls get the QStyledItemDelegate behaviour.
    CountingDelegate(QAbstractItemDelegate* inner, QObject* parent) : QStyledItemDelegate(parent), inner_(inner) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        ++cells;
        inner_->paint(p, o, i);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override { return inner_->sizeHint(o, i); }
    // Mutable because paint() is const in Qt's interface.
    mutable long cells = 0;

private:
    QAbstractItemDelegate* inner_;
};

// Paints every page of the view once, top to bottom; returns seconds.
double ScrollThrough(QAbstractItemView* view, long& cells) {
    // The old delegate has to be read before it is replaced. Qt does not delete it on replacement,
    // so the wrapper can go on using it. The wrapper belongs to the view and stays installed after
    // this function returns, so later paints pass through it too.
    auto* counting = new CountingDelegate(view->itemDelegate(), view);
    view->setItemDelegate(counting);
    QScrollBar* bar = view->verticalScrollBar();
    QElapsedTimer t;
    t.start();
    bar->setValue(0);
    // repaint() paints at once, whereas update() would only queue the work and leave it outside
    // the measured time.
    view->viewport()->repaint();
    // At least 1, since a page step of 0 would keep the loop below from ever advancing.
    const int step = std::max(1, bar->pageStep());
    for (int v = 0; v <= bar->maximum(); v += step) {
        bar->setValue(v);
        view->viewport()->repaint();
    }
    const double s = t.nsecsElapsed() / 1e9;
    cells = counting->cells;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Tables, then models, then views: destruction runs in reverse, so no view outlives its model
    // and no model its table.
    MemTable gridTable, plainTable;
    MakeTable(gridTable);
    MakeTable(plainTable);
    MemTableModel gridSource(&gridTable), plainSource(&plainTable);

    DataGrid grid;
    ApplyGridStyles(&grid);
    grid.setSourceModel(&gridSource);
    grid.setColumns(Columns());
    grid.setCheckBoxSelection(true);
    grid.setFooterVisible(true);
    grid.resize(1000, 800);
    grid.show();

    QTableView plain;
    plain.setModel(&plainSource);
    plain.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height decides how many rows a page of the plain view holds, and so how many cells
    // it paints. A first row with no visible rectangle has no positive height, and 20 pixels are
    // used instead.
    plain.verticalHeader()->setDefaultSectionSize(grid.view()->visualRect(grid.gridModel()->index(0, 0)).height() > 0
                                                      ? grid.view()->visualRect(grid.gridModel()->index(0, 0)).height()
                                                      : 20);
    plain.resize(1000, 800);
    plain.show();
    // Showing and laying out the still empty views happens here, before the timer starts.
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    grid.beginUpdate();
    Load(gridTable);
    // Inside the timed span, together with the repaint, so work the grid puts off until the end of
    // the update counts towards its load.
    grid.endUpdate();
    grid.view()->viewport()->repaint();
    const double gridLoad = t.nsecsElapsed() / 1e9;

    t.restart();
    Load(plainTable);
    plain.viewport()->repaint();
    const double plainLoad = t.nsecsElapsed() / 1e9;

    QApplication::processEvents();  // let both views take their new row counts
    long gridCells = 0, plainCells = 0;
    const double gridScroll = ScrollThrough(grid.view(), gridCells);
    const double plainScroll = ScrollThrough(&plain, plainCells);

    t.restart();
    grid.sortByColumn(1, Qt::AscendingOrder);
    grid.view()->viewport()->repaint();
    const double gridSort = t.nsecsElapsed() / 1e9;
    t.restart();
    // Dropping the previous sort is timed as part of the grouping figure.
    grid.clearSort();
    grid.setGroupColumn(2);
    grid.expandAll();
    grid.view()->viewport()->repaint();
    const double gridGroup = t.nsecsElapsed() / 1e9;

    // The footer's sum of the amounts, exact in decimal, against adding the same values as doubles.
    std::vector<int> rows(kRows);
    for (int i = 0; i < kRows; ++i) rows[static_cast<size_t>(i)] = i;
    const int amount = gridTable.fieldIndex("amount");
    // The times start far above any real round, so the first round replaces them; the best of five
    // is kept, which damps disturbance from other processes.
    double exactSeconds = 1e9, doubleSeconds = 1e9, exactSum = 0, doubleSum = 0;
    for (int round = 0; round < 5; ++round) {
        t.restart();
        exactSum = ComputeSummary(SummaryKind::Sum, gridTable, amount, rows.data(), rows.size()).number;
        exactSeconds = std::min(exactSeconds, t.nsecsElapsed() / 1e9);
        t.restart();
        double sum = 0;
        // Goes through the same row list, and a value that yields no number is left out of the
        // sum.
        for (int r : rows)
            if (const auto x = NumericValue(gridTable.valueAt(r, amount))) sum += *x;
        doubleSum = sum;
        doubleSeconds = std::min(doubleSeconds, t.nsecsElapsed() / 1e9);
    }

    std::printf("rows: %d, visible rows per page: %d\n", kRows, grid.view()->verticalScrollBar()->pageStep());
    // The ratios divide the grid by the plain view, so above 1 the grid is slower: 0.30 s against
    // 0.20 s prints 1.50.
    std::printf("load + first paint   grid %.3f s   plain QTableView %.3f s   ratio %.2f\n", gridLoad, plainLoad,
                gridLoad / plainLoad);
    std::printf("full scroll painting grid %.3f s (%ld cells)   plain QTableView %.3f s (%ld cells)   ratio %.2f\n",
                gridScroll, gridCells, plainScroll, plainCells, gridScroll / plainScroll);
    std::printf("sort by a text column (pinyin) %.3f s; group by a column, expanded %.3f s\n", gridSort, gridGroup);
    // Seventeen significant digits identify a double exactly, so a rounding error too small for
    // two decimals would still show.
    std::printf("footer sum of %d amounts exact %.4f s (%.2f)   as doubles %.4f s (%.17g)   ratio %.2f\n", kRows,
                exactSeconds, exactSum, doubleSeconds, doubleSum, exactSeconds / doubleSeconds);
    return 0;
}
