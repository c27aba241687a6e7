#pragma once
// A date editor without time that may be empty: the record editors' date
// controls (出生日期, 交房日期, …). An empty box shows nothing and reads as
// "0000-00-00", the editors' text for "no date"; Delete or Backspace with
// the whole text selected empties it, and its calendar opens on today's
// month while it is empty.
#include <QDateEdit>

namespace qv {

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
};

}  // namespace qv
