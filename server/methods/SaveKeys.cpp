/*
 * Checks, looks up and stores the keys that let a repeated save be recognised. FindSaveKey only
 * reports what is stored; comparing the operator and the body digest is left to the caller. Lookup
 * and cleanup share the cutoff from Oldest, so a key stops answering at the same age at which it
 * may be deleted.
 */
#include "server/methods/SaveKeys.h"

#include "common/DateTime.h"
#include "common/TextForms.h"
#include "server/storage/PasswordHash.h"

namespace qv::server {

namespace {
// Formatted like the stored createtime, because the queries compare the two directly.
std::string Oldest() { return FormatDateTime(DateTime::now().addDays(-kSaveKeyDays)); }
}  // namespace

// The length is compared first, so kForm[i] stays in range. Lower-case hexadecimal is refused:
// "{6f96..." fails at its second digit.
Status CheckSaveKey(const std::string& key) {
    static constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    bool ok = key.size() == kForm.size();
    for (size_t i = 0; ok && i < key.size(); ++i) {
        const char ch = key[i];
        ok = kForm[i] == 'X' ? (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') : ch == kForm[i];
    }
    return ok ? Status::Ok()
              : Status::Error("保存请求的标识（" + std::string(kIdempotencyHeader) + "）不正确，请重新保存！");
}

// The same BLAKE2b digest the session tokens are kept as.
std::string BodyDigest(const std::string& bodyText) { return TokenHash(bodyText); }

Status FindSaveKey(Connection& c, const std::string& key, std::optional<StoredSave>* out) {
    out->reset();
    Stmt s(c, "SELECT opid, saleid, ifnull(bodyhash, '') FROM qv_savekey WHERE savekey = ? AND createtime >= ?");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, key).bind(2, Oldest());
    // Without a row, out stays empty and the status tells whether that means no such key or a
    // database error.
    if (s.step()) *out = StoredSave{s.int64(0), s.int64(1), s.text(2)};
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
    Stmt s(c, "INSERT INTO qv_savekey(savekey, opid, saleid, createtime, bodyhash) VALUES(?, ?, ?, ?, ?)");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, key).bind(2, save.opid).bind(3, save.saleid).bind(4, FormatDateTime(DateTime::now())).bind(5, save.bodyDigest);
    return s.run();
}

}  // namespace qv::server
