#pragma once
// What the record editors with a top panel and pages (owners, staff, charge
// items) do alike besides their layout: the show-time jobs of the label
// captions and the category tree, the wait for them when the editor goes,
// plain Enter, the repaired numbers written back, the remark's limit and the
// birth date taken from an identity card number.
#include <QList>
#include <QString>

class QEvent;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

namespace qv {

class ActivityIndicator;
class DateBox;
class TreeView;

// A job of the editor: the captions of the layout gridName onto the labels of
// `panels`, `ring` turning meanwhile; a failed read leaves the form's own.
void StartLabelCaptionsJob(QWidget* editor, ActivityIndicator* ring, const QString& gridName,
                           const QList<QWidget*>& panels);
// A job of the editor: the category tree of the drop-down, `ring` turning
// meanwhile; a failed read leaves the tree with its root alone.
void StartCategoryTreeJob(QWidget* editor, ActivityIndicator* ring, const QString& table, TreeView* tree,
                          const QString& idField);
// For the destructor: the editor's jobs reach its members, so they end first.
void WaitForEditorJobs(QWidget* editor);

// A key press of Return or Enter without modifiers (the keypad's own allowed).
bool IsPlainEnter(const QEvent* e);
// A repaired text into its edit, leaving an edit that holds it already alone.
void SetIfDifferent(QLineEdit* edit, const QString& text);
// The remark holds at most maxChars characters: more are cut as they are typed.
void LimitRemark(QPlainTextEdit* memo, int maxChars);
void LimitRemark(QTextEdit* memo, int maxChars);
// The birth date of the identity card number in idCard into birthday; a
// number without one leaves the date as it is.
void FillBirthdayFromIdCard(const QLineEdit* idCard, DateBox* birthday);

}  // namespace qv
