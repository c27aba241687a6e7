// "XT_Refresh/": the maintenance tools of the main window (views, key counters, mnemonic
// codes); "XT_BakMyData/": a consistent copy of the account set into the backup folder.
#include <algorithm>
#include <mutex>
#include <tuple>
#include <vector>

#include "common/protocol/Methods.h"

#include "server/storage/Backup.h"
#include "server/methods/FileNames.h"
#include "server/storage/Migrations.h"
#include "server/methods/MethodContext.h"
#include "common/text/Pinyin.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"
#include "server/methods/MasterDetailRules.h"
#include "server/methods/TreeRules.h"
#include "server/methods/WriteRules.h"

namespace qv::server {

namespace {

// Views dropped and created again from the schema (a damaged or outdated view is replaced).
Status RefreshViews(Connection& c, std::string* summary) {
    int count = 0;
    if (Status s = RecreateViews(c, Catalog::Account(), &count); !s) return s;
    *summary = "已重新创建" + std::to_string(count) + "个视图。";
    return Status::Ok();
}

// Every key counter at least the largest key in use, so a new row never takes a key that a
// restored or imported row already has.
Status RefreshKeys(Connection& c, std::string* summary) {
    int tables = 0, fixed = 0;
    for (const auto& t : Catalog::Account().all()) {
        if (t.view || !t.columns.front().key || t.columns.front().sqlType != "INTEGER") continue;
        ++tables;
        Stmt max(c, "SELECT max(" + sql::SqlIdent(t.key()) + ") FROM " + t.name);
        if (!max.ok()) return Status::Error(max.error());
        if (!max.step()) return Status::Error(max.error());
        if (max.isNull(0)) continue;
        const int64_t largest = max.int64(0);
        Stmt seq(c, "SELECT seq FROM sqlite_sequence WHERE name = ?");
        seq.bind(1, t.name);
        const std::optional<int64_t> current = seq.scalarInt();
        if (current && *current >= largest) continue;
        Stmt fix(c, current ? "UPDATE sqlite_sequence SET seq = ? WHERE name = ?"
                            : "INSERT INTO sqlite_sequence(seq, name) VALUES(?, ?)");
        fix.bind(1, largest).bind(2, t.name);
        if (Status s = fix.run(); !s) return s;
        ++fixed;
    }
    *summary = "已核对" + std::to_string(tables) + "个表的主键值，修正" + std::to_string(fixed) + "个。";
    return Status::Ok();
}

// The update right of the window that edits a table's rows: the generic write's, the category
// tree's, the owner or staff editor's; "" when no window of an operator edits it.
std::string UpdateRightOf(const std::string& table) {
    if (const WriteRule* w = FindWriteRule(table); w && w->update.kind == Permission::Kind::Right) return w->update.code;
    if (const TreeTable* t = FindTreeTable(table)) return t->updateRight;
    for (int64_t billid : {2, 3})
        if (const MasterDetailPair* p = FindMasterDetailPair(billid);
            p && p->master == table && p->update.kind == Permission::Kind::Right)
            return p->update.code;
    return {};
}

// The tables with a mnemonic code that the operator may edit.
std::vector<const TableDef*> NameCodeTables(const OperatorInfo& op) {
    std::vector<const TableDef*> out;
    for (const auto& t : Catalog::Account().all()) {
        if (t.view || t.internal || !t.hasColumn("name") || !t.hasColumn("namecode")) continue;
        const std::string right = UpdateRightOf(t.name);
        if (op.admin || (!right.empty() && op.hasRight(right))) out.push_back(&t);
    }
    return out;
}

// "namecode" of every row with a name in `tables`: the pinyin initials of its current name
// wherever the code says something else. The editors fill a code only while it is empty, so a
// renamed row keeps the old name's code until this runs; a row without a name keeps its code.
Status RefreshNameCodes(Connection& c, const std::vector<const TableDef*>& tables, std::string* summary) {
    int64_t changed = 0;
    for (const TableDef* table : tables) {
        const TableDef& t = *table;
        std::vector<std::pair<int64_t, std::string>> updates;
        {
            Stmt rows(c, "SELECT " + sql::SqlIdent(t.key()) + ", name, ifnull(namecode, '') FROM " + t.name +
                             " WHERE ifnull(name, '') <> ''");
            if (!rows.ok()) return Status::Error(rows.error());
            while (rows.step()) {
                std::string code = MakeNameCode(rows.text(1));
                if (code != rows.text(2)) updates.emplace_back(rows.int64(0), std::move(code));
            }
            if (!rows.error().empty()) return Status::Error(rows.error());
        }
        Stmt set(c, "UPDATE " + t.name + " SET namecode = ? WHERE " + sql::SqlIdent(t.key()) + " = ?");
        if (!set.ok()) return Status::Error(set.error());
        for (const auto& [id, code] : updates) {
            set.reset();
            set.bind(1, code).bind(2, id);
            if (Status s = set.run(); !s) return s;
        }
        changed += static_cast<int64_t>(updates.size());
    }
    *summary = "已更新" + std::to_string(changed) + "条记录的首拼码。";
    return Status::Ok();
}

void Refresh(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    if (Status e = CheckMethodRule(MethodRuleOf(method::kRefresh), ctx.op); !e) return ctx.msg(e.message());
    const auto kind = ctx.integer("refreshflag");
    if (kind != 0 && kind != 1 && kind != 2) return ctx.msg("刷新类型不正确：" + ctx.str("refreshflag"));
    // The codes are the rows' data: refreshed only where the operator may edit the rows.
    const std::vector<const TableDef*> codeTables = NameCodeTables(ctx.op);
    if (kind == 2 && codeTables.empty()) return ctx.msg(RefusalText("修改"));
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    std::string summary;
    Status done = kind == 0   ? RefreshViews(*ctx.db, &summary)
                  : kind == 1 ? RefreshKeys(*ctx.db, &summary)
                              : RefreshNameCodes(*ctx.db, codeTables, &summary);
    if (!done) return ctx.msg("刷新失败！" + done.message());
    if (Status s = tx.commit(); !s) return ctx.msg("刷新失败！" + s.message());
    ctx.msg("刷新成功！" + summary);
}

// A backup's file name taken apart: the time in it and its copy number within that second.
struct BackupName {
    std::string stamp;
    int64_t copy = 1;
    std::string name;
    bool operator<(const BackupName& o) const { return std::tie(stamp, copy, name) < std::tie(o.stamp, o.copy, o.name); }
};

// "1_20210626140309_2.bak": the account set's digits, "_", 14 digits of time, "_" and a copy
// number beyond the first (BackupAccountOf has checked the form).
BackupName ParseBackupName(const std::string& name) {
    BackupName b;
    b.name = name;
    const size_t first = name.find('_');
    const std::string rest = name.substr(first + 1, name.size() - first - 1 - 4);
    b.stamp = rest.substr(0, 14);
    if (rest.size() > 15) b.copy = ParseInt(rest.substr(15)).value_or(1);
    return b;
}

// The backups of an account set, oldest first.
std::vector<BackupName> BackupsOf(const std::filesystem::path& dir, int64_t accountId) {
    std::vector<BackupName> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (BackupAccountOf(name) == accountId && it->is_regular_file(ec)) found.push_back(ParseBackupName(name));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Past the number of backups to keep, the oldest of the account set go; the one just made
// stays whatever its time says (a clock set back).
void RemoveOldBackups(const std::filesystem::path& dir, int64_t accountId, const std::string& made, int64_t keep) {
    std::vector<BackupName> found = BackupsOf(dir, accountId);
    std::erase_if(found, [&](const BackupName& b) { return b.name == made; });
    const int64_t excess = static_cast<int64_t>(found.size()) + 1 - keep;
    for (int64_t i = 0; i < excess && i < static_cast<int64_t>(found.size()); ++i) {
        std::error_code ec;
        std::filesystem::remove(dir / found[static_cast<size_t>(i)].name, ec);
    }
}

void BackUp(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["backfile"] = "";
    if (Status e = CheckMethodRule(MethodRuleOf(method::kBakMyData), ctx.op); !e) return ctx.msg(e.message());
    // One backup at a time, and a request while one runs is refused rather than queued: backups
    // in a row only fill the disk. Names are taken by the second and must stay unique.
    static std::mutex running;
    std::unique_lock<std::mutex> lock(running, std::try_to_lock);
    if (!lock.owns_lock()) return ctx.msg("正在备份数据，请等这次备份完成后再试！");
    const std::filesystem::path dir = ctx.services.store.backupDir();
    // A copy number past those of the same second, also of copies removed since: names sort
    // in the order the backups were made.
    const DateTime now = DateTime::now();
    const std::string stamp = ParseBackupName(BackupFileName(ctx.session->accountId, now)).stamp;
    int first = 1;
    for (const BackupName& b : BackupsOf(dir, ctx.session->accountId))
        if (b.stamp == stamp && b.copy >= first) first = static_cast<int>(b.copy) + 1;
    std::string name;
    for (int n = first;; ++n) {
        name = BackupFileName(ctx.session->accountId, now, n);
        if (!std::filesystem::exists(dir / name)) break;
        if (n > first + 1000) return ctx.msg("备份失败：无法确定备份文件名！");
    }
    if (Status s = BackupDatabase(*ctx.db, dir / name); !s) return ctx.msg(s.message());
    RemoveOldBackups(dir, ctx.session->accountId, name,
                     std::clamp<int64_t>(ctx.services.store.settings().number("backup_keep_files"), 1, 100000));
    ctx.reply["backfile"] = std::string(kBackupFolder) + "/" + name;
}

}  // namespace

void RegisterMaintenanceMethods(MethodRegistry& r) {
    r.add({method::kRefresh, Access::Session, Refresh});
    r.add({method::kBakMyData, Access::Session, BackUp});
}

}  // namespace qv::server
