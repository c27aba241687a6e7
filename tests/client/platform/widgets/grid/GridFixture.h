#pragma once
// A small table of receipt lines and the grid columns over it, shared by the grid tests.
#include <memory>
#include <vector>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"

namespace gridtest {

struct LineRow {
    const char* houseNo;
    const char* name;
    int chargeFlag;
    double amount;
    int month, day;  // day 0: no date
    bool audited;
};

// Six lines: charge kinds 0, 1, 0, 2, 1, 0; amounts total 485.50.
extern const std::vector<LineRow> kLines;

void MakeLineTable(qv::MemTable& t);
void LoadLines(qv::MemTable& t, const std::vector<LineRow>& rows = kLines);
// 门牌号 text, 业主姓名 text, 收费类型 image combo, 金额 currency with a sum "合计" …
std::vector<qv::GridColumnSpec> LineColumns();

// A grid over a table of the six lines, shown offscreen.
struct GridWithTable {
    GridWithTable();
    ~GridWithTable();
    qv::MemTable table;
    std::unique_ptr<qv::MemTableModel> model;
    std::unique_ptr<qv::DataGrid> grid;
};

// A grid with the line columns over an open table of the lines' fields and no rows (not shown).
struct EmptyLineGrid {
    EmptyLineGrid();
    qv::MemTable table;
    std::unique_ptr<qv::MemTableModel> model;
    qv::DataGrid grid;
};

}  // namespace gridtest
