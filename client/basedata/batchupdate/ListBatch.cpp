/*
 * Links the two ways of choosing a value, the dialog and the category tree, to the batch update
 * job. Both check BatchUpdateAllowed first and pass their choice to Start, which records it in the
 * Patch fields and completes a copy of the target. A cancelled choice returns before anything is
 * recorded.
 */
#include "client/basedata/batchupdate/ListBatch.h"

#include "client/basedata/categories/CategoryWindows.h"
#include "client/basedata/batchupdate/AA_PatchEdit1.h"

namespace qv {

void ListBatch::RunBatchByDialog(QWidget* window, RecordList& list, const BatchUpdate& target, int mode,
                                 const QString& field) {
    if (!BatchUpdateAllowed(list)) return;
    PatchChoice choice;
    if (!ChoosePatchValue(window, mode, choice)) return;
    PatchMode = mode;
    Start(list, target, field, choice.value, choice.showField, choice.text);
}

void ListBatch::RunBatchByCategory(QWidget* window, RecordList& list, const BatchUpdate& target, int mode,
                                   const QString& tree, const QString& field, const QString& showField) {
    if (!BatchUpdateAllowed(list)) return;
    NODEDATA picked;
    if (!PickCategory(window, tree, field, picked)) return;
    PatchMode = mode;
    // Id 12 writes 12 and shows the category's name; an id of 0 or less writes 0, which clears an
    // id column, with an empty text.
    Start(list, target, field, picked.id > 0 ? picked.id : 0, showField, picked.id > 0 ? picked.name : QString());
}

void ListBatch::Start(RecordList& list, BatchUpdate u, const QString& field, int value, const QString& showField,
                      const QString& text) {
    PatchField = field;
    PatchValue = value;
    PatchShowField = showField;
    PatchText = text;
    u.field = PatchField;
    u.value = PatchValue;
    u.showField = PatchShowField;
    u.text = PatchText;
    StartBatchUpdate(list, u);
}

}  // namespace qv
