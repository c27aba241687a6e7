#pragma once
// The requests of the grid column editor: saving the operator's layout of a
// grid ("XT_ColCfg/"), copying it to other operators ("XT_ColCopy/") and
// throwing it away so the local defaults apply again (a delete of his rows).
#include <QList>
#include <QString>
#include <QStringList>

#include "client/core/requests/Requests.h"

namespace qv {

class HttpClient;
class MemTable;

// The fields a save sends after "staffid,gridname": the table's fields from
// the second on, without "recid", "stafflvcfgid", "staffid" and "gridname".
QStringList ColCfgFieldNames(const MemTable& rows);
// One value inside a row text: texts (any text type), dates and date-times
// quoted with inner quotes doubled; flags 1/0; numbers as their text; a null
// number "null"; a null text ''.
QString ColCfgValueText(const MemTable& rows, int row, int field);
// "XT_ColCfg/": envelope, "gridname", "rowcnt", "fldname", then
// "insertdata0" … one member per row in storage order.
RequestBody BuildColCfgRequest(const MemTable& rows, const QString& gridName, int staffId);
// "XT_ColCopy/": envelope, "gridname", "souid", "rowcnt", "insertdata0" … one picked id each.
RequestBody BuildColCopyRequest(const QString& gridName, int sourceStaffId, const QStringList& staffIds);
// " staffid=N and gridname='G'": the rows the restore deletes.
QString RestoreCondition(int staffId, const QString& gridName);

// The posts: "" when done, else the server's message or the default text
// ("保存失败！", "复制失败！", "删除失败！"). A closed table is not sent.
QString PostColumnConfig(HttpClient& http, const MemTable& rows, const QString& gridName);
QString PostColumnCopy(HttpClient& http, const QString& gridName, const QStringList& staffIds);
QString PostRestoreDefaults(HttpClient& http, const QString& gridName);

// A result counts as a failure when it is neither empty nor "no".
inline bool IsFailureResult(const QString& r) { return !r.isEmpty() && r != QLatin1String("no"); }

}  // namespace qv
