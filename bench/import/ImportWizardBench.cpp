// Not a test: the owner import through the wizard window against the same import without a
// window. A sheet of owners is written as CSV and turned into .xlsx by LibreOffice. First the
// wizard's run imports it into a fresh account set on the real server with no window at all
// (bench_import's run: the anchor). Then, against a second fresh server, the real main window
// is opened with its home page, 业主资料 opens the wizard from the ribbon, and the same sheet
// is chosen, mapped and imported by its buttons. Printed: both rates and their ratio, and the
// client's resident memory before the run, every 2 000 rows, after the run and after the
// wizard has closed. Nothing is asserted.
//
//   build/bin/bench_import_wizard [--rows 20000]
// (offscreen unless QT_QPA_PLATFORM names a platform; under Xvfb: QT_QPA_PLATFORM=xcb)
#include <malloc.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/import/OwnerRows.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/logic/ImportRun.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/system/HeapUse.h"
#include "client/platform/widgets/QtChinese.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/CopyTree.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/ProcessStatus.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::bench;

namespace {

double ResidentMb() { return test::ProcessStatusMb(::getpid(), "VmRSS:"); }

// The heaps' blocks in use and their free memory, MB: what grows when freed blocks cannot be reused.
std::string HeapText() {
    const struct mallinfo2 m = ::mallinfo2();
    char buf[96];
    std::snprintf(buf, sizeof buf, "(heaps: %.1f MB in use, %.1f MB free)", static_cast<double>(m.uordblks) / 1048576.0,
                  static_cast<double>(m.fordblks) / 1048576.0);
    return buf;
}


std::unique_ptr<test::RealServer> SeededServer() {
    auto server = std::make_unique<test::RealServer>();
    if (const std::string e = server->exec(SeedSql()); !e.empty() || !server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "seeding or login failed: %s\n", e.c_str());
        return nullptr;
    }
    return server;
}

// The anchor: the wizard's run over the sheet with no window; rows a second.
double WindowlessRun(const sheet::Sheet& sheet, int& imported) {
    const QStringList columns = import::MappingColumns(sheet);
    const import::Mapping mapping = import::BuildMapping(import::kOwnersKind, columns);
    HttpClient http;
    const std::string url = (gBaseUrl + QStringLiteral("AA_InputData/")).toStdString();
    import::RunHooks hooks;
    hooks.post = [&](const RequestBody& body) { return import::PostImportRow(http, url, body); };
    hooks.progress = [](int, int) {};
    hooks.addBatch = import::EachLine([&](bool failed, const QString&) { imported += failed ? 0 : 1; });
    hooks.logFailure = [](const QString&) {};
    QElapsedTimer t;
    t.start();
    import::RunDataImport(import::kOwnersKind, sheet, mapping, hooks);
    return static_cast<double>(sheet.rows.size() - 1) / (static_cast<double>(t.nsecsElapsed()) / 1e9);
}

struct WindowRun {
    bool done = false;
    int listed = 0;
    double rate = 0, before = 0, peak = 0, afterRun = 0;
};

// The sheet through the wizard the ribbon opens: chosen, mapped by its column names, imported.
void DriveWizard(TFrm_Clt_InputData1* w, const QString& book, int rows, WindowRun& out) {
    w->ChooseFile(book);
    if (!WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled() && w->Box_Sheet->count() > 0; }, 120000))
        return w->BitBtn4->click();
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    if (!WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled() && w->PageControl1->currentIndex() == 1; },
                 120000))
        return w->BitBtn4->click();
    out.before = out.peak = ResidentMb();
    std::printf("  resident memory before the run:       %8.1f MB %s\n", out.before, HeapText().c_str());
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    int nextMark = 2000;
    WaitFor(
        [&] {
            const double now = ResidentMb();
            out.peak = std::max(out.peak, now);
            while (w->ProgressBar1->value() >= nextMark && nextMark <= rows) {
                std::printf("    after %6d rows:                  %8.1f MB %s\n", nextMark, now, HeapText().c_str());
                nextMark += 2000;
            }
            return RunningJobCount(w) == 0 && w->isEnabled() && !w->ProgressBar1->isVisible();
        },
        3600 * 1000);
    out.rate = rows / (static_cast<double>(t.nsecsElapsed()) / 1e9);
    out.afterRun = ResidentMb();
    out.listed = w->ListView3->topLevelItemCount() + w->ListView2->topLevelItemCount();
    out.done = true;
    w->BitBtn4->click();
}

