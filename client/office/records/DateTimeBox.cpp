#include "client/office/records/DateTimeBox.h"

#include <QCalendarWidget>
#include <QHBoxLayout>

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

void DateTimeBox::clear() { edit_->setDateTime(kEmpty); }

void DateTimeBox::setNow() {
    edit_->setDateTime(QDateTime::fromString(ClientNowText(), kFormat));
}

}  // namespace qv
