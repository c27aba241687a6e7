#pragma once
// Answers the next message box: records its text and presses a button.
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "WindowTestMain.h"

struct BoxRecord {
    QString text;
    bool seen = false;
};

// Presses Yes (questions) or OK (hints) on the next box, or No with answerYes false.
inline std::shared_ptr<BoxRecord> AnswerNextBox(bool answerYes = true) {
    auto rec = std::make_shared<BoxRecord>();
    OnNextModal([rec, answerYes](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return;
        rec->text = box->text();
        rec->seen = true;
        QAbstractButton* b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        if (!b) b = box->button(QMessageBox::Ok);
        if (b) b->click();
    });
    return rec;
}
