#pragma once
// Turns the layout rows of one grid (FDM_GridCfg after a visible-only load)
// into the grid's columns and the field list its data read asks for.
#include <QString>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"

namespace qv {

class MemTable;

struct GridLayout {
    std::vector<GridColumnSpec> columns;  // in the rows' order
    // The key fields, then each row's s_truecolname and its s_bycolname when
    // that is not empty, joined by ",".
    QString fieldList;
    QString groupField;   // s_truecolname of the first row with d_group set, "" for none
    bool rowsRead = false;  // the layout table was open (it may still have had no rows)
};

// One column per row, in table order; hidden rows (m_showflag 0) are left out.
// When the first column has no summary of its own and no other summary came
// before it, its footer reads "合计" (and, with grouping, its group summary "小计").
GridLayout BuildGridLayout(const MemTable& rows, const QString& keyFields, bool grouping);

// The picture-list items the client knows by field name: "chargeflag" and
// "by_chargeflag" (charge kinds), "cycleflag"/"by_cycleflag" (cycles and
// units), "gtflag"/"by_gtflag" (apportion methods), "billstate" (receipt
// states, pictures from billStateImage0 on) and "printqty" (0 "待打印",
// picture printImage0). An image index below 0 means no picture.
void ApplyStandardItems(std::vector<GridColumnSpec>& columns, int billStateImage0 = -1, int printImage0 = -1);

}  // namespace qv
