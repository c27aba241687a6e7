/*
 * Turns an editor's changes to a master record into one request, sends it with the detail table's
 * changes and reads the record back. The editor collects its fields in InsertLists or Assignments;
 * MasterDetailInsert or MasterDetailUpdate adds the stamp and makes a plain MasterDetailRequest of
 * them. SaveAndReread then sends that through SendMasterDetailSave, which builds the body with
 * MasterDetailBody. The fragment buffers are shared by the requests, so they are cleared before a
 * body is built and after it is sent.
 */
#include "client/basedata/patterns/MasterDetailSave.h"

#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/requests/DetailSave.h"
#include "common/MemTable.h"

namespace qv {

RequestBody MasterDetailBody(const MasterDetailRequest& r, const MemTable& detail) {
    ClearDeltaBuffers();
    RequestBody b = RequestBody::Envelope();
    b.add("updateflag", r.updateflag)
        .add("tbcnt", "1")
        .add("tbname", r.tbname)
        .add("fldname", r.fldname)
        .add("fldcontent", r.fldcontent)
        .add("condition", r.condition)
        .add("repeat", r.repeat)
        .add("tbid", r.tbid)
        .add("checkid", r.checkid)
        .add("checkfld", r.checkfld)
        .add("m_tbid", r.mTbid)
        .add("billflag", r.billflag)
        .add("billid", r.billid)
        .add("referbillid", "0");
    // Comes after the master's fields because the detail block follows them in the body.
    AddDetailJson(detail, b, 0, r.detailTable, r.detailKey);
    return b;
}

MasterDetailResult SendMasterDetailSave(const MasterDetailRequest& r, const MemTable& detail, HttpClient& http) {
    // Starts out as the failure text, so no reply, a reply without "msg" and an exception all
    // report a failed save without further code.
    MasterDetailResult out;
    try {
        const RequestBody body = MasterDetailBody(r, detail);
        const std::optional<Json> reply = PostRequest(http, MethodPath(method::kEditMulit), body);
        if (reply) {
            if (const std::optional<QString> msg = ResultText(*reply, "msg")) {
                out.msg = *msg;
                // An update has no new key to report, so tbid stays 0 and SaveAndReread keeps the
                // key it has.
                if (r.inserting())
                    if (const std::optional<int> id = ResultInt(*reply, "tbid")) out.tbid = *id;
            }
        }
    } catch (...) {
        // A table that cannot be turned into fragments sends nothing: the default text stands.
    }
    ClearDeltaBuffers();
    return out;
}

// An empty text leaves out both the column and the value, which keeps the two lists in step.
void InsertLists::text(const char* column, const QString& value) {
    if (!value.isEmpty()) add(column, Quoted(value));
}

void InsertLists::id(const char* column, int value) {
    if (value != 0) add(column, QString::number(value));
}

void InsertLists::date(const char* column, const QString& value) {
    if (value != noDate_) add(column, Quoted(value));
}

void InsertLists::add(const char* column, const QString& value) {
    columns_ << QString::fromLatin1(column);
    values_ << value;
}

// Makes the column list one longer than the value list, so it may be called only once and as the
// last entry; an add after it would pair values with the wrong columns.
void InsertLists::columnOnly(const char* column) { columns_ << QString::fromLatin1(column); }

void Assignments::text(const char* column, const QString& now, const QString& was) {
    if (now != was) parts_ << QString::fromLatin1(column) + u'=' + Quoted(now);
}

// A change from 7 to 0 gives "column=NULL", from 7 to 9 "column=9", and 7 to 7 adds nothing.
void Assignments::id(const char* column, int now, int was) {
    if (now != was)
        parts_ << QString::fromLatin1(column) + u'=' + (now == 0 ? QStringLiteral("NULL") : QString::number(now));
}

void Assignments::date(const char* column, const QString& now, const QString& was) {
    if (now == was) return;
    parts_ << QString::fromLatin1(column) + (now == noDate_ ? QStringLiteral("=null") : u'=' + Quoted(now));
}

void Assignments::number(const char* column, const QString& now, const QString& was) {
    if (now != was) parts_ << QString::fromLatin1(column) + u'=' + now;
}

void Assignments::flag(const char* column, bool now, bool was) {
    if (now != was) parts_ << QString::fromLatin1(column) + (now ? QStringLiteral("=1") : QStringLiteral("=0"));
}

namespace {

// Fills what insert and update have in common. The billflag stays 0 here, and only an insert
// without a code raises it.
MasterDetailRequest RequestBase(const MasterDetailTarget& t, int editId) {
    MasterDetailRequest r;
    r.tbname = QString::fromLatin1(t.table);
    r.repeat = t.codeCaption;
    r.tbid = QString::fromLatin1(t.key);
    r.mTbid = editId;
    r.billid = t.billid;
    r.detailTable = QString::fromLatin1(t.detailTable);
    r.detailKey = QString::fromLatin1(t.detailKey);
    return r;
}

QString CodeTest(const QString& code) { return QStringLiteral("tablecode=") + Quoted(code); }

}  // namespace

// The lists come by value, so the stamp and code added here do not show up in the caller's copy.
// With a name and an empty code the columns are "name,startdate,updatetime,updateopid,tablecode"
// against four values, and billflag 1 asks the server for the number.
MasterDetailRequest MasterDetailInsert(const MasterDetailTarget& t, InsertLists l, const QString& code, int editId,
                                       const SaveStamp& stamp) {
    l.add("startdate", Quoted(stamp.today));
    l.add("updatetime", Quoted(stamp.now));
    l.add("updateopid", QString::number(stamp.operatorId));
    // The column always: an empty code is the server's to fill, as the missing last value.
    if (code.isEmpty())
        l.columnOnly("tablecode");
    else
        l.add("tablecode", Quoted(code));

    MasterDetailRequest r = RequestBase(t, editId);
    r.updateflag = QStringLiteral("1");
    r.fldname = l.columns();
    r.fldcontent = l.values();
    r.condition = CodeTest(code);
    r.checkid = r.condition;
    r.billflag = code.isEmpty() ? 1 : 0;
    return r;
}

// For key "houseid" and record 12 the condition is "houseid=12". A changed code is tested with
// "tablecode=...", an unchanged one with "houseid<0", which no positive key meets, so the record
// does not collide with its own code.
MasterDetailRequest MasterDetailUpdate(const MasterDetailTarget& t, Assignments a, const QString& code,
                                       const QString& wasCode, int editId, const SaveStamp& stamp) {
    a.raw(QStringLiteral("updatetime=") + Quoted(stamp.now));
    a.raw(QStringLiteral("updateopid=") + QString::number(stamp.operatorId));

    const QString key = QString::fromLatin1(t.key);
    MasterDetailRequest r = RequestBase(t, editId);
    r.updateflag = QStringLiteral("2");
    r.fldcontent = a.joined();
    r.condition = key + u'=' + QString::number(editId);
    r.checkid = r.condition;
    r.checkfld = code != wasCode ? CodeTest(code) : key + QStringLiteral("<0");
    return r;
}

QString SaveAndReread(const MasterDetailRequest& request, const MemTable& detail, MemTable& edit1, HttpClient& http,
                      const QString& view, const QString& key, int& editId) {
    const MasterDetailResult result = SendMasterDetailSave(request, detail, http);
    // A refused insert brings no key, so editId stays as it was and a new record remains in add
    // mode.
    if (request.inserting() && result.tbid > 0) editId = result.tbid;
    // This also runs after a refused update, so edit1 is then read from the server again as well.
    // The returned message is still that of the save.
    if (editId > 0)
        GetPackData(edit1, http, 0, view, QStringLiteral("*"), key + QStringLiteral(" asc"), 1,
                    key + u'=' + QString::number(editId));
    return result.msg;
}

}  // namespace qv
