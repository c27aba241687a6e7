/*
 * Drives a grid through simulated mouse and key input. View rows and columns become viewport
 * points, the event goes to the viewport that receives real clicks, and pending events are then
 * run so callers see the result at once.
 */
#include "tests/client/platform/widgets/grid/GridWidgetHelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridView.h"

namespace gridtest {

QRect CellRect(qv::DataGrid& g, int viewRow, int modelColumn) {
    return g.view()->visualRect(g.gridModel()->indexOfViewRow(viewRow, modelColumn));
}

void ClickCell(qv::DataGrid& g, int viewRow, int modelColumn, Qt::KeyboardModifiers mods) {
    const QRect r = CellRect(g, viewRow, modelColumn);
    QTest::mouseClick(g.view()->viewport(), Qt::LeftButton, mods, r.center());
    QApplication::processEvents();
}

void ClickHeader(qv::DataGrid& g, int section) {
    QHeaderView* h = g.view()->header();
    const int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    QApplication::processEvents();
}

QWidget* OpenEditor(qv::DataGrid& g) {
    // Editors are direct children of the viewport; hidden ones are passed over, and the first
    // visible widget is taken.
    for (QObject* o : g.view()->viewport()->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isVisible()) return w;
    }
    return nullptr;
}

void PressEnter(QWidget* w) {
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
}

}  // namespace gridtest
