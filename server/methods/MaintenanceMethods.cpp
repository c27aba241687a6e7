// "XT_Refresh/": the maintenance tools of the main window (views, key counters, mnemonic
// codes); "XT_BakMyData/": a consistent copy of the account set into the backup folder.
#include <mutex>

#include "common/protocol/Methods.h"

#include "server/storage/Backup.h"
#include "server/methods/FileNames.h"
#include "server/storage/Migrations.h"
#include "server/methods/MethodContext.h"
#include "common/text/Pinyin.h"
#include "server/sql/SqlValue.h"
#include "common/TextForms.h"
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

// "namecode" of every row with a name: the pinyin initials, as the client makes them when a
// name is typed (imported rows come without).
Status RefreshNameCodes(Connection& c, std::string* summary) {
    int64_t changed = 0;
    for (const auto& t : Catalog::Account().all()) {
        if (t.view || t.internal || !t.hasColumn("name") || !t.hasColumn("namecode")) continue;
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
    if (std::string e = CheckMethodRule(MethodRuleOf(method::kRefresh), ctx.op); !e.empty()) return ctx.msg(e);
    const auto kind = ctx.integer("refreshflag");
    Status (*work)(Connection&, std::string*) = nullptr;
    if (kind == 0) work = RefreshViews;
    else if (kind == 1) work = RefreshKeys;
    else if (kind == 2) work = RefreshNameCodes;
    else return ctx.msg("刷新类型不正确：" + ctx.str("refreshflag"));
    Transaction tx(*ctx.db);
    if (!tx.begun()) return ctx.msg(tx.beginStatus().message());
    std::string summary;
    if (Status s = work(*ctx.db, &summary); !s) return ctx.msg("刷新失败！" + s.message());
    if (Status s = tx.commit(); !s) return ctx.msg("刷新失败！" + s.message());
    ctx.msg("刷新成功！" + summary);
}

void BackUp(MethodContext& ctx) {
    ctx.reply["msg"] = "";
    ctx.reply["backfile"] = "";
    if (std::string e = CheckMethodRule(MethodRuleOf(method::kBakMyData), ctx.op); !e.empty()) return ctx.msg(e);
    // One backup at a time: names are taken by the second and must stay unique.
    static std::mutex running;
    std::lock_guard<std::mutex> lock(running);
    const std::filesystem::path dir = ctx.services.store.backupDir();
    std::string name;
    for (int n = 1;; ++n) {
        name = BackupFileName(ctx.session->accountId, DateTime::now(), n);
        if (!std::filesystem::exists(dir / name)) break;
        if (n > 1000) return ctx.msg("备份失败：无法确定备份文件名！");
    }
    if (Status s = BackupDatabase(*ctx.db, dir / name); !s) return ctx.msg(s.message());
    ctx.reply["backfile"] = std::string(kBackupFolder) + "/" + name;
}

}  // namespace

void RegisterMaintenanceMethods(MethodRegistry& r) {
    r.add({method::kRefresh, Access::Session, Refresh});
    r.add({method::kBakMyData, Access::Session, BackUp});
}

}  // namespace qv::server
