#pragma once
// The batch updates of a list window (owners, charge items): the value
// chosen in the batch-update dialog or the category picked in the tree
// window, kept until the next update, then the walk over the list's
// selected rows. The window derives from ListBatch beside QWidget, so its
// last update reads as its own PatchField, PatchValue and so on.
#include <QString>

#include "client/basedata/batchupdate/BatchUpdateJob.h"

class QWidget;

namespace qv {

class RecordList;

class ListBatch {
public:
    // The last batch update's values, kept until the next one.
    int PatchValue = 0;
    int PatchMode = 0;
    QString PatchField, PatchText, PatchShowField;

protected:
    // `target` names the table, its reload view and the detail switch; the
    // rest of it comes from the choice. Nothing starts without the list's
    // edit right and rows (BatchUpdateAllowed) or when the choice is cancelled.
    void RunBatchByDialog(QWidget* window, RecordList& list, const BatchUpdate& target, int mode,
                          const QString& field);
    // The category tree of `tree` picked into field; the root "全部" (id 0)
    // clears the category. PatchMode becomes mode.
    void RunBatchByCategory(QWidget* window, RecordList& list, const BatchUpdate& target, int mode,
                            const QString& tree, const QString& field, const QString& showField);

private:
    void Start(RecordList& list, BatchUpdate u, const QString& field, int value, const QString& showField,
               const QString& text);
};

}  // namespace qv
