#pragma once
// The formula text box of the formula editor: plain text, and no more than
// maxLength() characters through typing, input methods, pasting or dropping.
// Text set by code is left whole.
#include <QPlainTextEdit>

namespace qv {

class FormulaTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit FormulaTextEdit(QWidget* parent = nullptr);

    int maxLength() const { return maxLength_; }
    void setMaxLength(int length) { maxLength_ = length; }

    // How many characters may still come in place of the current selection.
    int room() const;
    // Replaces the selection at the caret by as much of the text as there is
    // room for; true when all of it went in.
    bool insertLimited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    int maxLength_ = 500;
};

}  // namespace qv
