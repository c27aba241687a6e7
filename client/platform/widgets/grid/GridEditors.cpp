/*
 * Builds three composite cell editors, each a frameless line edit and a drop button in a row
 * without margins. The line edit's text is the only store of the edited value: setters write it,
 * and value() and date() parse it afresh on each call, returning false with a message when it
 * cannot be read. An event filter on the line edit gives the keyboard the same action as the
 * button. The key pad and the calendar are popups made at the first opening, then kept and placed
 * anew each time, while GridPopupEdit only emits a signal and leaves the opening to its owner.
 */
#include "client/platform/widgets/grid/GridEditors.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "client/platform/widgets/DateBox.h"
#include "common/money/Formula.h"
#include "common/TextForms.h"

namespace qv {

namespace {
QToolButton* DropButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    // Without focus of its own, the button can be clicked while the keyboard stays with the line
    // edit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setCursor(Qt::ArrowCursor);
    return b;
}
}  // namespace

CalcEdit::CalcEdit(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit_->setFrame(false);
    // Key presses go to the line edit, not to this wrapper, so the opening keys have to be caught
    // by a filter on it.
    edit_->installEventFilter(this);
    button_ = DropButton(this, QStringLiteral("▾"), QStringLiteral("计算器"));
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    // Focus given to the wrapper lands in the line edit, so code that treats the editor as one
    // widget can call setFocus() on it.
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &CalcEdit::showPad);
}

void CalcEdit::setValue(std::optional<double> v) {
    edit_->setText(v ? QString::fromStdString(FormatGeneral(*v)) : QString());
    // Selecting the whole text lets the first typed character replace the old value.
    edit_->selectAll();
}

// Every text goes through EvalFormula, a plain number too, and the resulting string is parsed
// back: "2+3" comes out as 5. Empty input and an error both leave out without a value, so callers
// must look at the return value to tell a cleared cell from a wrong one.
bool CalcEdit::value(std::optional<double>& out, QString& error) const {
    out.reset();
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) return true;
    const std::string r = EvalFormula(t.toStdString());
    if (auto d = ParseFloat(r)) {
        out = *d;
        return true;
    }
    // A result that begins with the formula error prefix already explains itself and is shown as
    // it is; any other unreadable result is reported by quoting what was typed.
    error = QString::fromStdString(r.rfind("公式错误", 0) == 0 ? r : "“" + t.toStdString() + "”不是有效的数值或算式");
    return false;
}

void CalcEdit::press(const QString& key) {
    if (key == QStringLiteral("C")) {
        edit_->clear();
    } else if (key == QStringLiteral("←")) {
        edit_->backspace();
    } else if (key == QStringLiteral("=")) {
        std::optional<double> v;
        QString err;
        // A good expression is replaced by its value, and an empty text stays empty. A wrong one
        // is left in place to be corrected, with the reason in the tooltip.
        if (value(v, err)) setValue(v);
        else edit_->setToolTip(err);
    } else {
        edit_->insert(key);
    }
    edit_->setFocus();
}

void CalcEdit::showPad() {
    if (!pad_) {
        // The pad is a child of the editor and is deleted with it, although Qt::Popup makes it a
        // window of its own that closes on a click outside.
        pad_ = new QFrame(this, Qt::Popup);
        pad_->setFrameShape(QFrame::StyledPanel);
        auto* g = new QGridLayout(pad_);
        g->setContentsMargins(3, 3, 3, 3);
        g->setSpacing(2);
        const char* keys[5][4] = {{"C", "←", "(", ")"},
                                  {"7", "8", "9", "/"},
                                  {"4", "5", "6", "*"},
                                  {"1", "2", "3", "-"},
                                  {"0", ".", "=", "+"}};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c) {
                const QString k = QString::fromUtf8(keys[r][c]);
                auto* b = new QPushButton(k, pad_);
                b->setFixedSize(30, 24);
                b->setFocusPolicy(Qt::NoFocus);
                // The key text is captured by value because k ends with each turn of the loop,
                // long before a click.
                connect(b, &QPushButton::clicked, this, [this, k] { press(k); });
                g->addWidget(b, r, c);
            }
    }
    // The size must be settled before the position is worked out from it. Right edges are aligned:
    // an editor 80 wide with a pad 130 wide puts the pad at x = -50 relative to the editor.
    pad_->adjustSize();
    QPoint at = mapToGlobal(QPoint(width() - pad_->width(), height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        if (at.y() + pad_->height() > avail.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - pad_->height());
        // The limit is the screen's own left edge, not 0, since a second screen may start at
        // another coordinate, even a negative one.
        at.setX(std::max(avail.left(), at.x()));
    }
    pad_->move(at);
    pad_->show();
}

