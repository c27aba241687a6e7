/*
 * Builds the ribbon as nested widgets: a tab bar over a stack of pages, where a page is a tab
 * holding a row of groups, and a group is a row of large buttons over a caption. Groups create the
 * actions and hand them to registerAction(), which keeps one list without duplicates and attaches
 * them to the ribbon widget. The tab bar drives the page stack by index, so tabs and pages must be
 * added in the same order. Lookups by name or by action walk the lists afresh, so no index has to
 * be kept up to date.
 */
#include "client/platform/widgets/Ribbon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/widgets/ApplicationMenu.h"
#include "client/platform/widgets/RibbonStyle.h"

namespace qv {

namespace {

constexpr int kLargeIcon = 32;

// A large button; one that drops a menu shows a small arrow under its caption.
class RibbonButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The base class paints the whole button first and the arrow goes on top. The menu is looked
    // for on the default action as well, because addDropDownButton() attaches it to the action and
    // not to the button.
    void paintEvent(QPaintEvent* e) override {
        QToolButton::paintEvent(e);
        if (!menu() && !(defaultAction() && defaultAction()->menu()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? QColor(0x15, 0x42, 0x8b) : QColor(0x8d, 0x9d, 0xb5));
        // The arrow is placed from the bottom centre. In a button 60 wide and 80 high the point c
        // is (30, 75), and the corners are (26.5, 73), (33.5, 73) and the tip (30, 77).
        const QPointF c(width() / 2.0, height() - 5.0);
        p.drawPolygon(QPolygonF() << c + QPointF(-3.5, -2) << c + QPointF(3.5, -2) << c + QPointF(0, 2));
    }
};

}  // namespace

// ---- group ----

RibbonGroup::RibbonGroup(Ribbon* ribbon, const QString& caption, QWidget* parent)
    : QWidget(parent), ribbon_(ribbon) {
    setObjectName(QStringLiteral("RibbonGroup"));
    // A plain QWidget subclass paints the background and border of a style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(3, 2, 3, 1);
    col->setSpacing(0);
    row_ = new QHBoxLayout();
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(1);
    col->addLayout(row_, 1);
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("RibbonGroupCaption"));
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(RibbonCaptionFont());
    // Blank captions keep their line, so every group's buttons line up.
    caption_->setMinimumHeight(QFontMetrics(caption_->font()).height() + 2);
    col->addWidget(caption_);
}

QString RibbonGroup::caption() const { return caption_->text(); }

// Shared by both kinds of large button. The action must already have its object name, since the
// button's name is built from it: B_B_BaseList gives B_B_BaseList_button.
QToolButton* RibbonGroup::makeButton(QAction* action) {
    auto* b = new RibbonButton(this);
    b->setObjectName(action->objectName() + QStringLiteral("_button"));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    b->setAutoRaise(true);
    b->setFont(RibbonButtonFont());
    b->setMinimumWidth(56);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // From here on the button takes its text, icon and enabled state from the action, so callers
    // change the action and leave the button alone.
    b->setDefaultAction(action);
    row_->addWidget(b);
    buttons_.append(b);
    ribbon_->registerAction(action);
    return b;
}

QAction* RibbonGroup::addLargeButton(const QString& objectName, const QString& text, const QIcon& icon) {
    auto* a = new QAction(icon, text, ribbon_);
    a->setObjectName(objectName);
    makeButton(a);
    return a;
}

QAction* RibbonGroup::addDropDownButton(const QString& objectName, const QString& text, const QIcon& icon) {
    // QAction::setMenu() does not take ownership, so the ribbon is made the parent and deletes the
    // menu.
    auto* menu = new QMenu(ribbon_);
    menu->setObjectName(objectName + QStringLiteral("_menu"));
    auto* a = new QAction(icon, text, ribbon_);
    a->setObjectName(objectName);
    a->setMenu(menu);
    QToolButton* b = makeButton(a);
    // Must follow makeButton(): giving a button a default action that has a menu switches it to
    // the split popup mode, where only the arrow part opens the menu.
    b->setPopupMode(QToolButton::InstantPopup);
    return a;
}

// Returns nullptr and creates nothing when dropDown is null or has no menu. The new item belongs
// to the menu, but is registered with the ribbon too, so its shortcut works while the menu is
// closed.
QAction* RibbonGroup::addDropDownItem(QAction* dropDown, const QString& objectName, const QString& text,
                                      const QIcon& icon) {
    QMenu* menu = dropDown ? dropDown->menu() : nullptr;
    if (!menu)
        return nullptr;
    QAction* a = menu->addAction(icon, text);
    a->setObjectName(objectName);
    ribbon_->registerAction(a);
    return a;
}

