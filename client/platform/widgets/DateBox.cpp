#include "client/platform/widgets/DateBox.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

namespace qv {

namespace {
const QDate kBlank{1900, 1, 1};  // the minimum: shown as the blank special text
}

DateBox::DateBox(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setMinimumDate(kBlank);
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
}

bool DateBox::isEmpty() const { return date() == kBlank; }

void DateBox::clearDate() {
    setDate(kBlank);
    if (QCalendarWidget* cal = calendarWidget())
        cal->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
}

void DateBox::setDateText(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    if (d.isValid() && d > kBlank)
        setDate(d);
    else
        clearDate();
}

QString DateBox::dateText() const {
    return isEmpty() ? EmptyText() : date().toString(QStringLiteral("yyyy-MM-dd"));
}

void DateBox::keyPressEvent(QKeyEvent* e) {
    const bool erase = e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace;
    if (erase && (isEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        clearDate();
        e->accept();
        return;
    }
    QDateEdit::keyPressEvent(e);
}

void DateBox::mousePressEvent(QMouseEvent* e) {
    // An empty box's calendar starts at today, not at the blank minimum.
    if (isEmpty())
        if (QCalendarWidget* cal = calendarWidget())
            cal->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    QDateEdit::mousePressEvent(e);
}

}  // namespace qv
