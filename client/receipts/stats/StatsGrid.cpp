/*
 * Takes the columns built from a stored layout and adjusts them with a plan matched purely by
 * position, so plan[2] governs the third column whatever its field is. Summaries and visibility
 * are settled first, then the standard items, and only then does the grid receive the columns and
 * its grouping.
 */
#include "client/receipts/stats/StatsGrid.h"

#include "client/core/layouts/GridColumnBuilder.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "common/MemTable.h"

namespace qv {

namespace {

SummarySpec CountCaption(const char* caption) {
    return SummarySpec{SummaryKind::Count, SummaryPosition::Footer, QString::fromUtf8(caption)};
}

}  // namespace

void BuildStatsColumns(DataGrid* grid, const MemTable& layoutRows, const std::vector<StatsColumnPlan>& plan) {
    // The builder's own first-column captions are replaced by the plan's labels below.
    GridLayout layout = BuildGridLayout(layoutRows, QString(), true);
    std::vector<GridColumnSpec> columns = std::move(layout.columns);
    QString groupField;
    // Columns beyond the end of the plan keep the summaries the builder gave them, and surplus
    // plan entries are ignored.
    for (size_t i = 0; i < columns.size() && i < plan.size(); ++i) {
        GridColumnSpec& c = columns[i];
        const StatsColumnPlan& p = plan[i];
        if (!p.ownSummary) {
            c.footer = {};
            c.groupSummary = {};
        }
        // Must run before the label step, so that a labelled column still gets its 小计 count when
        // groupSummaries is off.
        if (!p.groupSummaries) c.groupSummary = {};
        if (p.label == StatsLabel::SubtotalAndTotal) {
            c.groupSummary = CountCaption("小计");
            c.footer = CountCaption("合计");
        } else if (p.label == StatsLabel::TotalOnly) {
            c.footer = CountCaption("合计");
        }
        if (p.hidden) c.visible = false;
        if (p.groupColumn && groupField.isEmpty()) groupField = c.field;
    }
    ApplyStandardItems(columns, 0, 3);
    grid->setImages(ReceiptListPictures());
    // Grouping is held as a column index, which means nothing once the columns change; it is
    // cleared first and looked up again by field name.
    grid->setGroupColumn(-1);
    grid->setColumns(std::move(columns));
    grid->setGroupColumn(groupField.isEmpty() ? -1 : grid->columnOfField(groupField));
}

}  // namespace qv
