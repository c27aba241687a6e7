#include "client/basedata/patterns/MasterDetailSave.h"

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
    AddDetailJson(detail, b, 0, r.detailTable, r.detailKey);
    return b;
}

MasterDetailResult SendMasterDetailSave(const MasterDetailRequest& r, const MemTable& detail, HttpClient& http) {
    MasterDetailResult out;
    try {
        const RequestBody body = MasterDetailBody(r, detail);
        const std::optional<Json> reply = PostRequest(http, MethodPath(method::kEditMulit), body);
        if (reply) {
            if (const std::optional<QString> msg = ResultText(*reply, "msg")) {
                out.msg = *msg;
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

}  // namespace qv
