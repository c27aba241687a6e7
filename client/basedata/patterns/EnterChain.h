#pragma once
// Enter moves on through the edits of a dialog as Tab would, and from the
// last one to the first enabled button of the dialog's button row. A chain
// that ends in a multi-line text ends there instead: Enter in that last
// control is its own (a new line).
#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractButton;
class QWidget;

namespace qv {

class EnterChain : public QObject {
public:
    // The chain's controls in order and the buttons the last one moves to.
    EnterChain(QObject* parent, std::vector<QWidget*> chain, std::vector<QAbstractButton*> buttons,
               bool lastKeepsEnter = false);

    // Where Enter in this control moves the focus; nullptr outside the chain.
    QWidget* nextOf(QWidget* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> chain_;
    std::vector<QPointer<QAbstractButton>> buttons_;
};

}  // namespace qv
