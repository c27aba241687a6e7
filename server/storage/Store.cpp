/*
 * Brings the data folder to a usable state and hands out connection pools for it. Open runs in a
 * fixed order: folders, server key, system database with its settings, a first account set if none
 * is listed, then a pass over each listed account file. Afterwards account maps a request's
 * account number to a pool, reading xt_sysinfo through a cache tied to the data version of the
 * system database. The pools live in accounts_, guarded by mutex_, and callers get bare pointers
 * that the Store keeps owning.
 */
#include "server/storage/Store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "server/storage/AccountSetup.h"
#include "server/storage/Catalog.h"
#include "server/storage/Migrations.h"
#include "server/storage/PasswordHash.h"
#include "common/TextForms.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

Status EnsureFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories reports no error for a folder that already exists, so a restart passes
    // here too.
    if (ec || !fs::is_directory(dir)) return Status::Error("无法创建数据文件夹：" + dir.string());
    // The files hold password hashes and business data: only the server's user may look inside.
    ::chmod(dir.c_str(), 0700);
    return Status::Ok();
}

// Writes the text to a new file only the owner can read; never overwrites an existing file.
Status WriteOwnerOnlyFile(const fs::path& path, const std::string& text) {
    // O_EXCL makes the call fail if the name is taken, and the mode is given at creation, so there
    // is no moment at which others could open the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Status::Error("无法创建文件：" + path.string());
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        // write may take only part of the text; the loop goes on from where it stopped. On failure
        // the partial file is removed.
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return Status::Error("无法写入文件：" + path.string());
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // fsync comes before close so that success means the text was flushed to the disk, not just
    // handed to the system's cache.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(path.c_str());
        return Status::Error("无法写入文件：" + path.string());
    }
    return Status::Ok();
}

// Counts up from 2 until a name is free: with act_3.db and act_3_2.db present, the result is
// act_3_3.db.
fs::path FreeName(const fs::path& dir, const std::string& stem, const std::string& ext) {
    fs::path p = dir / (stem + ext);
    for (int n = 2; fs::exists(p); ++n) p = dir / (stem + "_" + std::to_string(n) + ext);
    return p;
}

}  // namespace

Status Store::Open(const StoreOptions& options, std::unique_ptr<Store>* out) {
    if (!InitPasswordHashing()) return Status::Error("无法初始化libsodium");
    // The constructor is private, so make_unique can't be used. Until the last step the store
    // belongs to this local, so an early return destroys it and leaves *out untouched.
    std::unique_ptr<Store> store(new Store());
    store->dataDir_ = fs::absolute(options.dataDir).lexically_normal();
    if (Status s = EnsureFolder(store->dataDir_); !s) return s;
    for (const fs::path& dir : {store->dataDir_ / "accounts", store->backupDir(), store->printStyleDir()})
        if (Status s = EnsureFolder(dir); !s) return s;

    const fs::path sysPath = store->dataDir_ / "system.db";
    std::string key;
    // The key is needed before the settings load, which hashes secrets under it.
    if (Status s = LoadOrCreateServerKey(store->dataDir_ / "server.key", &key); !s) return s;
    {
        Connection sys;
        if (Status s = Connection::Open(sysPath, true, &sys); !s) return s;
        ::chmod(sysPath.c_str(), 0600);
        // The schema comes first: load writes to xt_serverconfig and xt_company.
        if (Status s = CreateOrMigrate(sys, Catalog::System(), kSystemDbVersion, SystemMigrations()); !s) return s;
        if (Status s = store->settings_.load(sys, options.config, std::move(key)); !s) return s;
    }
    store->system_ = std::make_unique<ConnectionPool>(sysPath);
    // Settings keeps this bare pointer, so system_ must not be replaced while settings_ is in use.
    store->settings_.storeConversionsIn(store->system_.get());
    for (const auto& n : store->settings_.notices()) store->notices_.push_back(n);
    int64_t accountSets = 0;
    {
        PooledConnection sys;
        if (Status s = store->system_->acquire(&sys); !s) return s;
        Stmt count(*sys, "SELECT count(*) FROM xt_sysinfo");
        accountSets = count.scalarInt().value_or(0);
    }
    // Rows are counted whatever their useflag, so a folder whose account sets are all disabled
    // gets no new one.
    if (accountSets == 0)
        if (Status s = store->createDemoAccountSet(options); !s) return s;
    // Every account set is opened (and upgraded) now, so a broken file stops the start.
    std::vector<std::pair<int64_t, std::string>> sets;
    {
        PooledConnection sys;
        if (Status s = store->system_->acquire(&sys); !s) return s;
        Stmt list(*sys, "SELECT sysinfoid, dbfile FROM xt_sysinfo ORDER BY sysinfoid");
        while (list.step()) sets.emplace_back(list.int64(0), list.text(1));
    }
    for (const auto& [id, file] : sets) {
        ConnectionPool* pool = nullptr;
        if (Status s = store->openAccountFile(id, file, &pool); !s) return s;
    }
    *out = std::move(store);
    return Status::Ok();
}

