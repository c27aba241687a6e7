#pragma once
// "AA_Tree1/", the three writes of a category tree: insert of one node,
// update of one node's name and code, deletion of the whole tree. Each is sent
// from the main thread through the calling window's client and answers with
// the server's "msg" (empty = done) or the default text when no usable reply
// came; none throws.
#include <QString>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"

namespace qv {

// The values of an insert, as the node editor builds them.
struct TreeInsert {
    QString tbname;     // "aa_housetype" or "aa_chargeitemtype"
    QString fldcontent; // "'name','namecode'," + parent key
    QString condition;  // "tablecode='code'", "tablecode='qrv2020'" for no code
    QString keyid;      // the key field's name
    int parentid = -1;  // -1 for a top node
    QString tbcode;     // the typed code, quotes doubled, not enclosed; may be empty
};

// The values of an update of one node.
struct TreeUpdate {
    QString tbname;
    QString fldcontent; // the set list
    QString checkfld;   // "'code'" when the code changed, else "'qrv2020'"
    QString keyid;
    int tbid = 0;       // the node's key
    int parentid = -1;  // the node's parent, unchanged
};

// The bodies, members in the order the server expects them.
RequestBody TreeInsertBody(const TreeInsert& v);
RequestBody TreeUpdateBody(const TreeUpdate& v);
RequestBody TreeDeleteAllBody(const QString& tbname);

// "保存失败！" without a usable reply.
QString PostTreeInsert(HttpClient& http, const TreeInsert& v);
QString PostTreeUpdate(HttpClient& http, const TreeUpdate& v);
// "删除失败！" without a usable reply.
QString PostTreeDeleteAll(HttpClient& http, const QString& tbname);

}  // namespace qv
