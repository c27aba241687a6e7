// Not a test: look-ups by code against look-ups by key, with 100 000 owners, against the real
// server. Three figures, each against an anchor of the same run:
//  - an owner read by house number ("tablecode='B-…'") against the same read by key
//    ("houseid=…"), through "AA_GetPackData/" as the client sends it (target: at most 2×);
//  - every read of one record the client sends to the large tables (owners, receipts, lines,
//    attachments, log; tests/support/e2e/ClientLookUps) against the same read of the rows it
//    finds by their keys (target: at most 2×);
//  - the owner import's time a row over the last 10 000 rows of 100 000 against the first
//    10 000 (target: at most 1.5×). Both windows run the wizard's import of an in-memory sheet,
//    one "AA_InputData/" request a row, each of which checks the typed code; the owners between
//    them go straight into the account set's file, so that the run takes minutes, not hours.
// Nothing is asserted; a failed anchor gives no ratio and exit code 1.
//
//   build/bin/bench_code_lookup [--owners 100000] [--window 10000] [--reads 2000]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "client/import/logic/ImportRun.h"
#include "client/platform/spreadsheet/SheetData.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "bench/import/OwnerRows.h"
#include "tests/e2e/server/QvClient.h"
#include "tests/support/e2e/ClientLookUps.h"
#include "tests/support/e2e/LookUpData.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;

namespace {

using bench::kAreas;
using bench::kTypes;

std::string Code(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "B-%06d", i);
    return buf;
}

// Owners first..last as the import sheet a user fills in.
sheet::Sheet OwnerSheet(int first, int last) {
    using sheet::Cell;
    sheet::Sheet s;
    std::vector<Cell> heading;
    for (const char* h : {"*门牌号", "*业主姓名", "性别", "联系电话", "出生日期", "类别", "所属小区", "面积", "单元", "楼层", "备注"})
        heading.push_back(Cell::Str(h));
    s.rows.push_back(std::move(heading));
    char phone[32];
    for (int i = first; i <= last; ++i) {
        std::snprintf(phone, sizeof phone, "138%08d", i);
        s.rows.push_back({Cell::Str(Code(i)), Cell::Str("测速业主" + std::to_string(i)), Cell::Str(i % 2 ? "男" : "女"),
                          Cell::Str(phone), Cell::Day(DateTime::fromParts(1950 + i % 50, 1 + i % 12, 1 + i % 28)),
                          Cell::Str(kTypes[i % 3]), Cell::Str(kAreas[i % 5]), Cell::Num(60 + (i % 400) * 0.25),
                          Cell::Num(1 + i % 6), Cell::Num(1 + i % 30), Cell::Str(i % 7 ? "" : "一楼带院")});
    }
    return s;
}

// The same owners straight into the file, as the import would have stored them.
std::string BulkInsertSql(test::RealServer& server, int first, int last) {
    std::string area = "CASE i % 5", type = "CASE i % 3";
    for (int k = 0; k < 5; ++k)
        area += " WHEN " + std::to_string(k) + " THEN " +
                server.scalar(std::string("SELECT departmentid FROM aa_department WHERE name='") + kAreas[k] + "'");
    for (int k = 0; k < 3; ++k)
        type += " WHEN " + std::to_string(k) + " THEN " +
                server.scalar(std::string("SELECT housetypeid FROM aa_housetype WHERE name='") + kTypes[k] + "'");
    return "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(last) +
           ") INSERT INTO aa_house(tablecode, name, sex, phone, birthday, housetypeid, departmentid, marea, units, "
           "floors, remark, namecode, useflag, startdate, updatetime, updateopid) SELECT printf('B-%06d', i), "
           "'测速业主' || i, CASE i % 2 WHEN 1 THEN '男' ELSE '女' END, printf('138%08d', i), "
           "printf('%04d-%02d-%02d', 1950 + i % 50, 1 + i % 12, 1 + i % 28), " +
           type + " END, " + area +
           " END, 60 + (i % 400) * 0.25, 1 + i % 6, 1 + i % 30, CASE i % 7 WHEN 0 THEN '一楼带院' ELSE '' END, "
           "'CSYZ' || i, 0, '2026-12-16', '2026-12-16 12:00:00', 1 FROM n";
}

struct ImportResult {
    int imported = 0, refused = 0;
    double seconds = -1;
    QString firstRefusal;
};

