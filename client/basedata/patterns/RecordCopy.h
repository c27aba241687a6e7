#pragma once
// Carrying a saved record into the list that opened its editor, so the list
// needs no new read: the record as the server returned it after the save.
#include <QString>
#include <QStringList>

namespace qv {

class MemTable;

// Writes the current row of `saved` into `list`: a new row appended (append)
// or the current row rewritten. Every field of `list` takes the value of the
// field of the same name; a field `saved` lacks, one in `skip`, or one whose
// value does not fit keeps what it had, and the other fields are still copied.
// The row is posted. A closed list is opened first (with the saved record's
// fields when it has none). False when `saved` has no row or the row could
// not be posted (the list's edit is then cancelled).
bool CopyRecordInto(const MemTable& saved, MemTable& list, bool append, const QStringList& skip = {});

// What the code edit holds after the name or code edit was left: a typed
// code stays; an empty one becomes the pinyin initials of the name.
QString NameCodeOnLeave(const QString& name, const QString& code);

}  // namespace qv
