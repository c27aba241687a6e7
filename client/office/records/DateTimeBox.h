#pragma once
// A date-and-time editor that can be empty, with a calendar below it and the
// two buttons 清除 (empty) and 现在 (the client's clock). Its text is what it
// shows: "" when empty, else "yyyy-MM-dd HH:mm:ss". A date and time typed into
// the empty box fills it as into a full one.
#include <QDateTimeEdit>
#include <QToolButton>
#include <QWidget>

namespace qv {

class DateTimeBox : public QWidget {
    Q_OBJECT
public:
    explicit DateTimeBox(QWidget* parent = nullptr);

    QDateTimeEdit* edit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }
    QToolButton* nowButton() const { return now_; }

    QString text() const;
    bool isEmpty() const;
    // A date-time text ("yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", …); "" or an unreadable text empties it.
    void setText(const QString& text);
    void clear();
    void setNow();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QDateTimeEdit* edit_;
    QToolButton* clear_;
    QToolButton* now_;
};

}  // namespace qv
