#pragma once
// The footer strip under the rows: each column's footer summary in its
// column, following the header's section positions and the horizontal scroll.
#include <QWidget>

#include "client/platform/widgets/grid/GridLook.h"

namespace qv {

class GridView;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(const GridLook* look, GridView* view, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The rectangle of a grid column's footer cell in this widget.
    QRect cellRect(int gridColumn) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int offsetX() const;
    const GridLook* look_;
    GridView* view_;
};

}  // namespace qv
