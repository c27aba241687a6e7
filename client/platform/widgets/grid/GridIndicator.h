#pragma once
// The indicator column: "序号" in its header and the 1-based row number in
// each row, the selected rows' numbers maroon and bold.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace qv {

enum class IndicatorCellKind { Header, Row, Other };

struct IndicatorCell {
    IndicatorCellKind kind = IndicatorCellKind::Other;
    QRect bounds;
    int viewRow = -1;  // Row cells: the row's position in the grid
    bool selected = false;
    bool viewHasRecords = true;
    QBrush brush;       // the cell's background
    QFont font;         // the grid's font
    QColor windowText;  // the system window-text colour
};

struct IndicatorLook {
    QString text;
    QColor color;
    bool bold = false;
};

IndicatorLook IndicatorCellLook(const IndicatorCell& cell);
// Paints a header or row cell and returns true (done); returns false and
// paints nothing for any other cell, which the grid then draws itself.
bool DrawIndicatorRowNo(QPainter* painter, const IndicatorCell& cell);

}  // namespace qv
