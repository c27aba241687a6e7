#include "server/methods/SaveKeys.h"

#include "common/DateTime.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {
std::string Oldest() { return FormatDateTime(DateTime::now().addDays(-kSaveKeyDays)); }
}  // namespace

Status CheckSaveKey(const std::string& key) {
    bool printable = !key.empty() && key.size() <= 100;
    for (unsigned char ch : key)
        if (ch < 0x21 || ch > 0x7e) printable = false;
    return printable ? Status::Ok()
                     : Status::Error("保存请求的标识（" + std::string(kIdempotencyHeader) + "）不正确，请重新保存！");
}

Status FindSaveKey(Connection& c, const std::string& key, std::optional<StoredSave>* out) {
    out->reset();
    Stmt s(c, "SELECT opid, saleid FROM qv_savekey WHERE savekey = ? AND createtime >= ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, key).bind(2, Oldest());
    if (s.step()) *out = StoredSave{s.int64(0), s.int64(1)};
    return s.status();
}

Status StoreSaveKey(Connection& c, const std::string& key, const StoredSave& save) {
    {
        Stmt s(c, "DELETE FROM qv_savekey WHERE createtime < ?");
        if (!s.ok()) return Status::Error(s.error());
        s.bind(1, Oldest());
        if (Status st = s.run(); !st) return st;
    }
    // A key older than a week is gone by now, so the key is new here.
    Stmt s(c, "INSERT INTO qv_savekey(savekey, opid, saleid, createtime) VALUES(?, ?, ?, ?)");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, key).bind(2, save.opid).bind(3, save.saleid).bind(4, FormatDateTime(DateTime::now()));
    return s.run();
}

}  // namespace qv::server
