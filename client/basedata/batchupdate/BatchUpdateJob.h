#pragma once
// The batch update of a list: one column of every selected row set to one
// value, row by row on a job, the grid refreshed in place (no new read);
// refusals listed afterwards with "序号：n：" and an exception ending the
// walk with "更新失败：…！".
#include <QString>
#include <functional>

namespace qv {

class RecordList;

struct BatchUpdate {
    QString table;        // "aa_house"
    QString reloadTable;  // "v_aa_houseList" (not read: reload 0)
    QString field;        // the column written
    int value = 0;        // 0 or less clears an id column (NULL)
    QString showField;    // the display column of the list, may be empty
    QString text;         // what the display column shows afterwards
    // Job thread, around the walk: master/detail lists switch detail reads off and on.
    std::function<void(bool)> detailReads;
};

// Whether a batch update of the list may start: the list's edit right (its
// refusal shown without it) and rows to update.
bool BatchUpdateAllowed(RecordList& list);

// Starts the walk over the list's selected rows (the focused one when none is ticked).
void StartBatchUpdate(RecordList& list, const BatchUpdate& update);

}  // namespace qv
