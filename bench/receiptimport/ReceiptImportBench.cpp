// The receipt import run through the real server: a workbook of N receipts with three lines
// each (a one-off item, a metered item and a tiered item with the formula 阶梯金额), read
// with the program's reader and imported by the run with its server backend (a look-up of
// the house, the empty line table, three charge item look-ups, a tier read and the save per
// receipt). The anchor is the same N save requests, as the run built them, posted directly
// one after another with the same client in the same run: the least any import of these
// receipts must send. The two take turns run by run. Nothing is asserted.
//   bench_receipt_import [--runs 3] [--receipts 1000]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/import/logic/ImportKinds.h"
#include "client/import/logic/ImportRun.h"
#include "client/import/receipts/ReceiptImport.h"
#include "client/import/receipts/ServerReceiptImport.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/receipts/logic/TierSource.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::import;

namespace {

// Defaults for a run without arguments; main raises given values to at least 1.
struct Options {
    int runs = 3;
    int receipts = 1000;
};

// Takes a copy, so the caller's order survives the sort. An even count yields the upper of the two
// middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Adds what the workbook's rows refer to: houses B0001 to B1000 and the charge codes Z1, S1 and
// J1. Stops at the first statement that fails and returns its error; empty means all went in. Item
// 73 (J1) names formula 91 and step 51, which are inserted before it.
std::string Seed(test::RealServer& s) {
    for (const char* sql : {
             "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<1000) INSERT INTO aa_house(houseid, "
             "name, tablecode, linkman, phone, marea, floors, useflag) SELECT i, '业主' || i, 'B' || printf('%04d', i), "
             "'联系人', '', 80 + i % 40, 1 + i % 9, 0 FROM k",
             "INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES (91, '阶梯金额', 0)",
             "INSERT INTO aa_step(stepid, name, useflag) VALUES (51, '水价', 0)",
             "INSERT INTO aa_stepitem(stepid, startqty, endqty, price, useflag) VALUES (51, 0, 10, 1.5, 0), "
             "(51, 10, 20, 2.5, 0), (51, 20, 99999, 4, 0)",
             "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, calcformulaid, stepid, "
             "gtflag, gtrate, dfrate, useflag) VALUES (71, '杂费', 'Z1', 0, 2, 9, NULL, NULL, 0, 1, 1, 0), "
             "(72, '水费', 'S1', 3, 1, 4, NULL, NULL, 0, 1, 1, 0), (73, '阶梯水费', 'J1', 0, 2, 9, 91, 51, 0, 1, 1, 0)"})
        if (std::string e = s.exec(sql); !e.empty()) return e;
    return {};
}

// Lays each receipt out as three rows under one heading row. Only the first row carries the line
// count 3 and the house; the two after it leave those cells blank and belong to the receipt by
// position, so the rows must stay together and in order.
sheet::Workbook Book(int receipts) {
    using sheet::Cell;
    sheet::Sheet s;
    std::vector<Cell> head;
    for (const char* h : {"*明细行数", "*门牌号", "联系人", "*收费编号", "起码", "止码", "数量", "单价", "说明"})
        head.push_back(Cell::Str(h));
    s.rows.push_back(head);
    for (int i = 0; i < receipts; ++i) {
        char house[16];
        // House codes wrap after 1000, the number seeded, so larger workbooks still find their
        // houses: index 1000 gives B0001 again.
        std::snprintf(house, sizeof house, "B%04d", 1 + i % 1000);
        s.rows.push_back({Cell::Num(3), Cell::Str(house), Cell::Str("联系人"), Cell::Str("Z1"), Cell::Blank(),
                          Cell::Blank(), Cell::Num(1), Cell::Num(12.5), Cell::Str("杂费")});
        // The metered line gives two readings and no quantity. The end reading goes from 100 to
        // 129, so index 0 has equal readings and index 29 a difference of 29.
        s.rows.push_back({Cell::Blank(), Cell::Blank(), Cell::Blank(), Cell::Str("S1"), Cell::Num(100),
                          Cell::Num(100 + i % 30), Cell::Blank(), Cell::Num(3), Cell::Blank()});
        // The tiered line leaves the price blank. Quantities run from 5 to 29, so from 21 receipts
        // on the workbook reaches into all three seeded tiers, which meet at 10 and 20.
        s.rows.push_back({Cell::Blank(), Cell::Blank(), Cell::Blank(), Cell::Str("J1"), Cell::Blank(), Cell::Blank(),
                          Cell::Num(5 + i % 25), Cell::Blank(), Cell::Blank()});
    }
    sheet::Workbook b;
    b.sheets.push_back(s);
    return b;
}

// Wall time spent inside the requests of the run.
struct Clock {
    double seconds = 0;
    int requests = 0;
    template <class F>
    auto time(F&& f) {
        QElapsedTimer t;
        t.start();
        // The destructor books the time after f has finished, which lets one template serve calls
        // with and without a result and counts a call that throws as well.
        struct Add {
            Clock& c;
            QElapsedTimer& t;
            ~Add() {
                c.seconds += static_cast<double>(t.nsecsElapsed()) / 1e9;
                ++c.requests;
            }
        } add{*this, t};
        return f();
    }
};

// Passes tier reads on to the wrapped source and books each on the clock. It holds references
// only, so source and clock must outlive it.
class TimedTiers : public TierSource {
public:
    TimedTiers(TierSource& inner, Clock& clock) : inner_(inner), clock_(clock) {}
    std::vector<Tier> Tiers(int stepId) override { return clock_.time([&] { return inner_.Tiers(stepId); }); }

private:
    TierSource& inner_;
    Clock& clock_;
};

// What one import leaves behind; `bodies` keeps the save requests in sending order for
// PostDirectly to repeat.
struct RunResult {
    double seconds = 0, requestSeconds = 0;
    int requests = 0, saved = 0, failed = 0;
    std::vector<std::string> bodies;
};

// Imports one sheet through the server backend with its request functions wrapped by the clock.
// The wrappers capture locals by reference, so they are valid only inside this call, which is
// where the run starts and ends.
RunResult Import(const sheet::Sheet& sheet) {
    HttpClient save;
    ServerReceiptImport server(save, SmsSettings::FromSession());
    ReceiptImportBackend b = server.Backend();
    RunResult out;
    Clock clock;
    // The original function is taken out first and the wrapper calls that copy; calling b.findName
    // from inside the wrapper would recurse without end. The next three wrappers follow the same
    // pattern.
    auto findName = b.findName;
    b.findName = [&](NameKind k, const QString& t) { return clock.time([&] { return findName(k, t); }); };
    auto findItem = b.findChargeItem;
    b.findChargeItem = [&](const QString& c, MemTable& item) { return clock.time([&] { return findItem(c, item); }); };
    auto load = b.loadEmptyLines;
    b.loadEmptyLines = [&](MemTable& t) { clock.time([&] { load(t); }); };
    auto post = b.save;
    b.save = [&](const RequestBody& body) {
        // Copied before the clock starts, so the copying counts towards the run but not towards
        // its request time.
        out.bodies.push_back(body.text());
        return clock.time([&] { return post(body); });
    };
    // The wrapper has to bind the original source before b.tiers is redirected to it; the other
    // way round it would call itself.
    TimedTiers tiers(*b.tiers, clock);
    b.tiers = &tiers;
    b.queueMessage = nullptr;
    QStringList columns;
    for (const auto& n : sheet::HeadingNames(sheet)) columns << QString::fromStdString(n);
    const Mapping mapping = BuildMapping(kReceiptsKind, columns);
    // Built after the wrapping, so the backend it is given holds the timed functions.
    ReceiptImportRun run(mapping, columns, ReceiptImportSettings::FromSession(), b);
    RunHooks hooks;
    // Sends nothing: receipts are saved through the backend's save function, reached by way of
    // hooks.units.
    hooks.post = [](const RequestBody&) { return PostOutcome{}; };
    hooks.progress = [](int, int) {};
    hooks.addBatch = EachLine([&](bool failed, const QString& line) {
        // The counter goes up before the test, so failures 1 to 3 are printed and later ones are
        // only counted.
        ++(failed ? out.failed : out.saved);
        if (failed && out.failed <= 3) std::fprintf(stderr, "  %s\n", qPrintable(line));
    });
    hooks.logFailure = [](const QString&) {};
    hooks.units = &run;
    // Started after the set-up, so neither the mapping nor the reading of the workbook is part of
    // the run's time.
    QElapsedTimer t;
    t.start();
    RunDataImport(kReceiptsKind, sheet, mapping, hooks);
    out.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    out.requestSeconds = clock.seconds;
    out.requests = clock.requests;
    return out;
}

// The same save requests posted one after another.
double PostDirectly(const std::vector<std::string>& bodies, int* refused) {
    // One client serves all the posts, as one serves the saves of the import.
    HttpClient http;
    const std::string url = (gBaseUrl + MethodPath(method::kEditBill)).toStdString();
    QElapsedTimer t;
    t.start();
    for (const std::string& body : bodies) {
        const HttpResponse r = http.post(url, body);
        const auto reply = r.ok ? FindResultObject(r.body) : std::nullopt;
        // A save counts as accepted only if the reply holds a `msg` that is empty. A missing one
        // becomes "?" and is refused, as is a failed request or a reply without a result object.
        if (!reply || ResultText(*reply, "msg").value_or("?") != QString()) ++*refused;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be in the environment before QApplication is constructed, which is when Qt chooses
    // its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options o;
    // The bound guarantees that an option has a value after it, so a trailing "--runs" is ignored;
    // the inner ++i steps over the value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) o.runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--receipts")) o.receipts = std::max(1, std::atoi(argv[++i]));
    }
    test::RealServer server;
    // The comma expression prints the message and then returns 1 from main; the checks below use
    // the same form.
    if (!server.running()) return std::fprintf(stderr, "server did not start\n"), 1;
    if (QString e = server.loginAdmin(); !e.isEmpty()) return std::fprintf(stderr, "login: %s\n", qPrintable(e)), 1;
    if (std::string e = Seed(server); !e.empty()) return std::fprintf(stderr, "seed: %s\n", e.c_str()), 1;
    gSmsSendType = 0;

    QTemporaryDir dir;
    const std::string path = dir.filePath("receipts.xls").toStdString();
    // Written once, outside the timing; each run reads the same file again.
    if (Status s = sheet::WriteXls(Book(o.receipts), path); !s) return std::fprintf(stderr, "xls: %s\n", s.message().c_str()), 1;
    std::printf("批量导入收据: %d receipts of 3 lines (one tiered) from one .xls, %d runs\n", o.receipts, o.runs);

    std::vector<double> read, import, inRequests, direct;
    int requests = 0;
    // All runs share one server and nothing is reset between them, so later runs work on an
    // account set that already holds the earlier saves.
    for (int run = 0; run < o.runs; ++run) {
        QElapsedTimer t;
        t.start();
        const sheet::ReadResult book = sheet::ReadWorkbook(path);
        if (!sheet::IsRead(book)) return std::fprintf(stderr, "read failed\n"), 1;
        read.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        const RunResult r = Import(std::get<sheet::Workbook>(book).sheets[0]);
        // Every receipt must have been saved; otherwise the rate and the direct posts would stand
        // for fewer receipts than the printed count.
        if (r.saved != o.receipts) return std::fprintf(stderr, "saved %d of %d\n", r.saved, o.receipts), 1;
        import.push_back(r.seconds);
        inRequests.push_back(r.requestSeconds);
        requests = r.requests;
        int refused = 0;
        // Can only follow the import, whose recorded bodies it sends again.
        direct.push_back(PostDirectly(r.bodies, &refused));
        if (refused) return std::fprintf(stderr, "direct saves refused: %d\n", refused), 1;
    }
    // Three separate medians, so the share and the ratio need not belong to one run, while
    // `requests` is the last run's count. An import of 2000 ms with 1500 ms in requests shows a
    // share of 75 %, and against 800 ms of direct saves a ratio of 2.50.
    const double imp = Median(import), req = Median(inRequests), dir2 = Median(direct);
    std::printf("  reading the workbook          %8.1f ms\n", Median(read) * 1e3);
    std::printf("  import run                    %8.1f ms  %7.1f receipts/s  %d requests (%.1f per receipt)\n", imp * 1e3,
                o.receipts / imp, requests, static_cast<double>(requests) / o.receipts);
    std::printf("  of it in requests             %8.1f ms  share %5.1f %%\n", req * 1e3, imp > 0 ? 100 * req / imp : 0);
    std::printf("  anchor: the same saves direct %8.1f ms  %7.1f receipts/s\n", dir2 * 1e3, o.receipts / dir2);
    std::printf("  ratio import / direct saves   %8.2f\n", dir2 > 0 ? imp / dir2 : 0);
    return 0;
}
