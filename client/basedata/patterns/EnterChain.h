#pragma once
// Enter moves on through the edits of a dialog as Tab would, and from the
// last one to the first enabled button of the dialog's button row.
#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractButton;
class QWidget;

namespace qv {

class EnterChain : public QObject {
public:
    // The chain's controls in order and the buttons the last one moves to.
    EnterChain(QObject* parent, std::vector<QWidget*> chain, std::vector<QAbstractButton*> buttons);

    // Where Enter in this control moves the focus; nullptr outside the chain.
    QWidget* nextOf(QWidget* control) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> chain_;
    std::vector<QPointer<QAbstractButton>> buttons_;
};

}  // namespace qv