// ---- tab ----

RibbonTab::RibbonTab(Ribbon* ribbon, const QString& caption, QWidget* parent)
    : QWidget(parent), ribbon_(ribbon), caption_(caption) {
    setObjectName(QStringLiteral("RibbonTab"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(0);
    // The stretch keeps the groups packed to the left. It must stay the last item of the row,
    // because addGroup() inserts just before it.
    row_->addStretch(1);
}

RibbonGroup* RibbonTab::addGroup(const QString& caption) {
    auto* g = new RibbonGroup(ribbon_, caption, this);
    row_->insertWidget(row_->count() - 1, g);  // before the stretch
    groups_.append(g);
    return g;
}

// ---- ribbon ----

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Ribbon"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(RibbonStyleSheet());
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 2, 0, 0);
    top->setSpacing(6);
    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("RibbonApplicationButton"));
    appButton_->setFont(RibbonCaptionFont(true));
    appButton_->setCursor(Qt::PointingHandCursor);
    appMenu_ = new ApplicationMenu(this);
    appMenu_->setFont(RibbonButtonFont());
    connect(appButton_, &QToolButton::clicked, this, &Ribbon::showApplicationMenu);
    // Entries of the application menu are registered as they are added, so their shortcuts work
    // before the menu is first opened.
    connect(appMenu_, &ApplicationMenu::itemAdded, this, &Ribbon::registerAction);
    top->addWidget(appButton_);

    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("RibbonTabBar"));
    tabBar_->setFont(RibbonCaptionFont());
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(false);
    // A click on a tab leaves the keyboard focus where it was.
    tabBar_->setFocusPolicy(Qt::NoFocus);
    tabBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(tabBar_, 1);
    col->addLayout(top);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("RibbonBody"));
    pages_->setFixedHeight(94);
    col->addWidget(pages_);
    // An index without a page, such as -1 for no current tab, leaves the page as it is but is
    // still passed on.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0 && i < pages_->count())
            pages_->setCurrentIndex(i);
        emit currentChanged(i);
    });
}

// The page joins the stack before the caption joins the bar. The first tab added becomes current
// at once and emits currentChanged(0), and by then its page must exist.
RibbonTab* Ribbon::addTab(const QString& caption) {
    auto* t = new RibbonTab(this, caption, pages_);
    pages_->addWidget(t);
    tabs_.append(t);
    tabBar_->addTab(caption);
    return t;
}

int Ribbon::currentIndex() const { return tabBar_->currentIndex(); }

// Goes through the tab bar, so the page switch and currentChanged() follow from its signal.
void Ribbon::setCurrentIndex(int index) { tabBar_->setCurrentIndex(index); }

void Ribbon::setApplicationButtonText(const QString& text) { appButton_->setText(text); }

QString Ribbon::applicationButtonText() const { return appButton_->text(); }

void Ribbon::showApplicationMenu() {
    appMenu_->popupAt(appButton_->mapToGlobal(QPoint(0, appButton_->height())));
}

// Null and already known actions are ignored, so registering twice is harmless.
void Ribbon::registerAction(QAction* action) {
    if (!action || actions_.contains(action))
        return;
    actions_.append(action);
    // Shortcuts of actions work only while the action belongs to a shown widget.
    addAction(action);
}

// Returns the first match, with the registered actions searched before the application menu's
// items.
QAction* Ribbon::action(const QString& objectName) const {
    for (QAction* a : allActions()) {
        if (a->objectName() == objectName)
            return a;
    }
    return nullptr;
}

QList<QAction*> Ribbon::allActions() const {
    QList<QAction*> all = actions_;
    for (QAction* a : appMenu_->items()) {
        if (!all.contains(a))
            all.append(a);
    }
    return all;
}

// Compares with the default action of each large button, so items inside drop-down menus give
// nullptr.
QToolButton* Ribbon::buttonFor(const QAction* action) const {
    for (RibbonTab* t : tabs_) {
        for (RibbonGroup* g : t->groups()) {
            for (QToolButton* b : g->buttons()) {
                if (b->defaultAction() == action)
                    return b;
            }
        }
    }
    return nullptr;
}

}  // namespace qv
