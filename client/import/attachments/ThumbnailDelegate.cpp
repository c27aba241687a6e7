/*
 * Draws an attachment's thumbnail from the model's roles and toggles its check box on a click.
 * Painting and mouse handling both take the box's place from CheckRect, so the box drawn is the
 * box that reacts. The check state is kept in the model, not here: editorEvent writes it and paint
 * reads it back.
 */
#include "client/import/attachments/ThumbnailDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace qv {

// Expects the whole item rectangle with its border, not the inner cell that paint works in;
// passing the inner one would shift the box by 4 pixels.
QRect ThumbnailDelegate::CheckRect(const QRect& cell) {
    return QRect(cell.left() + kThumbBorder + 4, cell.top() + kThumbBorder + 4, 16, 16);
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(kThumbCell + 2 * kThumbBorder, kThumbCell + 2 * kThumbBorder);
}

void ThumbnailDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    const QRect cell = option.rect.adjusted(kThumbBorder, kThumbBorder, -kThumbBorder, -kThumbBorder);
    // Shifted by 3 pixels, the shadow still falls within the 4-pixel border and does not reach the
    // neighbouring item.
    p->fillRect(cell.adjusted(3, 3, 3, 3), QColor(0, 0, 0, 40));  // soft shadow
    p->fillRect(cell, QColor(0xf7, 0xf9, 0xfc));
    p->setPen(QColor(0xc8, 0xd0, 0xdc));
    // A one-pixel outline extends a pixel beyond the rectangle's width and height, hence the -1 to
    // keep it inside the cell.
    p->drawRect(cell.adjusted(0, 0, -1, -1));

    const QFontMetrics fm(option.font);
    const int line = fm.height() + 2;
    // The check box covers 4 to 19 pixels from the cell's left edge, so the top text starts at 24
    // to clear it.
    const QRect top(cell.left() + 24, cell.top() + 4, cell.width() - 28, line);
    const QRect bottom(cell.left() + 4, cell.bottom() - line - 2, cell.width() - 8, line);
    const QRect info(cell.left() + 4, bottom.top() - line, cell.width() - 8, line);
    // The text lines are placed first, from the top and the bottom, and the picture gets the
    // height between them. A larger font therefore makes the picture area smaller.
    const QRect picture(cell.left() + 8, top.bottom() + 4, cell.width() - 16, info.top() - top.bottom() - 8);

    const QPixmap pix = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!pix.isNull()) {
        // boundedTo takes the smaller width and the smaller height, so it equals the pixmap's size
        // only when both fit. Small icons are drawn as they are, never enlarged.
        const QPixmap scaled = pix.size().boundedTo(picture.size()) == pix.size()
                                   ? pix
                                   : pix.scaled(picture.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QPoint at(picture.left() + (picture.width() - scaled.width()) / 2,
                        picture.top() + (picture.height() - scaled.height()) / 2);
        p->drawPixmap(at, scaled);
    }
    p->setFont(option.font);
    p->setPen(Qt::black);
    p->drawText(top, Qt::AlignLeft | Qt::AlignVCenter, index.data(kThumbTopRole).toString());
    p->drawText(info, Qt::AlignHCenter | Qt::AlignVCenter,
                fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, info.width()));
    p->setPen(Qt::red);
    p->drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter,
                fm.elidedText(index.data(kThumbBottomRole).toString(), Qt::ElideRight, bottom.width()));

    QStyleOptionButton box;
    box.rect = CheckRect(option.rect);
    box.state = QStyle::State_Enabled |
                (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_CheckBox, &box, p, w);

    if (option.state & QStyle::State_Selected) {
        QPen frame(Qt::red, 3);
        frame.setJoinStyle(Qt::MiterJoin);
        p->setPen(frame);
        p->setBrush(Qt::NoBrush);
        // The 3-pixel pen is centred on its line, so the line runs one pixel inside the edge and
        // the frame covers the cell's outer three pixels. It is drawn last, over everything else.
        p->drawRect(cell.adjusted(1, 1, -2, -2));
    }
    p->restore();
}

bool ThumbnailDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // The box reacts 2 pixels beyond each side, which makes a 20 by 20 target for the 16-pixel
        // box.
        if (m->button() == Qt::LeftButton && CheckRect(option.rect).adjusted(-2, -2, 2, 2).contains(m->position().toPoint())) {
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            // Reports the release as handled; clicks elsewhere return false and change no check
            // state.
            return true;
        }
    }
    // The check box is ours alone: the default handling would toggle at the style's place.
    return false;
}

}  // namespace qv
