#include "client/platform/widgets/FramelessDialog.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#if defined(QV_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define QV_USE_XCB 1
#endif
#endif

#include <cstdlib>
#include <optional>

namespace qv {

namespace {

#if defined(QV_USE_XCB)
// A point of the X server's pixels in Qt's logical ones: Qt scales each screen's pixels by its
// factor about the screen's top-left corner, which both have alike.
QPoint LogicalPoint(const QPoint& device, const QWidget* window) {
    const QScreen* on = window->screen();
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect logical = s->geometry();
        if (QRect(logical.topLeft(), logical.size() * s->devicePixelRatio()).contains(device)) {
            on = s;
            break;
        }
    }
    if (!on)
        return device;
    const QPoint origin = on->geometry().topLeft();
    // As Qt rounds a position it reads from the window system.
    return (device - origin) * (1.0 / on->devicePixelRatio()) + origin;
}
#endif

// The top-left corner of the window's client area on the root window, in Qt's logical pixels,
// as the X server has it at this moment (a round trip), once the window is mapped (before, the
// window manager may still be placing it); nothing off X11.
std::optional<QPoint> ServerPosition(QWidget* window) {
#if defined(QV_USE_XCB)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const auto state = xcb_get_window_attributes(c, id);
    const auto where = xcb_translate_coordinates(c, id, screen->root, 0, 0);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, state, nullptr);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, where, nullptr);
    std::optional<QPoint> at;
    if (attributes && reply && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        at = LogicalPoint(QPoint(reply->dst_x, reply->dst_y), window);
    std::free(attributes);
    std::free(reply);
    return at;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

// Where the window system ignores a program's own moves (Wayland), a drag is handed to it.
// Elsewhere the dialog follows the mouse itself. Under X11 a move handed to the window
// manager from a press that Qt reads late, its release already queued behind it, outlives
// the button: the window followed the mouse until the next click, which the manager took.
bool WindowSystemMovesWindows() {
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

// A press at `local` on `on` lands on a control when the widget under it, or one between that
// widget and `on`, takes input of its own. A disabled control passes its press on to its parent,
// so this asks what the widget is, not whether it took the press.
bool OnControl(const QWidget* on, const QPoint& local) {
    for (const QWidget* w = on->childAt(local); w && w != on; w = w->parentWidget()) {
        if (w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w))
            return true;
        // A label's links (every label follows them by default) or its selectable text.
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label && ((label->textInteractionFlags() & Qt::TextSelectableByMouse) ||
                      ((label->textInteractionFlags() & Qt::LinksAccessibleByMouse) &&
                       label->text().contains(QLatin1String("href"), Qt::CaseInsensitive))))
            return true;
    }
    return false;
}

}  // namespace

void SyncPlacedPosition(QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    const std::optional<QPoint> at = ServerPosition(window);
    if (!at)
        return;
    if (window->geometry().topLeft() != *at)
        window->move(*at - (window->geometry().topLeft() - window->frameGeometry().topLeft()));
    // Set at once, so what is mapped through the window from now on starts from *at; the
    // window manager's answer to the request it makes carries the same place.
    if (handle->position() != *at)
        handle->setPosition(*at);
}

FramelessDialog::FramelessDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), border_(0x8d, 0xb2, 0xe3) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void FramelessDialog::setCornerEllipse(const QSize& s) {
    corner_ = s;
    updateMask();
    update();
}

void FramelessDialog::setBorderColor(const QColor& c) {
    border_ = c;
    update();
}

void FramelessDialog::addDragHandle(QWidget* w) {
    if (!w || isDragHandle(w))
        return;
    handles_.append(w);
    w->installEventFilter(this);
}

bool FramelessDialog::isDragHandle(const QWidget* w) const {
    for (const auto& h : handles_) {
        if (h == w)
            return true;
    }
    return false;
}

void FramelessDialog::setEnterChain(const QList<QWidget*>& chain) {
    for (const auto& w : chain_) {
        if (w && !isDragHandle(w))
            w->removeEventFilter(this);
    }
    chain_.clear();
    for (QWidget* w : chain) {
        chain_.append(w);
        w->installEventFilter(this);
    }
}

