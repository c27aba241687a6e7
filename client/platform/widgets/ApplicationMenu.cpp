/*
 * Shows a popup column of large buttons, each mirroring a QAction. The action holds the state: its
 * changed signal refreshes the button through sync, and a click on the button triggers the action.
 * The menu listens to the action's triggered signal, so a click, the keyboard and a shortcut all
 * end in the same place, where the menu hides and emits itemTriggered.
 */
#include "client/platform/widgets/ApplicationMenu.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace qv {

namespace {
constexpr int kIconSize = 32;
}

ApplicationMenuItem::ApplicationMenuItem(QAction* action, QWidget* parent)
    : QAbstractButton(parent), action_(action) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(action, &QAction::changed, this, &ApplicationMenuItem::sync);
    // With the action as context object, the connection ends when the action is destroyed; action_
    // is a QPointer and turns null then as well.
    connect(this, &QAbstractButton::clicked, action, [this] {
        if (action_)
            action_->trigger();
    });
    // changed reports only later changes, so the first state has to be copied here.
    sync();
}

// Changing the "description" property does not emit changed, so a new description reaches the
// tooltip only with the action's next real change, although paintEvent reads it afresh.
void ApplicationMenuItem::sync() {
    if (!action_)
        return;
    setText(action_->text());
    setEnabled(action_->isEnabled());
    setVisible(action_->isVisible());
    setToolTip(action_->property("description").toString());
    update();
}

QSize ApplicationMenuItem::sizeHint() const {
    const QFontMetrics fm(font());
    QFont small = font();
    small.setBold(false);
    const QFontMetrics fs(small);
    const QString desc = action_ ? action_->property("description").toString() : QString();
    // The caption is measured in the item's own font but painted bold, hence the 10 extra pixels.
    // A caption 190 wide gives 200, and 32 + 24 + 200 = 256 is raised to the minimum of 260.
    const int textWidth = qMax(fm.horizontalAdvance(text()) + 10, fs.horizontalAdvance(desc));
    return QSize(qMax(260, kIconSize + 24 + textWidth), kIconSize + 14);
}

void ApplicationMenuItem::enterEvent(QEnterEvent* e) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void ApplicationMenuItem::leaveEvent(QEvent* e) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void ApplicationMenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    // Keyboard focus gets the same highlight as the mouse, so arrow-key users see where they are;
    // a disabled item gets none.
    if ((hover_ || hasFocus()) && isEnabled()) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0xff, 0xf6, 0xd0));
        g.setColorAt(1, QColor(0xff, 0xd8, 0x6a));
        p.setBrush(g);
        p.setPen(QColor(0xdb, 0xce, 0x99));
        p.drawRoundedRect(r, 3, 3);
    }
    const QIcon icon = action_ ? action_->icon() : QIcon();
    const QRect iconRect(r.left() + 8, r.top() + (r.height() - kIconSize) / 2, kIconSize, kIconSize);
    icon.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const int x = iconRect.right() + 12;
    QFont title = font();
    title.setBold(true);
    p.setFont(title);
    p.setPen(isEnabled() ? QColor(0x15, 0x42, 0x8b) : QColor(0x90, 0x90, 0x90));
    // At the hinted height of 46, r is 44 high: the caption takes 20 pixels from offset 4, the
    // description 18 from offset 23.
    const QRect titleRect(x, r.top() + 4, r.right() - x - 4, r.height() / 2 - 2);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, text());
    QFont small = font();
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(0x5a, 0x5a, 0x5a));
    const QRect descRect(x, r.top() + r.height() / 2 + 1, r.right() - x - 4, r.height() / 2 - 4);
    const QString desc = action_ ? action_->property("description").toString() : QString();
    p.drawText(descRect, Qt::AlignLeft | Qt::AlignTop, p.fontMetrics().elidedText(desc, Qt::ElideRight, descRect.width()));
}

// Qt::Popup makes the window close by itself when the user clicks outside it.
ApplicationMenu::ApplicationMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("ApplicationMenu"));
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral(
        "#ApplicationMenu { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:1 #e9f1fb);"
        " border: 1px solid #6593cf; }"
        "QFrame#MenuSeparator { background: #c5d7ee; max-height: 1px; min-height: 1px; }"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(1);
}

QAction* ApplicationMenu::addItem(const QString& objectName, const QString& text, const QString& description,
                                  const QIcon& icon) {
    // The menu is the parent of both action and button and deletes them with itself.
    auto* a = new QAction(icon, text, this);
    a->setObjectName(objectName);
    // Must be set before the button is created, whose constructor copies it into the tooltip.
    a->setProperty("description", description);
    // Shortcuts still work, but the menu never shows their texts.
    a->setShortcutVisibleInContextMenu(false);
    auto* w = new ApplicationMenuItem(a, this);
    w->setObjectName(objectName + QStringLiteral("_item"));
    connect(a, &QAction::triggered, this, [this, a] {
        // Hidden first, so that a dialog opened by a receiver does not compete with an open popup.
        hide();
        emit itemTriggered(a);
    });
    layout_->addWidget(w);
    actions_.append(a);
    widgets_.insert(a, w);
    // Emitted last, when items() and itemWidget() already know the action.
    emit itemAdded(a);
    return a;
}

void ApplicationMenu::addSeparator() {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("MenuSeparator"));
    line->setFrameShape(QFrame::NoFrame);
    layout_->addWidget(line);
}

// Gives null for an action that is not in this menu.
ApplicationMenuItem* ApplicationMenu::itemWidget(QAction* action) const { return widgets_.value(action); }

void ApplicationMenu::popupAt(const QPoint& globalPos) {
    adjustSize();
    // The menu is shifted, not shrunk, to fit: 300 pixels high at y = 900 with an available bottom
    // of 1079, it moves up to y = 780.
    QRect r(globalPos, sizeHint());
    if (const QScreen* scr = screen()) {
        const QRect avail = scr->availableGeometry();
        if (r.bottom() > avail.bottom())
            r.moveBottom(avail.bottom());
        if (r.right() > avail.right())
            r.moveRight(avail.right());
    }
    setGeometry(r);
    show();
    raise();
    activateWindow();
    // The first visible and enabled item, in the order of adding, takes the focus, which gives the
    // arrow keys and Enter a starting point.
    for (QAction* a : actions_) {
        ApplicationMenuItem* w = widgets_.value(a);
        if (w && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

void ApplicationMenu::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: hide(); return;
    case Qt::Key_Down: focusNextChild(); return;
    case Qt::Key_Up: focusPreviousChild(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a focused item, Enter falls through to QFrame's handling. click() does nothing
        // on a disabled button.
        if (auto* w = qobject_cast<ApplicationMenuItem*>(focusWidget())) {
            w->click();
            return;
        }
        break;
    default: break;
    }
    QFrame::keyPressEvent(e);
}

}  // namespace qv
