#pragma once
// In-place editors of the grid that Qt has no widget for: the calculator
// edit (a number or an arithmetic expression, with a key pad), the date edit
// (a date typed or picked from a calendar, or none) and the popup edit
// (read-only text with a drop-down button that opens a frame of the window,
// such as a picker).
#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QWidget>
#include <optional>

class QCalendarWidget;
class QToolButton;

namespace qv {

class CalcEdit : public QWidget {
    Q_OBJECT
public:
    explicit CalcEdit(QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return edit_; }
    void setValue(std::optional<double> v);
    // The typed number or the expression's value; nothing for an empty text.
    // A wrong expression gives false and the reason in Chinese.
    bool value(std::optional<double>& out, QString& error) const;
    void showPad();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void press(const QString& key);
    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* pad_ = nullptr;
};

// A date cell: the date typed as a date box reads it (TypedDate, with or
// without dashes) or picked from the calendar of its drop-down button
// (Alt+Down, F4), or empty for no date. The calendar opens at the date the
// text holds, else at today.
class GridDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit GridDateEdit(QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return edit_; }
    QCalendarWidget* calendar() const { return calendar_; }
    bool calendarVisible() const;
    // An invalid date empties the text.
    void setDate(const QDate& d);
    // The date the text names; an invalid date for an empty text. A text that
    // is no date gives false and the reason in Chinese.
    bool date(QDate& out, QString& error) const;
    void showCalendar();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pick(const QDate& d);
    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

class GridPopupEdit : public QWidget {
    Q_OBJECT
public:
    explicit GridPopupEdit(QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return edit_; }
    void setText(const QString& t) { edit_->setText(t); }

signals:
    void openRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLineEdit* edit_;
    QToolButton* button_;
};

}  // namespace qv
