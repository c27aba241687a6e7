#include "client/platform/widgets/PopupEdit.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/FramelessDialog.h"
#include "client/platform/widgets/Localizer.h"

namespace qv {

// The drop-down window: a popup frame with the hosted control filling it.
class PopupWindow : public QFrame {
public:
    explicit PopupWindow(PopupEdit* owner) : QFrame(owner, Qt::Popup), owner_(owner) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
        // The click that closes the drop-down must not reach the edit again
        // (it would reopen it at once).
        setAttribute(Qt::WA_NoMouseReplay);
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(1, 1, 1, 1);
        lay->setSpacing(0);
    }
    // The frame moves in while the drop-down is open and goes back to its own
    // parent (a hidden panel of the host window) when it closes, so the host
    // keeps owning it.
    void host(QWidget* control) {
        if (control->parentWidget() != this) {
            home_ = control->parentWidget();
            control->setParent(this);
            layout()->addWidget(control);
        }
        hosted_ = control;
        control->show();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            hide();
            owner_->setFocus();
            e->accept();
            return;
        }
        QFrame::keyPressEvent(e);
    }
    void hideEvent(QHideEvent* e) override {
        QFrame::hideEvent(e);
        // A frame without a parent of its own stays here and dies with the edit.
        // So does a frame whose host window is being destroyed: that window has
        // already left its focus chain (nextInFocusChain() is null) and cannot
        // take children any more.
        const bool homeAlive = home_ && home_->window()->nextInFocusChain() != nullptr;
        if (hosted_ && homeAlive && hosted_->parentWidget() == this) {
            layout()->removeWidget(hosted_);
            hosted_->hide();
            hosted_->setParent(home_);
        }
        hosted_ = nullptr;
        emit owner_->popupClosed();
    }

private:
    PopupEdit* owner_;
    QPointer<QWidget> hosted_;
    QPointer<QWidget> home_;
};

PopupEdit::PopupEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    dropAction_ = addAction(DrawnIcon(IconKind::DropDownArrow), QLineEdit::TrailingPosition);
    connect(dropAction_, &QAction::triggered, this, [this] {
        if (isPopupOpen())
            closePopup();
        else
            openPopup();
    });
    retranslate();
}

PopupEdit::~PopupEdit() {
    // Closing hands the frame back to its own parent before the drop-down goes.
    if (popup_)
        popup_->hide();
}

void PopupEdit::setChoice(const QString& text, int tag) {
    setText(text);
    tag_ = tag;
}

void PopupEdit::setPopupControl(QWidget* control) { control_ = control; }

bool PopupEdit::isPopupOpen() const { return popup_ && popup_->isVisible(); }

QWidget* PopupEdit::popupWindow() const { return popup_; }

QRect PopupEdit::popupGeometry(const QSize& size) const {
    SyncPlacedPosition(window());
    const QPoint below = mapToGlobal(QPoint(0, height()));
    QRect r(below, size);
    const QScreen* scr = screen();
    if (!scr)
        return r;
    const QRect avail = scr->availableGeometry();
    if (r.bottom() > avail.bottom()) {
        const QPoint above = below - QPoint(0, height() + size.height());
        if (above.y() >= avail.top())
            r.moveTopLeft(above);
    }
    if (r.right() > avail.right())
        r.moveRight(avail.right());
    if (r.left() < avail.left())
        r.moveLeft(avail.left());
    return r;
}

void PopupEdit::openPopup() {
    if (opening_ || isPopupOpen() || !isEnabled())
        return;
    opening_ = true;
    emit initPopup();
    opening_ = false;
    QWidget* control = control_;
    if (!control)
        return;
    if (!popup_)
        popup_ = new PopupWindow(this);
    QSize size = popupSize_;
    if (!size.isValid() || size.isEmpty()) {
        size = control->size();
        if (size.width() < 50 || size.height() < 30)
            size = control->sizeHint().expandedTo(QSize(200, 150));
        // The frame keeps the control's own size inside its border and margins.
        const QMargins m = popup_->layout()->contentsMargins();
        const int border = 2 * popup_->frameWidth();
        size += QSize(border + m.left() + m.right(), border + m.top() + m.bottom());
    }
    size.setWidth(qMax(size.width(), width()));
    popup_->host(control);
    popup_->setGeometry(popupGeometry(size));
    popup_->show();
    popup_->raise();
    popup_->activateWindow();
    // The first control of the frame that takes the keyboard gets it.
    QWidget* first = control;
    const auto kids = control->findChildren<QWidget*>();
    for (QWidget* w : kids) {
        if (w->isVisibleTo(popup_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            first = w;
            break;
        }
    }
    first->setFocus(Qt::PopupFocusReason);
    emit popupOpened();
}

void PopupEdit::closePopup() {
    if (isPopupOpen())
        popup_->hide();
}

void PopupEdit::keyPressEvent(QKeyEvent* e) {
    const bool down = e->key() == Qt::Key_Down &&
                      (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::AltModifier ||
                       e->modifiers() == Qt::KeypadModifier);
    if (down || (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier)) {
        openPopup();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void PopupEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    emit doubleClicked();
}

void PopupEdit::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QLineEdit::changeEvent(e);
}

void PopupEdit::retranslate() {
    dropAction_->setToolTip(WidgetText("PopupEdit.DropDown", "Open the drop-down list"));
}

}  // namespace qv