ImportResult Import(const sheet::Sheet& s) {
    QStringList columns;
    for (const auto& n : sheet::HeadingNames(s)) columns << QString::fromStdString(n);
    const import::Mapping mapping = import::BuildMapping(import::kOwnersKind, columns);
    HttpClient http;
    const std::string url = (gBaseUrl + QStringLiteral("AA_InputData/")).toStdString();
    ImportResult out;
    import::RunHooks hooks;
    hooks.post = [&](const RequestBody& body) { return import::PostImportRow(http, url, body); };
    hooks.progress = [](int, int) {};
    hooks.addBatch = import::EachLine([&](bool failed, const QString& line) {
        (failed ? out.refused : out.imported) += 1;
        if (failed && out.firstRefusal.isEmpty()) out.firstRefusal = line;
    });
    hooks.logFailure = [](const QString&) {};
    QElapsedTimer t;
    t.start();
    import::RunDataImport(import::kOwnersKind, s, mapping, hooks);
    out.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    return out;
}

// Milliseconds a read of `table` with each of the conditions takes, the conditions taken in
// turn; -1 when a read failed or did not find exactly its one owner.
double ReadMs(test::QvClient& client, const std::string& table, const std::vector<std::string>& conditions) {
    QElapsedTimer t;
    t.start();
    for (const std::string& c : conditions) {
        const test::Reply r = client.read(table, "houseid,tablecode,name,phone", c);
        MemTable rows;
        if (!test::LoadDataset(r, rows) || rows.recordCount() != 1) {
            std::fprintf(stderr, "read of %s where %s failed: %s\n", table.c_str(), c.c_str(), r.str("msg").c_str());
            return -1;
        }
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6 / static_cast<double>(conditions.size());
}

}  // namespace

