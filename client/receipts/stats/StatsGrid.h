#pragma once
// Builds a statistics grid's columns and summaries from the rows of its column
// layout and the window's column plan; the grouping column is set after the
// columns (none when the layout has no column for it).
#include <vector>

#include "client/receipts/stats/StatsColumnPlan.h"

namespace qv {

class DataGrid;
class MemTable;

// Main thread. The grid's table must be closed (the rows of the last query
// do not fit the new columns); an unopened layout table gives a grid without
// columns.
void BuildStatsColumns(DataGrid* grid, const MemTable& layoutRows, const std::vector<StatsColumnPlan>& plan);

}  // namespace qv