bool FramelessDialog::event(QEvent* e) {
    // A box or dialog over this one, or another window taking the input, ends a drag: the
    // release may never come here.
    if (e->type() == QEvent::WindowBlocked || e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide)
        endDrag();
    // A box or dialog opened over this one centres itself on it when it is shown: it is
    // watched, so this one's position is checked just before.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
        if (child && child->isWindow()) {
            if (e->type() == QEvent::ChildAdded)
                child->installEventFilter(this);
            else
                child->removeEventFilter(this);
        }
    }
    const bool done = QDialog::event(e);
    // The window manager has placed the window before it activates it.
    if (e->type() == QEvent::WindowActivate)
        SyncPlacedPosition(this);
    return done;
}

void FramelessDialog::centreOnScreen() {
    const QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr)
        return;
    QRect r = frameGeometry();
    r.moveCenter(scr->availableGeometry().center());
    move(r.topLeft());
}

bool FramelessDialog::eventFilter(QObject* watched, QEvent* e) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && e->type() == QEvent::Show && w->isWindow() && w->parentWidget() == this) {
        endDrag();
        SyncPlacedPosition(this);
    }
    if (w && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
            (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            for (int i = 0; i + 1 < chain_.size(); ++i) {
                if (chain_.at(i) == w) {
                    // Skip inputs that cannot take the focus now.
                    for (int j = i + 1; j < chain_.size(); ++j) {
                        QWidget* next = chain_.at(j);
                        if (next && next->isEnabled() && next->isVisible()) {
                            next->setFocus(Qt::TabFocusReason);
                            break;
                        }
                    }
                    return true;
                }
            }
        }
    }
    if (w && isDragHandle(w)) {
        // Read as a mouse event only once the type says it is one.
        const auto mouse = [e] { return static_cast<const QMouseEvent*>(e); };
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (pressDrag(w, mouse()))
                return true;
            break;
        case QEvent::MouseMove:
            if (moveDrag(mouse()))
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (releaseDrag(mouse()))
                return true;
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool FramelessDialog::pressDrag(QWidget* on, const QMouseEvent* e) {
    // Another button during a drag changes nothing; the drag's own button again means its
    // release went elsewhere, and the drag begins anew from here.
    if (dragButton_ != Qt::NoButton && e->button() != dragButton_)
        return true;
    endDrag();
    if (OnControl(on, e->position().toPoint()))
        return false;
    // The offset is taken from where the window stands, not from a place Qt may still keep.
    SyncPlacedPosition(this);
    dragButton_ = e->button();
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return true;
}

bool FramelessDialog::moveDrag(const QMouseEvent* e) {
    if (dragButton_ == Qt::NoButton)
        return false;
    // The button went up where this window did not see it.
    if (!(e->buttons() & dragButton_)) {
        endDrag();
        return true;
    }
    if (WindowSystemMovesWindows()) {
        endDrag();
        if (QWindow* win = windowHandle())
            win->startSystemMove();
        return true;
    }
    move(e->globalPosition().toPoint() - dragOffset_);
    return true;
}

bool FramelessDialog::releaseDrag(const QMouseEvent* e) {
    if (dragButton_ == Qt::NoButton)
        return false;
    if (e->button() == dragButton_)
        endDrag();
    return true;
}

void FramelessDialog::endDrag() { dragButton_ = Qt::NoButton; }

void FramelessDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && !escapeCloses_) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FramelessDialog::mousePressEvent(QMouseEvent* e) {
    pressDrag(this, e);
    e->accept();
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* e) {
    moveDrag(e);
    e->accept();
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* e) {
    releaseDrag(e);
    e->accept();
}

void FramelessDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    updateMask();
}

void FramelessDialog::updateMask() {
    if (corner_.width() <= 0 || corner_.height() <= 0) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), corner_.width() / 2.0, corner_.height() / 2.0);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void FramelessDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(border_);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace qv
