#pragma once
// What the grid's painters and editors share: its styles and options, owned
// by the DataGrid and read by its view, header, delegate and footer.
#include <QString>
#include <functional>

#include "client/platform/widgets/grid/GridStyles.h"

class QModelIndex;

namespace qv {

class GridPopupEdit;

struct GridLook {
    GridStyles styles = PlainGridStyles();
    bool checkBoxes = false;   // a check box per row and a select-all box in the indicator header
    bool editable = false;
    QString noDataText;
    int rowHeight = 20;
    bool rowsFitText = false;  // text cells wrap and each row is as tall as its tallest cell
    // The popup editor of a cell asks the grid to open its popup control.
    std::function<void(GridPopupEdit*, const QModelIndex&)> openPopup;
    // Escape in the grid or in a cell's editor: true when it took away a line
    // just added and not yet filled.
    std::function<bool()> cancelNewRow;
};

// The check box mark, drawn the same way in rows and in the header.
void DrawCheckMark(class QPainter* p, const class QRect& box, int state /* Qt::CheckState */);

}  // namespace qv
