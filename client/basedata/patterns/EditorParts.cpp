/*
 * Gives the record editors their background reads and small input rules. The two jobs run for the
 * editor and touch its ring only inside Synchronize; because they hold plain pointers to its
 * widgets, WaitForEditorJobs must run before those widgets go.
 */
#include "client/basedata/patterns/EditorParts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "client/core/jobs/Jobs.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/text/TextUtils.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"

namespace qv {

namespace {

// A template because the two memo classes share no base with toPlainText. Setting the cut text
// fires textChanged once more, but the length then equals the limit and the recursion ends: with a
// limit of 200, 205 characters become 200 and the second pass does nothing.
template <class Memo>
void Limit(Memo* memo, int maxChars) {
    QObject::connect(memo, &Memo::textChanged, memo, [memo, maxChars] {
        const QString t = memo->toPlainText();
        if (t.size() > maxChars) memo->setPlainText(t.left(maxChars));
    });
}

}  // namespace

void StartLabelCaptionsJob(QWidget* editor, ActivityIndicator* ring, const QString& gridName,
                           const QList<QWidget*>& panels) {
    StartJob(editor, [ring, gridName, panels] {
        Synchronize([ring] { ring->setBusy(true); });
        try {
            ReadLabelCaptions(gridName, panels);
        } catch (...) {
            // The form's own captions stay.
        }
        // Reached after a failure too, since the catch lets no exception through; otherwise the
        // ring would turn on.
        Synchronize([ring] { ring->setBusy(false); });
    });
}

void StartCategoryTreeJob(QWidget* editor, ActivityIndicator* ring, const QString& table, TreeView* tree,
                          const QString& idField) {
    StartJob(editor, [ring, table, tree, idField] {
        Synchronize([ring] { ring->setBusy(true); });
        try {
            ReadCategoryTree(table, tree, idField);
        } catch (...) {
            // A failed read leaves the tree with its root alone.
        }
        Synchronize([ring] { ring->setBusy(false); });
    });
}

// Events keep running while it waits, so the steps jobs pass to Synchronize can still be carried
// out. User input is held back so that no click reaches the closing editor, and the loop sleeps
// between events.
void WaitForEditorJobs(QWidget* editor) {
    while (RunningJobCount(editor) > 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

// The type test comes first because the cast is valid only for key events. The keypad's Enter
// carries KeypadModifier, which is masked out; Shift+Enter gives false.
bool IsPlainEnter(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
           (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Setting equal text would still move the caret and clear the undo history.
void SetIfDifferent(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

void LimitRemark(QPlainTextEdit* memo, int maxChars) { Limit(memo, maxChars); }

void LimitRemark(QTextEdit* memo, int maxChars) { Limit(memo, maxChars); }

void FillBirthdayFromIdCard(const QLineEdit* idCard, DateBox* birthday) {
    // Surrounding spaces are trimmed before the number is examined.
    const QString date = BirthdayFromIdCard(idCard->text().trimmed());
    if (!date.isEmpty()) birthday->setDateText(date);
}

}  // namespace qv