bool CalcEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4) {
            showPad();
            // Returning true keeps the key from the line edit and from further handling.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

GridDateEdit::GridDateEdit(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    // Ten characters are just enough for the dashed form, such as 2026-12-20.
    edit_->setMaxLength(10);
    edit_->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    edit_->installEventFilter(this);
    button_ = DropButton(this, QStringLiteral("▾"), QStringLiteral("选择日期"));
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &GridDateEdit::showCalendar);
}

void GridDateEdit::setDate(const QDate& d) {
    edit_->setText(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    edit_->selectAll();
}

// out is made invalid first, so an empty text succeeds with no date and a wrong text never leaves
// an earlier date behind.
bool GridDateEdit::date(QDate& out, QString& error) const {
    out = QDate();
    const QString t = edit_->text().trimmed();
    if (t.isEmpty()) return true;
    if (const std::optional<QDate> d = TypedDate(t)) {
        out = *d;
        return true;
    }
    error = QStringLiteral("“%1”不是有效的日期，请按“年-月-日”输入，如 2026-12-20").arg(t);
    return false;
}

// The popup does not exist until the calendar is first opened, hence the null test.
bool GridDateEdit::calendarVisible() const { return popup_ && popup_->isVisible(); }

void GridDateEdit::showCalendar() {
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* lay = new QHBoxLayout(popup_);
        lay->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setObjectName(QStringLiteral("GridDateCalendar"));
        calendar_->setGridVisible(true);
        // Month and day names in the program's language, whatever the system's locale.
        calendar_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        lay->addWidget(calendar_);
        // clicked covers the mouse and activated covers Enter on the selected day; both end in
        // pick().
        connect(calendar_, &QCalendarWidget::clicked, this, &GridDateEdit::pick);
        connect(calendar_, &QCalendarWidget::activated, this, &GridDateEdit::pick);
    }
    // The cell's own date, or today for a cell without one (never the calendar's first year).
    const QDate shown = TypedDate(edit_->text()).value_or(QDate::currentDate());
    calendar_->setSelectedDate(shown);
    // The calendar is reused, so the page is turned as well: it may still show a month browsed to
    // during the last opening.
    calendar_->setCurrentPage(shown.year(), shown.month());
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Flips the popup above the editor when it would pass the bottom. With the screen ending
        // at 1039, an editor from 980 to 1000 and a popup 200 high, 1000 + 200 is too low, so it
        // goes to 980 - 200 = 780.
        if (at.y() + popup_->height() > avail.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        if (at.x() + popup_->width() > avail.right()) at.setX(avail.right() - popup_->width());
        // The left limit comes after the right one and so wins when the popup is wider than the
        // screen.
        at.setX(std::max(avail.left(), at.x()));
    }
    popup_->move(at);
    popup_->show();
    calendar_->setFocus();
}

// showCalendar() moved the focus to the calendar, so it is handed back to the line edit once the
// popup is hidden and the text written.
void GridDateEdit::pick(const QDate& d) {
    if (popup_) popup_->hide();
    setDate(d);
    edit_->setFocus();
}

bool GridDateEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4) {
            showCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

GridPopupEdit::GridPopupEdit(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    edit_->setFrame(false);
    edit_->setPlaceholderText(QStringLiteral("下拉选择"));
    edit_->installEventFilter(this);
    button_ = DropButton(this, QStringLiteral("▾"), QStringLiteral("下拉选择"));
    lay->addWidget(edit_, 1);
    lay->addWidget(button_);
    setFocusProxy(edit_);
    connect(button_, &QToolButton::clicked, this, &GridPopupEdit::openRequested);
}

bool GridPopupEdit::eventFilter(QObject* o, QEvent* e) {
    if (o == edit_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Space can open the popup here because the line edit is read-only and has no use for it
        // as text.
        const bool open = (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) || k->key() == Qt::Key_F4 ||
                          k->key() == Qt::Key_Space;
        if (open) {
            emit openRequested();
            return true;
        }
    }
    if (o == edit_ && e->type() == QEvent::MouseButtonDblClick) {
        emit openRequested();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace qv
