// Not a test: the owner import end to end against the real server. A sheet of owners is written
// as CSV, turned into .xlsx by LibreOffice, read by the workbook reader and imported by the
// wizard's run (one "AA_InputData/" request per row, as the wizard sends them). In the same run
// the same rows go into a copy of the account set's file by plain SQLite: one prepared
// statement in one transaction (the anchor), and the same statement with one transaction per
// row (what the server's stored-whole-or-not-at-all rows cost on this disk). The run's rate
// is also given over its first and its last 2 000 rows, so a run that slows down as the
// account set fills shows it. Nothing is asserted.
//
//   build/bin/bench_import [--rows 20000]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "client/import/logic/ImportRun.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "bench/import/OwnerRows.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::bench;

namespace {

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
    sqlite3_free(err);
    return false;
}

// A copy of the account set's file as it is now (the server keeps it open in WAL mode).
bool CopyDatabase(const std::string& from, const std::string& to) {
    sqlite3 *src = nullptr, *dst = nullptr;
    bool ok = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open(to.c_str(), &dst) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        if (b) sqlite3_backup_finish(b);
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    return ok;
}

int64_t IdOf(sqlite3* db, const std::string& table, const std::string& key, const char* name) {
    sqlite3_stmt* s = nullptr;
    const std::string sql = "SELECT " + key + " FROM " + table + " WHERE name = ? ORDER BY " + key + " LIMIT 1";
    int64_t id = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW) id = sqlite3_column_int64(s, 0);
    }
    sqlite3_finalize(s);
    return id;
}