int Bench(int rows) {
    QTemporaryDir dir, program;
    if (!dir.isValid() || !program.isValid()) return 1;
    const auto book = OwnerWorkbook(rows, dir.path());
    if (!book) return 1;
    const sheet::ReadResult read = sheet::ReadWorkbook(book->toStdString());
    if (!sheet::IsRead(read)) return 1;

    int anchorImported = 0;
    double anchor = 0;
    {
        auto server = SeededServer();
        if (!server) return 1;
        anchor = WindowlessRun(std::get<sheet::Workbook>(read).sheets.at(0), anchorImported);
    }

    auto server = SeededServer();
    if (!server) return 1;
    gExeDir = program.path();
    if (!qvtest::CopyTree(QStringLiteral(QV_BIN_DIR "/Navigator"), program.filePath(QStringLiteral("Navigator")))) return 1;
    test::StartShell();
    std::unique_ptr<TFrm_Main> main;
    test::OpenMainWindow(main);
    auto home = [&]() -> TFrm_XT_Welcome* {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (auto* h = qobject_cast<TFrm_XT_Welcome*>(s->widget())) return h;
        return nullptr;
    };
    if (!WaitFor([&] { return home() && home()->PageBuilds() > 0; }, 60000)) {
        std::fprintf(stderr, "the home page did not open\n");
        return 1;
    }
    QTest::qWait(2000);
    const double start = ResidentMb();
    std::printf("owner import of %d rows through the wizard window, main window and home page open (%s)\n", rows,
                qPrintable(QApplication::platformName()));
    std::printf("  resident memory at the start:         %8.1f MB %s\n", start, HeapText().c_str());
    WindowRun run;
    OnNextModal([&](QWidget* modal) {
        if (auto* w = qobject_cast<TFrm_Clt_InputData1*>(modal)) DriveWizard(w, *book, rows, run);
    });
    QTimer::singleShot(0, main->dxRibbon1->action(QStringLiteral("B_B_Input_GoodsInfo")), &QAction::trigger);
    WaitFor([&] { return run.done && NoModal(); }, 3600 * 1000);
    QTest::qWait(1000);
    const double closed = ResidentMb();
    const std::string closedHeap = HeapText();
    const std::string stored = server->scalar("SELECT count(*) FROM aa_house WHERE tablecode LIKE 'B-%'");
    test::CloseMainWindow(main);
    test::StopShell();
    server.reset();
    if (!run.done) {
        std::fprintf(stderr, "the wizard did not run\n");
        return 1;
    }
    std::printf("  resident memory after the run:        %8.1f MB (at most %.1f MB during it)\n", run.afterRun,
                run.peak);
    std::printf("  resident memory after closing:        %8.1f MB %s\n", closed, closedHeap.c_str());
    std::printf("  growth from the start, after closing: %8.1f MB  (target: under 50 MB)\n", closed - start);
    std::printf("  rows listed %d, stored %s; the windowless run imported %d\n", run.listed, stored.c_str(),
                anchorImported);
    std::printf("  windowless run (bench_import's):      %10.1f rows/s  anchor\n", anchor);
    std::printf("  through the wizard window:            %10.1f rows/s\n", run.rate);
    std::printf("  ratio window / windowless:            %10.3f  (target: at least 0.5)\n", run.rate / anchor);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--rows")) rows = std::max(1, std::atoi(argv[i + 1]));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts.
    UseOwnMappingsForLargeBlocks();
    PrepareWebEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrepareChineseSystemLocale();
    HttpClient::GlobalInit();
    QApplication app(argc, argv);
    InitGlobalTexts();
    return Bench(rows);
}
