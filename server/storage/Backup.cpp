#include "server/storage/Backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "server/sql/SqlErrorText.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

struct Closer {
    sqlite3* db = nullptr;
    ~Closer() {
        if (db) sqlite3_close_v2(db);
    }
};

}  // namespace

Status BackupDatabase(Connection& source, const fs::path& target) {
    if (fs::exists(target)) return Status::Error("备份文件已存在：" + target.filename().string());
    const fs::path temp = target.string() + ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    {
        // Create the file owner-only before SQLite writes a byte of it.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Status::Error("无法创建备份文件：" + target.filename().string());
        ::close(fd);
    }
    auto fail = [&](const std::string& why) {
        std::error_code e;
        fs::remove(temp, e);
        fs::remove(temp.string() + "-journal", e);
        return Status::Error("备份失败：" + why);
    };
    {
        Closer dest;
        if (sqlite3_open_v2(temp.c_str(), &dest.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return fail(dest.db ? sql::SqliteErrorText(dest.db) : "无法打开备份文件");
        sqlite3_backup* b = sqlite3_backup_init(dest.db, "main", source.get(), "main");
        if (!b) return fail(sql::SqliteErrorText(dest.db));
        // All pages in one step: the copy is the state of one read transaction.
        int rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) return fail("数据库错误代码 " + std::to_string(rc));
        if (sqlite3_errcode(dest.db) != SQLITE_OK) return fail(sql::SqliteErrorText(dest.db));
        if (sqlite3_close_v2(dest.db) != SQLITE_OK) return fail("备份文件无法关闭");
        dest.db = nullptr;
    }
    {
        // The pages carry the source's WAL mode; opened again the copy is switched to a
        // rollback journal, so that it stands alone as one file.
        Closer dest;
        if (sqlite3_open_v2(temp.c_str(), &dest.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return fail(dest.db ? sql::SqliteErrorText(dest.db) : "无法打开备份文件");
        if (sqlite3_exec(dest.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(sql::SqliteErrorText(dest.db));
        if (sqlite3_close_v2(dest.db) != SQLITE_OK) return fail("备份文件无法关闭");
        dest.db = nullptr;
        std::error_code e;
        for (const char* suffix : {"-wal", "-shm"}) fs::remove(temp.string() + suffix, e);
    }
    {
        int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            return fail("备份文件无法写入磁盘");
        }
        ::close(fd);
    }
    // link() fails instead of replacing a file of the same name.
    if (::link(temp.c_str(), target.c_str()) != 0) return fail("备份文件无法改名");
    fs::remove(temp, ec);
    return Status::Ok();
}

}  // namespace qv::server
