#pragma once
// The notebook's rules without widgets: which notes an operator sees (his own
// and the shared ones of others) and the save request of a note (oa_note).
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/office/records/AuthoredSave.h"

namespace qv {

class MemTable;

// "(opid=" + the operator + " or flag=0)".
QString NoteVisibilityCondition(int operatorId);

struct NoteForm {
    QString title, content;
    bool isPrivate = true;  // "私有": flag 1
    bool operator==(const NoteForm&) const = default;
};

// The stored note of the current row (line breaks as "\n"; private when its flag is 1);
// empty and shared without a row.
NoteForm LoadedNote(const MemTable& t);

using NoteSaveContext = AuthoredSaveContext;  // recordId: noteid of the edited note

// saveMode 0 or 1 inserts; 2 updates what differs, or sends nothing when nothing does.
SaveRequest BuildNoteSave(const NoteSaveContext& c, const NoteForm& typed, const NoteForm& stored);

}  // namespace qv
