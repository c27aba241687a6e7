#include "client/core/jobs/ChildWindow.h"

#include <QKeyEvent>
#include <QWidget>

#include "client/core/jobs/WindowHelpers.h"

namespace qv {

void CloseChildWindow(QWidget* window) {
    if (QWidget* frame = window->parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        window->close();
}

bool IsPlainEscape(const QKeyEvent* e) { return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier; }

bool ChildWindowEvent(QWidget* window, QEvent* e, const std::function<bool()>& base,
                      const std::function<void()>& closed) {
    if (e->type() == QEvent::WindowActivate) SelectOrCloseTab(true, window->windowTitle());
    const bool handled = base();
    if (e->type() == QEvent::Close && e->isAccepted()) {
        if (closed) closed();
        SelectOrCloseTab(false, window->windowTitle());
    }
    return handled;
}

}  // namespace qv