Status Store::openAccountFile(int64_t id, const std::string& dbfile, ConnectionPool** out) {
    fs::path rel(dbfile);
    // dbfile must stay inside the data folder. The test for ".." is on the text, so it also
    // refuses a harmless name such as "a..b.db".
    if (dbfile.empty() || rel.is_absolute() || dbfile.find("..") != std::string::npos)
        return Status::Error("账套" + std::to_string(id) + "的数据文件名无效");
    const fs::path path = dataDir_ / rel;
    {
        Connection c;
        if (Status s = Connection::Open(path, false, &c); !s) return s;
        // Migrations run before the defaults, which are written into the current tables.
        if (Status s = CreateOrMigrate(c, Catalog::Account(), kAccountDbVersion, AccountMigrations()); !s) return s;
        // Settings and rules that a newer server knows and an older file lacks.
        Transaction tx(c);
        if (!tx.begun()) return tx.beginStatus();
        if (Status s = EnsureAccountDefaults(c); !s) return Status::Error("账套" + std::to_string(id) + "的默认设置无法补充：" + s.message());
        if (Status s = tx.commit(); !s) return s;
        // Only the planner's guesses depend on it: a file that cannot take them still opens.
        (void)RefreshStatistics(c);
    }
    // Taken only after the slow opening. Two threads may both get here for one account; the second
    // finds the slot filled and uses that pool, so pointers already handed out stay valid.
    std::lock_guard<std::mutex> lock(mutex_);
    auto& slot = accounts_[id];
    if (!slot) slot = std::make_unique<ConnectionPool>(path);
    *out = slot.get();
    return Status::Ok();
}

namespace {
// The row of xt_sysinfo that says where an account set lives and whether it is in use.
struct AccountEntry {
    bool found = false;
    bool inUse = false;
    std::string dbfile;
};
}  // namespace

Status Store::account(int64_t accountId, ConnectionPool** out) {
    static const char* kMissing = "账套不存在或已停用，请重新选择！";
    // Asked on every request: the row is kept until the system file changes.
    const std::string key = "account:" + std::to_string(accountId);
    // Read before the row is queried: if the system file changes in between, the entry is filed
    // under the old version and the next lookup misses it. Read afterwards, it could keep an old
    // row under the new version.
    const uint64_t version = system_->dataVersion();
    std::shared_ptr<const AccountEntry> entry = system_->derived().find<AccountEntry>(key, version);
    if (!entry) {
        auto e = std::make_shared<AccountEntry>();
        PooledConnection sys;
        if (Status s = system_->acquire(&sys); !s) return s;
        Stmt s(*sys, "SELECT dbfile, useflag FROM xt_sysinfo WHERE sysinfoid = ?");
        s.bind(1, accountId);
        if (s.step()) {
            e->found = true;
            // A useflag of 0 means in use.
            e->inUse = s.int64(1) == 0;
            e->dbfile = s.text(0);
        } else if (!s.error().empty()) {
            return Status::Error(kMissing);  // as before; an error is not kept
        }
        // A missing row is kept as well, with found false, so repeated requests for an unknown
        // account don't query again.
        system_->derived().put<AccountEntry>(key, version, e);
        entry = std::move(e);
    }
    if (!entry->found || !entry->inUse) return Status::Error(kMissing);
    {
        // The lock ends with this block because openAccountFile takes the same non-recursive
        // mutex; calling it with the lock held would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = accounts_.find(accountId);
        if (it != accounts_.end()) {
            *out = it->second.get();
            return Status::Ok();
        }
    }
    // Reached when a listed account has no pool yet, such as one added after the start.
    return openAccountFile(accountId, entry->dbfile, out);
}

