#pragma once
// Detail-save fragments: the rows of a detail table that were inserted,
// modified or deleted since it was loaded, turned into SQL fragments and added
// to a save request as numbered blocks ("detailtbname0", "insertcnt0",
// "insertdata0" …).
//
// A request is built on one thread: ClearDeltaBuffers, the request's own
// members, then AddDetailJson for block 0, 1, …. The working lists and numbers
// belong to the building thread, so two jobs can build saves at the same time.
#include <QString>
#include <QStringList>

#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

// Fragments of the last BuildDeltaSql on this thread: 5 strings per inserted
// row, 4 per modified row, 1 per deleted row.
extern thread_local QStringList gDeltaInserts;
extern thread_local QStringList gDeltaEdits;
extern thread_local QStringList gDeltaDeletes;
extern thread_local int gDeltaInsertCount;
extern thread_local int gDeltaEditCount;
extern thread_local int gDeltaDeleteCount;
// Next k of "insertdata" + k, "editdata" + k, "deldata" + k in the request being built.
extern thread_local int gInsertDataNo;
extern thread_local int gEditDataNo;
extern thread_local int gDelDataNo;

// Starts a new request: running numbers 0, lists empty.
void ClearDeltaBuffers();
// Fills the lists and counts from the table's change log; the table and its
// change log stay as they are. Throws MemTableError when a changed row has no
// field named keyField.
void BuildDeltaSql(const MemTable& table, const QString& keyField);
// BuildDeltaSql, then block n's members appended to the request object.
void AddDetailJson(const MemTable& table, Json& request, int n, const QString& detailTable, const QString& keyField);
inline void AddDetailJson(const MemTable& table, RequestBody& request, int n, const QString& detailTable,
                          const QString& keyField) {
    AddDetailJson(table, request.json(), n, detailTable, keyField);
}

}  // namespace qv
