/*
 * Hooks the MDI frame around a window, marking it with a property so that a repeated call adds no
 * second connection.
 */
#include "ChildTabFollow.h"

#include <QMdiSubWindow>
#include <QPointer>

#include "WindowHelpers.h"

namespace qv {

void SelectTabOnActivation(QWidget* child) {
    if (!child) return;
    auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    if (!frame || frame->property("qvFollowsTab").toBool()) return;
    frame->setProperty("qvFollowsTab", true);
    QPointer<QWidget> w = child;
    QObject::connect(frame, &QMdiSubWindow::windowStateChanged, child,
                     [w](Qt::WindowStates before, Qt::WindowStates now) {
                         // Only a change from inactive to active counts, so maximising an active
                         // window selects nothing. The title is read at that moment.
                         if (w && now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
                             SelectOrCloseTab(true, w->windowTitle());
                     });
}

}  // namespace qv
