/*
 * Decides what an indicator cell says and paints it. IndicatorCellLook works out text, colour and
 * weight without a painter, and DrawIndicatorRowNo puts that result on the cell's background.
 */
#include "client/platform/widgets/grid/GridIndicator.h"

#include <QPainter>

#include "client/platform/widgets/grid/GridStyles.h"

namespace qv {

IndicatorLook IndicatorCellLook(const IndicatorCell& cell) {
    IndicatorLook look;
    look.color = cell.windowText.isValid() ? cell.windowText : syscolor::kWindowText;
    if (cell.kind == IndicatorCellKind::Header) {
        look.text = QStringLiteral("序号");
    } else if (cell.kind == IndicatorCellKind::Row) {
        look.text = QString::number(cell.viewRow + 1);
        // Both flags are needed: a selected cell in a view without records keeps the plain look.
        // View row 0 shows "1".
        if (cell.selected && cell.viewHasRecords) {
            look.color = syscolor::kMaroon;
            look.bold = true;
        }
    }
    return look;
}

bool DrawIndicatorRowNo(QPainter* painter, const IndicatorCell& cell) {
    if (cell.kind == IndicatorCellKind::Other) return false;
    const IndicatorLook look = IndicatorCellLook(cell);
    painter->save();
    painter->fillRect(cell.bounds, cell.brush);
    QFont f = cell.font;
    // Sets the weight both ways, so a bold grid font still gives plain numbers on unselected rows.
    f.setBold(look.bold);
    painter->setFont(f);
    painter->setPen(look.color);
    painter->setBrush(Qt::NoBrush);
    painter->drawText(cell.bounds.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.text);
    painter->restore();
    return true;
}

}  // namespace qv