Status Store::createDemoAccountSet(const StoreOptions& options) {
    const bool generated = !options.adminPassword.has_value();
    const std::string password = generated ? GeneratePassword() : *options.adminPassword;
    // Hashed before the transaction begins, so the slow work doesn't lengthen it. An empty result
    // means failure.
    const std::string hash = HashPassword(password);
    if (hash.empty()) return Status::Error("无法计算密码散列");

    PooledConnection sys;
    if (Status s = system_->acquire(&sys); !s) return s;
    Transaction tx(*sys);
    if (!tx.begun()) return tx.beginStatus();
    {
        // dbfile starts empty because the file name is built from the row's id, known only after
        // the insert.
        Stmt ins(*sys, "INSERT INTO xt_sysinfo(accountname, useflag, dbfile, createdate, remark) VALUES(?, 0, '', ?, '')");
        ins.bind(1, kDemoAccountName).bind(2, FormatDateTime(DateTime::now()));
        if (Status s = ins.run(); !s) return s;
    }
    const int64_t id = sys->lastInsertId();
    const fs::path file = FreeName(dataDir_ / "accounts", "act_" + std::to_string(id), ".db");
    // Stored relative to the data folder, as openAccountFile refuses absolute paths.
    const std::string rel = (fs::path("accounts") / file.filename()).string();
    {
        Stmt upd(*sys, "UPDATE xt_sysinfo SET dbfile = ? WHERE sysinfoid = ?");
        upd.bind(1, rel).bind(2, id);
        if (Status s = upd.run(); !s) return s;
    }
    // A rollback of the system database doesn't touch these files, so failures below delete them
    // by hand, with SQLite's -wal and -shm companions. Errors are ignored, since a companion may
    // not exist.
    auto removeFiles = [&] {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
    };
    {
        Connection act;
        Status s = Connection::Open(file, true, &act);
        if (s) {
            ::chmod(file.c_str(), 0600);
            s = CreateOrMigrate(act, Catalog::Account(), kAccountDbVersion, AccountMigrations());
        }
        if (s) {
            Transaction atx(act);
            // The account file has its own transaction, committed before the system row that
            // points to it.
            s = atx.begun() ? InitializeAccountSet(act, hash) : atx.beginStatus();
            if (s) s = atx.commit();
        }
        if (!s) {
            // Lets go of the open database before its files are deleted.
            act = Connection();
            removeFiles();
            return Status::Error("演示账套创建失败：" + s.message());
        }
    }
    // The password file is written before the system commit, so an account set with a generated
    // password is never committed without a record of that password.
    if (generated) {
        const fs::path pwFile = FreeName(dataDir_, "admin-password", ".txt");
        const std::string text = "账套：" + std::string(kDemoAccountName) + "\n操作员编号：admin\n初始密码：" + password +
                                 "\n请登录后在“更改登陆密码”中修改密码，然后删除本文件。\n";
        if (Status s = WriteOwnerOnlyFile(pwFile, text); !s) {
            removeFiles();
            return s;
        }
        notices_.push_back("已创建演示账套“" + std::string(kDemoAccountName) +
                           "”，管理员(admin)的初始密码已写入文件：" + pwFile.string());
    } else {
        notices_.push_back("已创建演示账套“" + std::string(kDemoAccountName) +
                           "”，管理员(admin)的密码为启动参数--admin-password所给的密码");
    }
    // Only now does the account set exist for the server. After a failure before this point
    // xt_sysinfo is still empty, and the next start tries again.
    if (Status s = tx.commit(); !s) {
        removeFiles();
        return s;
    }
    return Status::Ok();
}

}  // namespace qv::server
