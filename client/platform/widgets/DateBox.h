#pragma once
// A date editor without time that may be empty: the record editors' date
// controls (出生日期, 交房日期, …). An empty box shows nothing and reads as
// "0000-00-00", the editors' text for "no date"; Delete or Backspace with
// the whole text selected empties it, and its calendar opens on today's
// month while it is empty.
//
// A date is typed into an empty box, or over its whole selected text, with
// or without dashes (TypedDate); it is taken when the box is left (Tab, a
// click elsewhere, Enter). A typed text that is no date leaves the box empty.
#include <QDate>
#include <QDateEdit>
#include <optional>

namespace qv {

// The date a typed text names: "yyyy-mm-dd" (also "yyyy-m-d", "yyyy/m/d",
// "yyyy.m.d") or "yyyymmdd", blanks around it allowed; nothing for any other text.
std::optional<QDate> TypedDate(const QString& text);

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    bool isEmpty() const;
    void clearDate();
    // "yyyy-mm-dd" (the time of day, if any, is dropped); a text that holds no date empties the box.
    void setDateText(const QString& text);
    // "yyyy-mm-dd", or "0000-00-00" for an empty box.
    QString dateText() const;

    static QString EmptyText() { return QStringLiteral("0000-00-00"); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString& input, int& pos) const override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The date of the text being typed, or the box's own.
    QDate shownDate() const;
    // Takes the text being typed as the box's date, or empties the box.
    void takeTyped();

    bool typing_ = false;  // a date is being typed; the box's own date is not yet replaced
};

}  // namespace qv
