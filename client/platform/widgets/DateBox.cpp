#include "client/platform/widgets/DateBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace qv {

namespace {
const QDate kBlank{1900, 1, 1};  // the minimum: shown as the blank special text

// A key that types a character (the validator decides whether it may stand in a date).
bool TypesText(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString t = e->text();
    return t.size() == 1 && t.at(0).isPrint();
}

bool IsEditingKey(int key) {
    switch (key) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End: return true;
        default: return false;
    }
}
}  // namespace

std::optional<QDate> TypedDate(const QString& text) {
    const QString t = text.trimmed();
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression packed(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = parts.match(t);
    if (!m.hasMatch()) m = packed.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid() || d.year() < 1) return std::nullopt;
    return d;
}

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDate(kBlank);
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
    // A date set from outside ends the typing: it is not replaced when the box is left.
    connect(this, &QDateEdit::dateChanged, this, [this] { typing_ = false; });
    // The popup takes the box's date just before it shows; an empty box's calendar is set after that.
    if (QCalendarWidget* cal = calendarWidget()) cal->window()->installEventFilter(this);
}

QDate DateBox::shownDate() const {
    if (typing_) {
        const std::optional<QDate> d = TypedDate(text());
        return d && *d > kBlank ? *d : QDate();
    }
    return date() == kBlank ? QDate() : date();
}

bool DateBox::isEmpty() const { return !shownDate().isValid(); }

void DateBox::clearDate() {
    typing_ = false;
    setDate(kBlank);
}

void DateBox::setDateText(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid() && d > kBlank) {
        typing_ = false;
        setDate(d);
    } else {
        clearDate();
    }
}

QString DateBox::dateText() const {
    const QDate d = shownDate();
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : EmptyText();
}

void DateBox::takeTyped() {
    if (!typing_) return;
    const QDate d = shownDate();
    typing_ = false;
    // Either shows again as the box's own text.
    if (d.isValid())
        setDate(d);
    else
        clearDate();
}

void DateBox::keyPressEvent(QKeyEvent* e) {
    const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    const bool wholeSelected = lineEdit()->hasSelectedText() && lineEdit()->selectedText() == lineEdit()->text();
    if (erase && (wholeSelected || (!typing_ && date() == kBlank))) {
        clearDate();
        e->accept();
        return;
    }
    // Typing into an empty box or over its whole text: the text is the line edit's own until the
    // box is left, Qt's section editing would take it apart digit by digit.
    if (!typing_ && TypesText(e) && (date() == kBlank || wholeSelected)) {
        clearDate();
        typing_ = true;
        lineEdit()->clear();
    }
    if (typing_) {
        if (TypesText(e) || IsEditingKey(e->key())) {
            QAbstractSpinBox::keyPressEvent(e);
            return;
        }
        // Enter, the calendar's keys and the rest act on the date the text names.
        takeTyped();
    }
    QDateEdit::keyPressEvent(e);
}

void DateBox::mousePressEvent(QMouseEvent* e) {
    takeTyped();  // the calendar opens on the typed date
    QDateEdit::mousePressEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e) {
    takeTyped();
    QDateEdit::focusOutEvent(e);
}

// Tab leaves the box, from any of its parts and when it is empty.
bool DateBox::focusNextPrevChild(bool next) {
    takeTyped();
    return QWidget::focusNextPrevChild(next);
}

QValidator::State DateBox::validate(QString& input, int& pos) const {
    if (!typing_) return QDateEdit::validate(input, pos);
    // Digits of a date, with or without its separators: checked as a date when the box is left.
    static const QRegularExpression partial(QStringLiteral("^\\s*(\\d{0,8}|\\d{4}[-/.]\\d{0,2}([-/.]\\d{0,2})?)\\s*$"));
    return partial.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

bool DateBox::eventFilter(QObject* watched, QEvent* e) {
    QCalendarWidget* cal = calendarWidget();
    if (e->type() == QEvent::Show && cal && watched == cal->window() && isEmpty()) {
        // Today's month with today marked, the box still empty until a day is picked.
        const QSignalBlocker quiet(cal);
        cal->setSelectedDate(QDate::currentDate());
    }
    return QDateEdit::eventFilter(watched, e);
}

}  // namespace qv
