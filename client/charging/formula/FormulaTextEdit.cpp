#include "client/charging/formula/FormulaTextEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>

namespace qv {

namespace {

// At most `count` characters of the text, never half of a surrogate pair.
QString LeftWhole(const QString& text, qsizetype count) {
    if (count >= text.size()) return text;
    if (count <= 0) return QString();
    if (text[count - 1].isHighSurrogate()) --count;
    return text.left(count);
}

// The characters a key press puts into the text: Enter a line break, Tab a
// tab, else its printable text (Backspace, Delete and control keys none).
qsizetype InsertedLength(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return 1;
    const QString text = e->text();
    if (text.isEmpty()) return 0;
    if (e->key() == Qt::Key_Tab) return 1;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); })
               ? text.size()
               : 0;
}

}  // namespace

FormulaTextEdit::FormulaTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

int FormulaTextEdit::room() const {
    const int length = document()->characterCount() - 1;  // without the closing paragraph mark
    const int selected = static_cast<int>(textCursor().selectedText().size());
    return std::max(0, maxLength_ - (length - selected));
}

bool FormulaTextEdit::insertLimited(const QString& text) {
    const QString part = LeftWhole(text, room());
    if (part.size() < text.size()) QApplication::beep();
    if (part.isEmpty()) return text.isEmpty();
    QTextCursor cursor = textCursor();
    cursor.insertText(part);
    setTextCursor(cursor);
    ensureCursorVisible();
    return part.size() == text.size();
}

void FormulaTextEdit::keyPressEvent(QKeyEvent* e) {
    if (!isReadOnly()) {
        const qsizetype length = InsertedLength(e);
        if (length > 0 && length > room()) {
            QApplication::beep();
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void FormulaTextEdit::inputMethodEvent(QInputMethodEvent* e) {
    const QString commit = e->commitString();
    const int available = room() + std::max(0, e->replacementLength());
    if (isReadOnly() || commit.size() <= available) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    QApplication::beep();
    QInputMethodEvent cut(e->preeditString(), e->attributes());
    cut.setCommitString(LeftWhole(commit, available), e->replacementStart(), e->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    e->accept();
}

bool FormulaTextEdit::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void FormulaTextEdit::insertFromMimeData(const QMimeData* source) {
    // Only the plain text of what is pasted or dropped, cut to the room left.
    if (source && source->hasText()) insertLimited(source->text());
}

}  // namespace qv
