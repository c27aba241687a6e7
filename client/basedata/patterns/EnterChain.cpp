/*
 * Moves the focus along a fixed list of controls when Enter is pressed, and from the last one to a
 * button. The object filters the controls' key events, asks nextOf for the target and swallows the
 * key once the focus has moved.
 */
#include "client/basedata/patterns/EnterChain.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

namespace qv {

EnterChain::EnterChain(QObject* parent, std::vector<QWidget*> chain, std::vector<QAbstractButton*> buttons,
                       bool lastKeepsEnter)
    : QObject(parent) {
    // With lastKeepsEnter the last control gets no filter but stays in the list: of three controls
    // the first two are filtered, and Enter in the second still leads to the third.
    for (size_t i = 0; i < chain.size(); ++i) {
        chain_.emplace_back(chain[i]);
        if (!(lastKeepsEnter && i + 1 == chain.size())) chain[i]->installEventFilter(this);
    }
    for (QAbstractButton* b : buttons) buttons_.emplace_back(b);
}

// Disabled or hidden controls are skipped: with A, B, C and B disabled, Enter on A goes to C.
QWidget* EnterChain::nextOf(QWidget* control) const {
    for (size_t i = 0; i < chain_.size(); ++i) {
        if (chain_[i] != control) continue;
        for (size_t j = i + 1; j < chain_.size(); ++j)
            if (chain_[j] && chain_[j]->isEnabled() && chain_[j]->isVisible()) return chain_[j];
        // The last edit: the first usable button; the last button (cancel) in any case.
        for (const auto& b : buttons_)
            if (b && b->isEnabled()) return b;
        return buttons_.empty() ? nullptr : buttons_.back().data();
    }
    // A control outside the chain has no successor, so its Enter is handled as usual.
    return nullptr;
}

bool EnterChain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QWidget* next = nextOf(qobject_cast<QWidget*>(watched))) {
                next->setFocus(Qt::TabFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(next)) edit->selectAll();
                // Consumes the key, which would otherwise go on to the control and could press the
                // dialog's default button.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qv
