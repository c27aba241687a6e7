#pragma once
// The save of a master record with the changes of one detail table in one
// "AA_EditMulit/" request: the owner with his fixed charge items, the staff
// member with his rights. The editor builds the request as plain data on the
// main thread; its save job sends it with the detail table's change log as
// block 0. The change log is left as it is, so a refused save can be sent
// again with the same detail changes.
#include <QString>
#include <QStringList>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/requests/Requests.h"

namespace qv {

class HttpClient;
class MemTable;

struct MasterDetailRequest {
    QString updateflag;  // "1" insert, "2" update, "0" no master change
    QString tbname;      // master table
    QString fldname;     // insert: column list; update: ""
    QString fldcontent;  // insert: value list; update: SET list
    QString condition;   // insert: the duplicate test; update: the row to update
    QString repeat;      // caption of the tested code, for the server's refusal
    QString tbid;        // key column of the master
    QString checkid;     // the same text as condition
    QString checkfld;    // update: the duplicate test
    int mTbid = 0;       // the key of the record opened for editing, 0 in add mode
    int billflag = 0;    // 1: the server numbers the code
    int billid = 0;      // which master-detail pair: 2 owners, 3 staff
    QString detailTable, detailKey;

    bool inserting() const { return updateflag == QStringLiteral("1"); }
};

// The body in the members' order: the envelope, "updateflag", "tbcnt" "1",
// "tbname", "fldname", "fldcontent", "condition", "repeat", "tbid",
// "checkid", "checkfld", "m_tbid", "billflag", "billid", "referbillid" "0",
// then block 0 of `detail` (AddDetailJson). Starts a new request
// (ClearDeltaBuffers) on the calling thread and leaves the buffers filled.
RequestBody MasterDetailBody(const MasterDetailRequest& r, const MemTable& detail);

struct MasterDetailResult {
    QString msg = QStringLiteral("保存失败！");  // "" saved, else the text to show unchanged
    int tbid = 0;                               // after an insert: the new master key, 0 when none came
};

// Builds, posts and reads the reply: "msg", and after an insert "tbid". A
// failure keeps what was read so far ("保存失败！" before any "msg"). The
// fragment buffers are cleared afterwards in every case.
MasterDetailResult SendMasterDetailSave(const MasterDetailRequest& r, const MemTable& detail, HttpClient& http);

// The column and value lists of an insert, each entry taken only when present;
// texts and dates quoted (a date equal to noDate is an empty control).
class InsertLists {
public:
    explicit InsertLists(QString noDate) : noDate_(std::move(noDate)) {}
    void text(const char* column, const QString& value);
    void id(const char* column, int value);
    void date(const char* column, const QString& value);
    void add(const char* column, const QString& value);
    void flag(const char* column, bool on) { add(column, on ? QStringLiteral("1") : QStringLiteral("0")); }
    void columnOnly(const char* column);
    QString columns() const { return columns_.join(u','); }
    QString values() const { return values_.join(u','); }

private:
    QString noDate_;
    QStringList columns_, values_;
};

// The SET list of an update from the fields that differ.
class Assignments {
public:
    explicit Assignments(QString noDate) : noDate_(std::move(noDate)) {}
    void text(const char* column, const QString& now, const QString& was);
    // A cleared id (0) goes as NULL.
    void id(const char* column, int now, int was);
    // The field's text against the control's date: a NULL field ("") always
    // differs from an empty control (noDate), so it is sent as null again.
    void date(const char* column, const QString& now, const QString& was);
    // Unquoted.
    void number(const char* column, const QString& now, const QString& was);
    void flag(const char* column, bool now, bool was);
    void raw(const QString& part) { parts_ << part; }
    bool empty() const { return parts_.isEmpty(); }
    QString joined() const { return parts_.join(u','); }

private:
    QString noDate_;
    QStringList parts_;
};

// What tells the master-detail pairs apart in their requests.
struct MasterDetailTarget {
    const char* table;        // master table: "aa_house"
    const char* key;          // its key: "houseid"
    QString codeCaption;      // the code the duplicate message names: "门牌号"
    int billid = 0;           // 2 owners, 3 staff
    const char* detailTable;  // "aa_housechargeitem"
    const char* detailKey;    // "housechargeitemid"
};

// The insert of the fields in `l`, then the stamp and the code last (only
// its column when empty: the server numbers it), tested for duplicates on
// the code. "m_tbid" is editId.
MasterDetailRequest MasterDetailInsert(const MasterDetailTarget& t, InsertLists l, const QString& code, int editId,
                                       const SaveStamp& stamp);
// The update of the record editId with the changes in `a` and the stamp
// (never empty: the stamp always goes); the duplicate test on the code only
// when it changed.
MasterDetailRequest MasterDetailUpdate(const MasterDetailTarget& t, Assignments a, const QString& code,
                                       const QString& wasCode, int editId, const SaveStamp& stamp);

// Job thread: SendMasterDetailSave, then after an insert the new key becomes
// editId; whenever editId is then above 0, `edit1` is read again from `view`
// by `key` ("*", key ascending), so it holds the record as the server has it
// now. Returns the result's message.
QString SaveAndReread(const MasterDetailRequest& request, const MemTable& detail, MemTable& edit1, HttpClient& http,
                      const QString& view, const QString& key, int& editId);

}  // namespace qv
