#pragma once
// One column of a data grid as a plain structure: what a column layout row
// says (field, caption, width, visibility, order, editor kind, number format,
// summaries) plus the items the window fills in for lists and image combos.
// The layout loader fills these; windows with designed columns write them in code.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace qv {

// The editor kinds of a column layout (codes 0 to 8).
enum class EditorKind { Text = 0, Image = 1, CheckBox = 2, ImageCombo = 3, Currency = 4, Popup = 5, Date = 6, Calc = 7, Combo = 8 };

// A layout code outside 0..8 gives the grid's default editor, plain text.
EditorKind EditorKindFromCode(int code);
// The editor properties class a layout code names, "" for an unknown code.
QString ColumnPropertiesClassName(int kind);

enum class SummaryKind { None, Sum, Count, Average, Maximum, Minimum };
enum class SummaryPosition { Footer, GroupRow };  // a group summary: in the group footer or in the group row

// Summary kind codes: 0 average, 1 count, 2 maximum, 3 minimum, 4 none, 5 sum; any other code none.
SummaryKind FooterKindFromCode(int code);
// Position codes: 0 the footer, 1 the group row; any other code the footer.
SummaryPosition FooterPositionFromCode(int code);

struct SummarySpec {
    SummaryKind kind = SummaryKind::None;
    SummaryPosition position = SummaryPosition::Footer;
    QString format;  // display format of the value, such as ",0.00" or the caption "合计"
    bool active() const { return kind != SummaryKind::None; }
};

struct ImageComboItem {
    QVariant value;       // the stored value (code)
    QString description;  // what the cell shows
    int imageIndex = -1;  // picture in the grid's image list, -1 for none
};

struct GridColumnSpec {
    QString field;    // bound field of the table ("" for an unbound column)
    QString caption;
    int width = 100;  // pixels
    bool visible = true;
    int order = 0;    // display order, ascending
    bool readOnly = false;
    EditorKind editor = EditorKind::Text;
    int decimals = 2;       // currency columns
    QString displayFormat;  // currency and calculator columns; also the default format of their summaries
    SummarySpec footer;
    SummarySpec groupSummary;
    std::vector<ImageComboItem> imageItems;
    bool showDescriptions = true;  // image combo: show the description beside the picture
    QStringList comboItems;        // combo box items
    int popupIndex = 0;            // popup columns: which popup control of the grid opens
    int maxLength = 0;             // text editor limit, 0 for the field's own size
};

// The visible columns in display order (stable for equal order numbers).
std::vector<GridColumnSpec> OrderedVisibleColumns(std::vector<GridColumnSpec> columns);

// When the first column has no summary of its own, its footer becomes a count
// shown as "合计" (and, for grids that group, its group summary a count shown
// as "小计"), so that the first column labels the total and subtotal rows.
void ApplyFirstColumnCaptions(std::vector<GridColumnSpec>& columns, bool grouping);

}  // namespace qv
