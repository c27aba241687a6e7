// Batch printing: receipts prepared one after another into one report through the
// sample receipt style and written to PDF, each with one master and one detail
// "PR_Print/" read, beside the same reads alone (the part of the run spent in requests).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/BenchRun.h"
#include "client/charging/printing/ReceiptPrinting.h"
#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleSave.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/report/ReportExport.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
using bench::Median;
}  // namespace

int main(int argc, char** argv) {
    // Both arguments are positional, receipts first. Text that is no number reads as 0 and is
    // raised to 1, so the divisions and medians below have at least one run to work on.
    const int receipts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    bench::ClientBenchApp start(argc, argv);

    // A throwaway folder takes the program folder's place, so the style saved below goes into a
    // copied database. It is declared early and so outlives the server.
    QTemporaryDir folder;
    bool ready = folder.isValid() && QDir().mkpath(folder.filePath(QStringLiteral("Print"))) &&
                 QDir().mkpath(folder.filePath(QStringLiteral("Print_bak")));
    // Once one step has failed, `ready` stays false and the remaining copies are skipped; the
    // result is looked at once, after the loop.
    for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
        const QString to = folder.filePath(QString::fromLatin1(db));
        ready = ready && QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), to);
        // QFile::copy carries the source's permissions over, so a copy of a read-only database
        // would refuse the new style without this.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    ready = ready && QFile::copy(QStringLiteral(QV_BIN_DIR "/Print_bak/Sample_Receipt.fr3"),
                                 folder.filePath(QStringLiteral("Print_bak/Sample_Receipt.fr3")));
    // Set before the data module is created, so that the module starts with the prepared folder as
    // its program folder.
    gExeDir = folder.path();
    QString error;
    if (!ready || !CreateDataModule(&error)) {
        std::fprintf(stderr, "the program folder could not be prepared %s\n", error.toUtf8().constData());
        return 1;
    }
    PrintCfgRow style;
    // The saved row comes back in `style`; its recId is what the batch below prints with.
    if (!SaveNewStyle(*Clt_DM1->Con_Print, 0, 0, {}, {QStringLiteral("基准"), QStringLiteral("收据"), {}, true}, &style)
             .ok()) {
        std::fprintf(stderr, "the style could not be made\n");
        return 1;
    }

    auto server = std::make_unique<test::RealServer>();
    const std::string n = std::to_string(receipts);
    // The recursive counters give house i, bill SK followed by i and sale key i the same number.
    // The last insert crosses the counter with the three charge items, so 100 receipts get 300
    // detail lines.
    const std::string seeded = server->exec(
        "INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0);"
        "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, chargeflag, useflag) VALUES"
        " (1, '物业费', 'C1', 0, 0), (2, '水费', 'C2', 1, 0), (3, '停车费', 'C3', 0, 0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
        "INSERT INTO aa_house(houseid, name, tablecode, departmentid, useflag) SELECT i, '业主' || i, 'H' || i, 1, 0 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
        "INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, ys_amt, ss_amt, billstate, printqty)"
        " SELECT i, 'SK' || i, '2026-05-01', i, 1, 100 + i, 100 + i, 1, 0 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
        "INSERT INTO ss_saledetail(saleid, chargeitemid, amt, d_remark) SELECT i, c.chargeitemid, 30 + i, '五月'"
        " FROM n, aa_chargeitem c;");
    // Both calls report success as an empty string, and the login is tried only after the seed
    // went in.
    if (!seeded.empty() || !server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "seeding or login failed: %s\n", seeded.c_str());
        return 1;
    }
    gPrintPreview = false;
    std::vector<int64_t> keys;
    std::vector<PrintedBill> bills;
    // Keys and bills list the same receipts in the same order, 1 to N, matching the seeded sale
    // keys, so both timings cover the same work.
    for (int i = 1; i <= receipts; ++i) {
        keys.push_back(i);
        bills.push_back({i, QString::number(i)});
    }
    const QString pdf = folder.filePath(QStringLiteral("batch.pdf"));

    std::vector<double> printRuns, readRuns;
    for (int r = 0; r < reps; ++r) {
        // The timed span covers preparing the batch and writing the PDF; the checks come after t1
        // and cost the figure nothing.
        auto t0 = Clock::now();
        const PreparedBatch batch = PR_PrintSelBills(bills, style.recId, PrintSettings::FromSession());
        const bool written = report::ExportPdf(PrintReportEngine().prepared(), pdf).ok;
        auto t1 = Clock::now();
        // A receipt left out or a short report would make the rate look better than it is, so the
        // run ends instead. Each receipt must account for at least one page.
        if (!batch.leftOut.empty() || !written || PrintReportEngine().prepared().pageCount() < receipts) {
            std::fprintf(stderr, "the batch did not print every receipt\n");
            return 1;
        }
        printRuns.push_back(Seconds(t0, t1));
        // The same reads alone: one master and one detail request per receipt.
        MemTable master, lines;
        t0 = Clock::now();
        for (int64_t k : keys) {
            // The bill to read is passed through this global, so it has to be set before the two
            // calls; their fourth argument, 0 or 1, picks master or detail.
            gPrintBillId = static_cast<int>(k);
            PR_GetPrintData(master, 0, 0, 0, QString());
            PR_GetPrintData(lines, 0, 0, 1, QString());
        }
        t1 = Clock::now();
        readRuns.push_back(Seconds(t0, t1));
    }
    // Each median is taken on its own, so the two may come from different repetitions. With 2 s
    // for printing and 0.5 s for reads, the share is 25 % and the ratio 4.00.
    const double print = Median(printRuns), reads = Median(readRuns);
    std::printf("receipts %d, repetitions %d (medians)\n", receipts, reps);
    std::printf("batch print to PDF      %8.3f s  %8.1f receipts/s\n", print, receipts / print);
    std::printf("bare PR_Print/ reads    %8.3f s  %8.1f receipts/s  (anchor)\n", reads, receipts / reads);
    std::printf("share spent in requests %8.1f %%   print / bare reads = %.2f\n", 100 * reads / print, print / reads);
    // Deleted by hand while `folder` still exists, so the module is gone before the directory with
    // its databases is removed.
    delete Clt_DM1;
    Clt_DM1 = nullptr;
    return 0;
}
