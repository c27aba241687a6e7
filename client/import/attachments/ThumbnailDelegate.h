#pragma once
// The look of one thumbnail of the attachment manager: a 256 x 256 cell with 4-pixel
// borders, the check box, the top text, the picture, the name and the remark in red; the
// selected cell gets a red frame 3 pixels wide.
#include <QStyledItemDelegate>

namespace qv {

enum ThumbRole : int {
    kThumbInfoRole = Qt::UserRole + 1,  // the ThumbnailInfo text
    kThumbTopRole,                      // "【√】" of a default attachment
    kThumbBottomRole,                   // the remark
};

inline constexpr int kThumbCell = 256;
inline constexpr int kThumbBorder = 4;

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where the check box of a cell is drawn.
    static QRect CheckRect(const QRect& cell);
};

}  // namespace qv
