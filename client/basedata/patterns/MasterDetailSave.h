#pragma once
// The save of a master record with the changes of one detail table in one
// "AA_EditMulit/" request: the owner with his fixed charge items, the staff
// member with his rights. The editor builds the request as plain data on the
// main thread; its save job sends it with the detail table's change log as
// block 0. The change log is left as it is, so a refused save can be sent
// again with the same detail changes.
#include <QString>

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

}  // namespace qv