// The rows into a fresh copy by one prepared statement, committing every `perCommit` rows
// (rows: one transaction). Seconds, or -1 when it failed; with rowDone given, the time each
// row was stored (committed), counted from the start.
double PlainInsert(const std::string& original, const std::string& copy, int rows, int perCommit,
                   std::vector<qint64>* rowDone = nullptr) {
    QFile::remove(QString::fromStdString(copy));
    if (!CopyDatabase(original, copy)) return -1;
    sqlite3* db = nullptr;
    if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK) return -1;
    // The server's settings of the account set's file.
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    int64_t areas[5], types[3];
    for (int i = 0; i < 5; ++i) areas[i] = IdOf(db, "aa_department", "departmentid", kAreas[i]);
    for (int i = 0; i < 3; ++i) types[i] = IdOf(db, "aa_housetype", "housetypeid", kTypes[i]);
    const char* sql =
        "INSERT INTO aa_house(tablecode, name, sex, phone, birthday, housetypeid, departmentid, marea, units, floors,"
        " remark, namecode, useflag, startdate, updatetime, updateopid) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,1)";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return -1;
    }
    QElapsedTimer t;
    t.start();
    bool ok = Exec(db, "BEGIN");
    for (int i = 1; ok && i <= rows; ++i) {
        const OwnerRow r = RowOf(i);
        sqlite3_bind_text(s, 1, r.code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, r.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, r.sex.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, r.phone.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 5, r.birthday.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 6, types[r.type]);
        sqlite3_bind_int64(s, 7, areas[r.area]);
        sqlite3_bind_double(s, 8, r.marea);
        sqlite3_bind_int(s, 9, r.units);
        sqlite3_bind_int(s, 10, r.floors);
        sqlite3_bind_text(s, 11, r.remark.c_str(), -1, SQLITE_TRANSIENT);
        const std::string namecode = "CSYZ" + std::to_string(i);
        sqlite3_bind_text(s, 12, namecode.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 13, "2026-12-16", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 14, "2026-12-16 12:00:00", -1, SQLITE_STATIC);
        ok = sqlite3_step(s) == SQLITE_DONE;
        if (!ok) std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(s);
        if (ok && i % perCommit == 0 && i < rows) ok = Exec(db, "COMMIT") && Exec(db, "BEGIN");
        if (rowDone) rowDone->push_back(t.nsecsElapsed());
    }
    ok = ok && Exec(db, "COMMIT");
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--rows")) rows = std::max(1, std::atoi(argv[i + 1]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HttpClient::GlobalInit();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const auto book = OwnerWorkbook(rows, dir.path());
    if (!book) return 1;

    QElapsedTimer t;
    t.start();
    const sheet::ReadResult read = sheet::ReadWorkbook(book->toStdString());
    const double readSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    if (!sheet::IsRead(read)) {
        std::fprintf(stderr, "the reader failed: %s\n", std::get<sheet::ReadFailure>(read).reason.c_str());
        return 1;
    }
    const sheet::Sheet& sheet = std::get<sheet::Workbook>(read).sheets.at(0);
    QStringList columns;
    for (const auto& n : sheet::HeadingNames(sheet)) columns << QString::fromStdString(n);
    const import::Mapping mapping = import::BuildMapping(import::kOwnersKind, columns);

    auto server = std::make_unique<test::RealServer>();
    if (const std::string e = server->exec(SeedSql()); !e.empty() || !server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "seeding or login failed: %s\n", e.c_str());
        return 1;
    }
    const std::string original = dir.filePath(QStringLiteral("before.db")).toStdString();
    if (!CopyDatabase(server->accountFile().string(), original)) {
        std::fprintf(stderr, "the account set's file could not be copied\n");
        return 1;
    }

    // The wizard's run with the wizard's request of each row.
    HttpClient http;
    const std::string url = (gBaseUrl + QStringLiteral("AA_InputData/")).toStdString();
    int imported = 0, refused = 0;
    QString firstRefusal;
    // The time each row's request was answered, for the rates over the first and last rows.
    std::vector<qint64> rowDone;
    rowDone.reserve(static_cast<size_t>(rows));
    QElapsedTimer clock;
    import::RunHooks hooks;
    hooks.post = [&](const RequestBody& body) {
        import::PostOutcome out = import::PostImportRow(http, url, body);
        rowDone.push_back(clock.nsecsElapsed());
        return out;
    };
    hooks.progress = [](int, int) {};
    hooks.addBatch = import::EachLine([&](bool failed, const QString& line) {
        (failed ? refused : imported) += 1;
        if (failed && firstRefusal.isEmpty()) firstRefusal = line;
    });
    hooks.logFailure = [](const QString&) {};
    t.restart();
    clock.start();
    import::RunDataImport(import::kOwnersKind, sheet, mapping, hooks);
    const double importSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const std::string stored = server->scalar("SELECT count(*) FROM aa_house WHERE tablecode LIKE 'B-%'");
    server.reset();

    const std::string copy = dir.filePath(QStringLiteral("anchor.db")).toStdString();
    const double oneTx = PlainInsert(original, copy, rows, rows);
    std::vector<qint64> plainDone;
    const double perRowTx = PlainInsert(original, copy, rows, 1, &plainDone);
    if (oneTx <= 0 || perRowTx <= 0) {
        std::fprintf(stderr, "the plain insert failed\n");
        return 1;
    }

    const double ours = rows / importSeconds, anchor = rows / oneTx, perRow = rows / perRowTx;
    // Rows per second over a span of rows: from the row before its first row to its last row.
    const int span = std::min<int>(2000, static_cast<int>(std::min(rowDone.size(), plainDone.size())) / 2);
    auto rate = [](const std::vector<qint64>& done, size_t from, size_t to) {  // rows [from, to)
        const qint64 start = from == 0 ? 0 : done[from - 1];
        return static_cast<double>(to - from) / (static_cast<double>(done[to - 1] - start) / 1e9);
    };
    auto firstOf = [&](const std::vector<qint64>& d) { return span > 0 ? rate(d, 0, static_cast<size_t>(span)) : 0; };
    auto lastOf = [&](const std::vector<qint64>& d) {
        return span > 0 ? rate(d, d.size() - static_cast<size_t>(span), d.size()) : 0;
    };
    const double first = firstOf(rowDone), last = lastOf(rowDone);
    const double plainFirst = firstOf(plainDone), plainLast = lastOf(plainDone);
    std::printf("owner import of %d rows (%d imported, %d refused, %s stored)%s%s\n", rows, imported, refused,
                stored.c_str(), firstRefusal.isEmpty() ? "" : "; first refusal: ",
                firstRefusal.toStdString().c_str());
    std::printf("  reader, the LibreOffice-made .xlsx (%lld bytes): %8.3f s\n",
                static_cast<long long>(QFile(*book).size()), readSeconds);
    std::printf("  wizard run against the server:      %10.1f rows/s  (%.2f s)\n", ours, importSeconds);
    std::printf("  first %d rows:                      %10.1f rows/s\n", span, first);
    std::printf("  last %d rows:                       %10.1f rows/s\n", span, last);
    std::printf("  plain SQLite, one transaction:       %10.1f rows/s  (%.3f s)  anchor\n", anchor, oneTx);
    std::printf("  plain SQLite, a transaction a row:   %10.1f rows/s  (%.2f s)\n", perRow, perRowTx);
    std::printf("    its first / last %d rows:         %10.1f / %.1f rows/s\n", span, plainFirst, plainLast);
    std::printf("  ratio import / anchor:               %10.4f  (anchor %.0f times faster)\n", ours / anchor,
                anchor / ours);
    std::printf("  ratio import / a transaction a row:  %10.3f\n", ours / perRow);
    if (span > 0) {
        std::printf("  ratio last / first %d rows:         %10.3f\n", span, last / first);
        // The same ratio of the per-row plain insert: what the growing file and this disk cost alone.
        std::printf("  the same ratio, plain a row each:    %10.3f\n", plainLast / plainFirst);
    }
    return 0;
}
