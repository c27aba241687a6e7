#pragma once
// The save request of a notice (oa_callboard): an insert of the whole notice,
// or an update of the changed fields with the time and operator of the save.
// Texts typed by the user enter the fragments with their quotes doubled.
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/office/records/AuthoredSave.h"

namespace qv {

class MemTable;

struct NoticeForm {
    QString title, start, end, content;  // as the editor shows them
    bool operator==(const NoticeForm&) const = default;
};

// The stored notice of the current row in the editor's text forms (dates as
// the date editors show them, line breaks as "\n"); empty without a row.
NoticeForm LoadedNotice(const MemTable& t);

using NoticeSaveContext = AuthoredSaveContext;  // recordId: callboardid of the edited notice

// saveMode 0 or 1 inserts (also in a window opened for editing); 2 updates the
// fields that differ from the stored notice, or sends nothing when none does.
SaveRequest BuildNoticeSave(const NoticeSaveContext& c, const NoticeForm& typed, const NoticeForm& stored);

}  // namespace qv
