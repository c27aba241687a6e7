#include "client/core/jobs/ChildWindow.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"

namespace qv {

namespace {

class ChildSizeKeeper : public QObject {
public:
    explicit ChildSizeKeeper(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_) return false;
        if (e->type() == QEvent::Show && !shown_) {
            shown_ = true;
            OpenAtChildSize(window_);
            CentreOverOwner(window_);
        } else if (e->type() == QEvent::Resize) {
            KeepMinFormSize(window_);
        }
        return false;
    }

private:
    QWidget* window_;
    bool shown_ = false;
};

}  // namespace

void CloseChildWindow(QWidget* window) {
    if (QWidget* frame = window->parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        window->close();
}

void ChildWindowActivated(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (!frame->mdiArea() || frame->mdiArea()->activeSubWindow() != frame) return;
    } else if (!window->isActiveWindow()) {
        return;
    }
    SelectOrCloseTab(true, window->windowTitle());
}

bool IsPlainEscape(const QKeyEvent* e) { return e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier; }

bool ChildWindowEvent(QWidget* window, QEvent* e, const std::function<bool()>& base,
                      const std::function<void()>& closed) {
    if (e->type() == QEvent::WindowActivate) ChildWindowActivated(window);
    const bool handled = base();
    if (e->type() == QEvent::Close && e->isAccepted()) {
        if (closed) closed();
        SelectOrCloseTab(false, window->windowTitle());
    }
    return handled;
}

bool CloseOnPlainEscape(QWidget* window, const QKeyEvent* e) {
    if (!IsPlainEscape(e)) return false;
    CloseChildWindow(window);
    return true;
}

void ResizeToMainClient(QWidget* window, const QSize& fallback) {
    if (gMainClientWidth > 0 && gMainClientHeight > 0)
        window->resize(gMainClientWidth, gMainClientHeight);
    else
        window->resize(fallback);
}

void OpenAtChildSize(QWidget* window) {
    SetChildFormSize(window);
    EnsureMinFormSize(window);
}

void CentreOverOwner(QWidget* window) {
    if (!window || !window->isWindow() || !window->parentWidget()) return;
    QWidget* owner = window->parentWidget()->window();
    if (!owner->isVisible() || owner->isMinimized()) return;
    // Client area on client area (setGeometry places the area inside the frame, where a move
    // before the first map is read differently by window managers), so that a window of the
    // owner's size covers it whole: the dialogs' own placement leaves it a title's height
    // higher, and the owner's bottom rows show under it as if they were its own.
    const QRect area = owner->geometry();
    const QSize size = window->size();
    window->setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                      (area.height() - size.height()) / 2),
                              size));
}

void KeepMinFormSize(QWidget* window) {
    if (window->width() < 835 || window->height() < 500) EnsureMinFormSize(window);
}

void KeepChildSize(QWidget* window) { window->installEventFilter(new ChildSizeKeeper(window)); }

}  // namespace qv
