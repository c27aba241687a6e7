#include "client/office/records/DateTimeBox.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "client/office/records/AuthoredRecords.h"

namespace qv {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The empty value: the editor's minimum, shown as a blank.
const QDateTime kEmpty(QDate(1899, 12, 30), QTime(0, 0));

QToolButton* SmallButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    return b;
}

}  // namespace

DateTimeBox::DateTimeBox(QWidget* parent) : QWidget(parent) {
    edit_ = new QDateTimeEdit(this);
    edit_->setObjectName(QStringLiteral("DateTimeEdit"));
    edit_->setDisplayFormat(kFormat);
    edit_->setCalendarPopup(true);
    edit_->setMinimumDateTime(kEmpty);
    edit_->setSpecialValueText(QStringLiteral(" "));
    edit_->setDateTime(kEmpty);
    if (QCalendarWidget* c = edit_->calendarWidget()) c->setGridVisible(true);
    // The whole date and time in view, with the calendar's arrow.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 36);
    clear_ = SmallButton(this, QStringLiteral("清除"), "BtnClear");
    now_ = SmallButton(this, QStringLiteral("现在"), "BtnNow");
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(edit_, 1);
    lay->addWidget(clear_);
    lay->addWidget(now_);
    connect(clear_, &QToolButton::clicked, this, &DateTimeBox::clear);
    connect(now_, &QToolButton::clicked, this, &DateTimeBox::setNow);
}

bool DateTimeBox::isEmpty() const { return edit_->dateTime() <= kEmpty; }

QString DateTimeBox::text() const { return isEmpty() ? QString() : edit_->dateTime().toString(kFormat); }

void DateTimeBox::setText(const QString& text) {
    const QDateTime d = QDateTime::fromString(DateTimeEditorText(text), kFormat);
    edit_->setDateTime(d.isValid() && d > kEmpty ? d : kEmpty);
}

bool DateTimeBox::eventFilter(QObject* watched, QEvent* e) {
    auto* line = edit_->findChild<QLineEdit*>();
    if (watched != edit_ || e->type() != QEvent::KeyPress || !line) return QWidget::eventFilter(watched, e);
    const QString typed = static_cast<QKeyEvent*>(e)->text();
    const QChar ch = typed.size() == 1 ? typed.front() : QChar();
    if (ch.isDigit() && isEmpty()) {
        // The blank of an empty box takes no digit: typing starts on today at midnight,
        // the year selected, so that what is typed overwrites it section by section.
        const QDate today = QDateTime::fromString(ClientNowText(), kFormat).date();
        edit_->setDateTime(QDateTime(today.isValid() ? today : QDate::currentDate(), QTime(0, 0)));
        edit_->setSelectedSection(QDateTimeEdit::YearSection);
    } else if (ch.isDigit() && line->hasSelectedText() && line->selectedText() == line->text()) {
        // Over the whole text, too, typing starts at the year.
        edit_->setSelectedSection(QDateTimeEdit::YearSection);
    } else if (ch == u'-' || ch == u' ' || ch == u':') {
        // A section filled up moves on by itself; the separator typed after it (as in
        // "2026-12-20 18:00:00") must not move on once more.
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (at > 0 && at <= line->text().size() && line->text().at(at - 1) == ch) return true;
    }
    return QWidget::eventFilter(watched, e);
}

void DateTimeBox::clear() { edit_->setDateTime(kEmpty); }

void DateTimeBox::setNow() {
    edit_->setDateTime(QDateTime::fromString(ClientNowText(), kFormat));
}

}  // namespace qv
