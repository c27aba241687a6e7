// "AA_GetFile/": a stored file as Base64 — a backup of the account set (fileflag "0",
// administrators only, files of the backup folder), an attachment or one of its smaller
// pictures (fileflag "1", the attachment store), a print template (fileflag "2", the
// print-style store). Every answer carries "filecontent" ("" when there is no file).
#include <filesystem>

#include "common/protocol/Methods.h"
#include <fstream>
#include <sstream>

#include "common/Base64.h"
#include "server/methods/AttachmentMethods.h"
#include "server/methods/FileNames.h"
#include "server/methods/MethodContext.h"
#include "server/methods/WriteRules.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

// The bytes of a regular file of `dir` (no link, no folder); false when there is none.
bool ReadStoredFile(const fs::path& dir, const std::string& name, std::string* out) {
    const fs::path path = dir / name;
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::regular) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    *out = bytes.str();
    return true;
}

void Backup(MethodContext& ctx, const std::string& uid) {
    if (Status e = CheckMethodRule(MethodRuleOf("AA_GetFile/backup"), ctx.op); !e) return ctx.msg(e.message());
    const auto account = BackupAccountOf(uid);
    if (!account) return ctx.msg("备份文件名不正确：只能下载备份文件夹中的备份文件！");
    // A backup holds every password hash of its account set: only that set's administrators.
    if (*account != ctx.session->accountId) return ctx.msg("只能下载本账套的备份文件！");
    const size_t cut = uid.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? uid : uid.substr(cut + 1);
    std::string bytes;
    if (!ReadStoredFile(ctx.services.store.backupDir(), name, &bytes) || bytes.empty())
        return ctx.msg("备份文件不存在：" + name);
    ctx.reply["filecontent"] = Base64Encode(bytes);
}

void Template(MethodContext& ctx, const std::string& uid) {
    if (!IsPlainFileName(uid)) return ctx.msg("样式文件名不正确：只能是不带路径的文件名！");
    std::string bytes;
    if (!ReadStoredFile(ctx.services.store.printStyleDir(), uid, &bytes) || bytes.empty())
        return ctx.msg("样式文件不存在：" + uid);
    ctx.reply["filecontent"] = Base64Encode(bytes);
}

void GetFile(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["filecontent"] = "";
    const std::string flag = ctx.str("fileflag");
    const std::string uid = ctx.str("fileuid");
    if (flag == "0") return Backup(ctx, uid);
    if (flag == "2") return Template(ctx, uid);
    if (flag == "1") return ServeAttachment(ctx, uid);
    ctx.msg("文件类型不正确：" + flag);
}

}  // namespace

void RegisterFileMethods(MethodRegistry& r) { r.add({method::kGetFile, Access::Session, GetFile}); }

}  // namespace qv::server
