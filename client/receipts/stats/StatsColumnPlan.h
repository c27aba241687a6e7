#pragma once
// How the statistics grids treat the rows of their column layouts beyond what
// every layout row says: which column groups the rows, which is hidden, whether
// group summaries are kept, and which column labels the subtotal and total
// rows when it has no summary of its own.
//
// One entry per shown layout row, in table order, the same rows the column
// builder makes columns of.
#include <QString>
#include <vector>

namespace qv {

class MemTable;

enum class StatsLabel {
    None,
    SubtotalAndTotal,  // "小计" in each group footer, "合计" in the footer (counts)
    TotalOnly,         // "合计" in the footer only
};

struct StatsColumnPlan {
    QString field;
    bool ownSummary = false;      // a summary the layout row asks for (after dropping group summaries)
    bool groupColumn = false;     // the grid groups its rows by this column
    bool hidden = false;
    bool groupSummaries = true;   // false: the row's group summary is dropped
    StatsLabel label = StatsLabel::None;
};

// The detail window: the column of the chosen type's field groups (none when
// the layout has no such column); the first row labels 小计 and 合计 when it
// has no summary of its own.
std::vector<StatsColumnPlan> DetailColumnPlan(const MemTable& rows, const QString& groupField);

// The total window. With the month split "by_date" groups, group summaries
// stay and the first row labels 小计 and 合计; without it "by_date" is
// hidden, no group summaries are kept and the second row labels 合计.
std::vector<StatsColumnPlan> TotalColumnPlan(const MemTable& rows, bool byMonth);

}  // namespace qv
