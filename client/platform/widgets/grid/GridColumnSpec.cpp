/*
 * Translates layout codes into enums and class names, and prepares a column list for the grid.
 * Unknown codes give defaults, not errors. OrderedVisibleColumns belongs before
 * ApplyFirstColumnCaptions, which takes the front element as the first column.
 */
#include "client/platform/widgets/grid/GridColumnSpec.h"

#include <algorithm>

namespace qv {

EditorKind EditorKindFromCode(int code) {
    // The enum's values equal the codes, so a cast is enough once the range test has kept out
    // values the enum does not name.
    if (code < 0 || code > 8) return EditorKind::Text;
    return static_cast<EditorKind>(code);
}

QString ColumnPropertiesClassName(int kind) {
    switch (kind) {
        case 0: return QStringLiteral("TcxTextEditProperties");
        case 1: return QStringLiteral("TcxImageProperties");
        case 2: return QStringLiteral("TcxCheckBoxProperties");
        case 3: return QStringLiteral("TcxImageComboBoxProperties");
        case 4: return QStringLiteral("TcxCurrencyEditProperties");
        case 5: return QStringLiteral("TcxPopupEditProperties");
        case 6: return QStringLiteral("TcxDateEditProperties");
        case 7: return QStringLiteral("TcxCalcEditProperties");
        case 8: return QStringLiteral("TcxComboBoxProperties");
        default: return {};
    }
}

// The codes do not follow the order of SummaryKind, so they have to be mapped one by one and not
// cast.
SummaryKind FooterKindFromCode(int code) {
    switch (code) {
        case 0: return SummaryKind::Average;
        case 1: return SummaryKind::Count;
        case 2: return SummaryKind::Maximum;
        case 3: return SummaryKind::Minimum;
        case 5: return SummaryKind::Sum;
        default: return SummaryKind::None;
    }
}

SummaryPosition FooterPositionFromCode(int code) {
    return code == 1 ? SummaryPosition::GroupRow : SummaryPosition::Footer;
}

// Works on its own copy, so the caller's list keeps its hidden columns.
std::vector<GridColumnSpec> OrderedVisibleColumns(std::vector<GridColumnSpec> columns) {
    columns.erase(std::remove_if(columns.begin(), columns.end(), [](const GridColumnSpec& c) { return !c.visible; }),
                  columns.end());
    std::stable_sort(columns.begin(), columns.end(),
                     [](const GridColumnSpec& a, const GridColumnSpec& b) { return a.order < b.order; });
    return columns;
}

void ApplyFirstColumnCaptions(std::vector<GridColumnSpec>& columns, bool grouping) {
    if (columns.empty()) return;
    GridColumnSpec& first = columns.front();
    // A summary already set is left alone, which also makes a second call change nothing. With
    // grouping, an active group summary blocks both captions.
    if (first.footer.active()) return;
    if (grouping && first.groupSummary.active()) return;
    first.footer = SummarySpec{SummaryKind::Count, SummaryPosition::Footer, QStringLiteral("合计")};
    if (grouping) first.groupSummary = SummarySpec{SummaryKind::Count, SummaryPosition::Footer, QStringLiteral("小计")};
}

}  // namespace qv
