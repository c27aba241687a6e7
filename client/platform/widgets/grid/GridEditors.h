#pragma once
// In-place editors of the grid that Qt has no widget for: the calculator
// edit (a number or an arithmetic expression, with a key pad) and the popup
// edit (read-only text with a drop-down button that opens a frame of the
// window, such as a picker).
#include <QFrame>
#include <QLineEdit>
#include <QWidget>
#include <optional>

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
