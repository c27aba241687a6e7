/*
 * Loads the account settings and the bill rules and saves both tables in a single request.
 * BuildSysCfgSaveBody packs them into one body as two detail blocks, and PostSysCfgSave sends it
 * and returns the message.
 */
#include "client/shell/settings/SysCfgRequests.h"

#include "client/core/requests/DetailSave.h"
#include "common/MemTable.h"

namespace qv {

void LoadAccountSettings(MemTable& dest, HttpClient& http) {
    GetPackData(dest, http, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                QStringLiteral("remark asc,cfgkey asc"), 1, QStringLiteral("typeflag=0"));
}

void LoadBillRules(MemTable& dest, HttpClient& http) {
    GetPackData(dest, http, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"), QStringLiteral("billconfigid asc"),
                1, QString());
}

RequestBody BuildSysCfgSaveBody(const MemTable& settings, const MemTable& rules) {
    // The destructor runs on every way out, including an exception from AddDetailJson.
    struct Cleared {
        ~Cleared() { ClearDeltaBuffers(); }  // also when a block cannot be built
    } cleared;
    // Clears what an earlier save may have left, before the blocks are built.
    ClearDeltaBuffers();
    RequestBody body = RequestBody::Envelope();
    body.add("modalflag", "100")
        .add("billflag", "0")
        .add("updateflag", "0")
        .add("tbid", "0")
        .add("masterpk", "")
        .add("masterfldname", "")
        .add("masterfldcontent", "")
        .add("passflag", "0")
        .add("tbcnt", "2")
        .add("picfilecnt", "0")
        .add("billid", "");
    // The block numbers 0 and 1 go with the "tbcnt" of 2 above; a further table needs the next
    // number and a higher count.
    AddDetailJson(settings, body, 0, QStringLiteral("xt_accountset"), QStringLiteral("accountsetid"));
    AddDetailJson(rules, body, 1, QStringLiteral("xt_billconfig"), QStringLiteral("billconfigid"));
    return body;
}

QString PostSysCfgSave(HttpClient& http, const RequestBody& body) {
    return PostForMessage(http, MethodPath(method::kEditBill), body, QStringLiteral("保存失败！"));
}

}  // namespace qv
