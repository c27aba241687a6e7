#pragma once
// The save request of a record its operators write (a notice, a note): an insert of the whole
// record with its author and the time, or an update of the changed fields with the time and
// operator of the save. The title is unique: a new record, and an update that changes the
// title, are tested against the others.
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"

namespace qv {

// Where a kind of record lives: "oa_note", its view "v_oa_note", its key "noteid".
struct AuthoredTable {
    QString table, view, keyField;
};

struct AuthoredSaveContext {
    int saveMode = 0;    // 0 save and new, 1 add and close, 2 save the edited record
    int recordId = 0;    // the key of the edited record
    int operatorId = 0;  // the author of a new record, the operator of every save
    QString now;         // the client's clock, "yyyy-MM-dd HH:mm:ss"
};

// saveMode 0 and 1 insert (also in a window opened for editing).
inline bool InsertsRecord(const AuthoredSaveContext& c) { return c.saveMode == 0 || c.saveMode == 1; }

// title,content,opdate,opid, then fields (with their values, already quoted where they are
// texts), then updatetime,updateopid.
SaveRequest AuthoredInsert(const AuthoredTable& t, const AuthoredSaveContext& c, const QString& title,
                           const QString& content, const QString& fields, const QString& values);
// The changed fields of set, then updatetime and updateopid; titleChanged adds the test of
// the typed title against the other records.
SaveRequest AuthoredUpdate(const AuthoredTable& t, const AuthoredSaveContext& c, SetList set, bool titleChanged,
                           const QString& typedTitle);

}  // namespace qv
