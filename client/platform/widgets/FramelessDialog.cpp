#include "client/platform/widgets/FramelessDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>

namespace qv {

void KeepBorderlessPosition(QWidget* window) {
    if (!window || !window->isWindow() || !(window->windowFlags() & Qt::FramelessWindowHint))
        return;
    QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return;
    const QPoint widgetPos = window->geometry().topLeft();
    if (handle->position() == widgetPos)
        return;
    // A request for the position the window already has is not answered, so the native
    // window is moved by a pixel and back: each move is answered with the position reached.
    handle->setPosition(widgetPos + QPoint(1, 0));
    handle->setPosition(widgetPos);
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
    const bool done = QDialog::event(e);
    // Activation follows the window manager's placement: from then on the position holds.
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        KeepBorderlessPosition(this);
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
        const auto at = [e] { return static_cast<QMouseEvent*>(e)->globalPosition().toPoint(); };
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            if (beginDrag(at()))
                return true;
            break;
        case QEvent::MouseMove:
            if (dragging_) {
                dragTo(at());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                return true;
            }
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool FramelessDialog::beginDrag(const QPoint& globalPos) {
    // The window system moves the window where it can; otherwise we follow
    // the mouse ourselves.
    if (QWindow* win = windowHandle(); win && win->startSystemMove())
        return true;
    dragging_ = true;
    dragOffset_ = globalPos - frameGeometry().topLeft();
    return true;
}

void FramelessDialog::dragTo(const QPoint& globalPos) { move(globalPos - dragOffset_); }

void FramelessDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && !escapeCloses_) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void FramelessDialog::mousePressEvent(QMouseEvent* e) {
    beginDrag(e->globalPosition().toPoint());
    e->accept();
}

void FramelessDialog::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_)
        dragTo(e->globalPosition().toPoint());
    e->accept();
}

void FramelessDialog::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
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