int main(int argc, char** argv) {
    int owners = 100000, window = 10000, reads = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--owners")) owners = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--window")) window = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--reads")) reads = std::atoi(argv[i + 1]);
    }
    if (window < 1 || reads < 1 || owners < 2 * window) {
        std::fprintf(stderr, "need --owners >= 2 * --window >= 2 and --reads >= 1\n");
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HttpClient::GlobalInit();
    QCoreApplication app(argc, argv);

    auto server = std::make_unique<test::RealServer>();
    if (const std::string e = server->exec(bench::SeedSql()); !e.empty() || !server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "seeding or login failed: %s\n", e.c_str());
        return 1;
    }

    std::printf("owner import, %d rows a window, one \"AA_InputData/\" request a row\n", window);
    const ImportResult first = Import(OwnerSheet(1, window));
    std::printf("  rows 1..%d:  %d imported, %d refused, %.2f s, %.3f ms a row  anchor\n", window, first.imported,
                first.refused, first.seconds, first.seconds * 1e3 / window);
    const int lastStart = owners - window + 1;
    QElapsedTimer bulk;
    bulk.start();
    if (const std::string e = server->exec(BulkInsertSql(*server, window + 1, lastStart - 1)); !e.empty()) {
        std::fprintf(stderr, "the owners between the windows could not be stored: %s\n", e.c_str());
        return 1;
    }
    std::printf("  rows %d..%d stored straight into the file (%.1f s, not timed)\n", window + 1, lastStart - 1,
                static_cast<double>(bulk.nsecsElapsed()) / 1e9);
    const ImportResult last = Import(OwnerSheet(lastStart, owners));
    std::printf("  rows %d..%d: %d imported, %d refused, %.2f s, %.3f ms a row\n", lastStart, owners, last.imported,
                last.refused, last.seconds, last.seconds * 1e3 / window);
    const std::string stored = server->scalar("SELECT count(*) FROM aa_house WHERE tablecode LIKE 'B-%'");
    std::printf("  owners stored: %s\n", stored.c_str());
    bool anchorsOk = true;
    if (first.refused || first.imported != window) {
        std::fprintf(stderr, "the first window is no anchor: %d refused; first refusal: %s\n", first.refused,
                     first.firstRefusal.toStdString().c_str());
        anchorsOk = false;
    } else if (last.refused || last.imported != window) {
        std::fprintf(stderr, "the last window failed: %d refused; first refusal: %s\n", last.refused,
                     last.firstRefusal.toStdString().c_str());
        anchorsOk = false;
    } else {
        std::printf("  ratio last / first window:            %8.3f  (target <= 1.5)\n", last.seconds / first.seconds);
    }

    // Reads at the full size, by key and by code, of owners spread over the whole table.
    test::QvClient client(gBaseUrl.toStdString());
    const std::string adminId = server->scalar("SELECT staffid FROM aa_staff WHERE tablecode = 'admin'");
    if (!client.link().ok() || !client.login(server->accountId(), std::stoi(adminId), test::kAdminPassword).ok()) {
        std::fprintf(stderr, "the reading client could not log in\n");
        return 1;
    }
    std::mt19937 random(48);
    std::uniform_int_distribution<int> pick(1, owners);
    std::vector<std::string> byKey, byCode;
    for (int i = 0; i < reads; ++i) {
        const std::string code = Code(pick(random));
        const std::string key = server->scalar("SELECT houseid FROM aa_house WHERE tablecode = '" + code + "'");
        byKey.push_back("houseid=" + key);
        byCode.push_back("tablecode='" + code + "'");
    }
    std::printf("owner read at %s owners, %d reads each, \"AA_GetPackData/\"\n", stored.c_str(), reads);
    for (const char* table : {"aa_house", "v_aa_houselist"}) {
        ReadMs(client, table, {byKey.front()});  // the parse and the statement are ready for both
        ReadMs(client, table, {byCode.front()});
        // Each in turn twice, the better pass counted: neither profits from going second.
        double key = ReadMs(client, table, byKey), code = ReadMs(client, table, byCode);
        if (key > 0 && code > 0) {
            const double key2 = ReadMs(client, table, byKey), code2 = ReadMs(client, table, byCode);
            key = key2 > 0 ? std::min(key, key2) : -1;
            code = code2 > 0 ? std::min(code, code2) : -1;
        }
        std::printf("  %-15s by key:  %8.3f ms  anchor\n", table, key);
        std::printf("  %-15s by code: %8.3f ms\n", table, code);
        if (key <= 0 || code <= 0) {
            anchorsOk = false;
            continue;
        }
        std::printf("  %-15s ratio code / key:  %8.3f  (target <= 2)\n", table, code / key);
    }

    // Every read of one record the client sends to the large tables (its own condition
    // builders), against the owner read by key, each the same number of times.
    if (const std::string e = server->exec(test::LargeOfficeSql(0)); !e.empty()) {
        std::fprintf(stderr, "the owners' receipts, lines, pictures and log could not be stored: %s\n", e.c_str());
        return 1;
    }
    test::LookUpKeys keys;
    keys.houseCode = Code(owners / 2);
    auto number = [&](const std::string& sql) { return std::atoi(server->scalar(sql).c_str()); };  // 0: none
    keys.houseId = number("SELECT houseid FROM aa_house WHERE tablecode = '" + keys.houseCode + "'");
    const std::string house = std::to_string(keys.houseId);
    keys.saleId = number("SELECT max(saleid) FROM ss_sale WHERE houseid = " + house);
    keys.houseChargeItemId = number("SELECT max(housechargeitemid) FROM aa_housechargeitem WHERE houseid = " + house);
    if (!keys.houseId || !keys.saleId || !keys.houseChargeItemId) {
        std::fprintf(stderr, "the owner %s has no receipts or fixed charge items\n", keys.houseCode.c_str());
        return 1;
    }
    keys.logFlag = test::kLargeOfficeLogFlag;
    const int each = std::max(1, reads / 4);
    // Milliseconds a read takes, the better of two passes; -1 when a read failed.
    auto timed = [&](const test::ClientLookUp& l, const std::string& condition) {
        double best = -1;
        for (int pass = 0; pass < 2; ++pass) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < each; ++i)
                if (!client.read(l.table, l.fields, condition, l.sort).ok()) return -1.0;
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6 / each;
            best = best < 0 ? ms : std::min(best, ms);
        }
        return best;
    };
    // The anchor of each read: the same read (table, fields, order) of the rows it finds, by their
    // keys (the first column of every table and view).
    auto byKeys = [&](const test::ClientLookUp& l) -> std::string {
        MemTable rows;
        if (!test::LoadDataset(client.read(l.table, l.fields, l.condition, l.sort), rows) || rows.fieldCount() == 0)
            return {};
        const std::string& key = rows.fieldDef(0).name;
        std::string condition;
        for (int r = 0; r < rows.recordCount(); ++r) condition += (condition.empty() ? "" : " or ") + key + "=" + rows.textAt(r, 0);
        if (condition.empty()) condition = key + "=0";
        MemTable again;
        const test::Reply r = client.read(l.table, l.fields, condition, l.sort);
        if (!test::LoadDataset(r, again) || again.recordCount() != rows.recordCount()) {
            std::fprintf(stderr, "the read by key of %s found other rows: %s\n", l.what.c_str(), r.str("msg").c_str());
            return {};
        }
        return condition;
    };
    std::printf("the client's reads of one record at %s owners, %d reads each, against the same read by key\n",
                stored.c_str(), each);
    for (const test::ClientLookUp& l : test::ClientLookUps(keys)) {
        const std::string anchorCondition = byKeys(l);
        const double key = anchorCondition.empty() ? -1 : timed(l, anchorCondition);
        const double ms = timed(l, l.condition);
        if (ms <= 0 || key <= 0) {
            std::fprintf(stderr, "%s failed: %s where %s\n", l.what.c_str(), l.table.c_str(), l.condition.c_str());
            anchorsOk = false;
            continue;
        }
        std::printf("  %-20s by key %7.3f ms (anchor)  as sent %7.3f ms  ratio %5.2f  (target <= 2)  %s where %s\n",
                    l.what.c_str(), key, ms, ms / key, l.table.c_str(), l.condition.c_str());
    }
    return anchorsOk ? 0 : 1;
}
