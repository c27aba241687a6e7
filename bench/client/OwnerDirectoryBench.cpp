// Not a test: the owner directory and the code-and-name picker over 100 000
// owners against the real server, each step timed from the user's action to
// the rows shown, beside the bare server read of the same request (the same
// body posted by a plain client in the same run, reply parsed, no window).
//
//   build/bin/bench_owner_directory [owners] [repetitions]
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bench/support/BenchRun.h"
#include "client/basedata/ownerlist/AA_HouseList.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;

namespace {

// The last "AA_GetPackData/" body of a table, as the window sent it.
struct Captured {
    // Held by clear, last and the request hook in main around every use of bodies, so a request
    // recorded from another thread cannot change the vector during a search.
    std::mutex m;
    std::vector<std::pair<std::string, Json>> bodies;  // table, body
    void clear() {
        std::lock_guard<std::mutex> l(m);
        bodies.clear();
    }
    // Searches from the newest entry back, so when one step reads the same table several times its
    // latest request wins. The name must match exactly, alias and letter case included; without a
    // match the result is a null Json.
    Json last(const std::string& table) {
        std::lock_guard<std::mutex> l(m);
        for (auto it = bodies.rbegin(); it != bodies.rend(); ++it)
            if (it->first == table) return it->second;
        return Json();
    }
};
// Filled by the hook that main installs. Each step clears it before acting, so that last() cannot
// hand out the body of an earlier step.
Captured gCaptured;

// Waits, handling events, until done() holds; the milliseconds it took, or -1 after 120 s.
double Until(const QElapsedTimer& t, const std::function<bool()>& done) {
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. The caller's action must therefore have begun its work before this call.
    while (!done()) {
        // The limit runs on the caller's timer, so time spent between its start and this call
        // counts too.
        if (t.elapsed() > 120000) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

using bench::Median;

// The bare read: the same body posted again by a plain client, the reply parsed into a table;
// -1 when any repetition got no reply or a refusal, so no ratio is made of a failed anchor.
double BareRead(const Json& body, int repetitions, int* rows) {
    // One client serves all repetitions and is built before the first timer starts, so its
    // construction is in none of the times.
    HttpClient http(120000, 5000);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        RequestBody b;
        // The body is copied before the timer starts; only the request and the loading of its
        // reply are measured.
        b.json() = body;
        QElapsedTimer t;
        t.start();
        const auto reply = PostRequest(http, MethodPath("AA_GetPackData"), b);
        MemTable dest;
        if (!reply) {
            std::printf("    the bare read got no reply\n");
            return -1;
        }
        // Loading into a table belongs to the measured time, because the window has to do the same
        // before it can show rows. The table is new each round, so no round profits from the one
        // before.
        if (!LoadDatacontent(*reply, "datacontent", dest)) {
            std::printf("    the bare read was refused: %s\n", MessageOr(reply, QStringLiteral("(no msg)")).toStdString().c_str());
            return -1;
        }
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // Each round overwrites the count, so the caller gets that of the last one. A null pointer
        // means the count is not wanted.
        if (rows) *rows = dest.recordCount();
    }
    return Median(times);
}

// A step's line; without its anchor there is no ratio to print, and the run ends as failed.
void Print(const char* step, double ours, double bare, int rows, const Json& body) {
    // Printed before the anchor is judged, so the body of a step whose anchor failed can be seen
    // as well. The variable only has to exist; its value is not looked at.
    if (qEnvironmentVariableIsSet("QV_BENCH_BODIES")) std::printf("    %s\n", body.dump().c_str());
    if (bare <= 0) {
        std::printf("  %-40s %9.1f ms   the anchor failed: no ratio\n", step, ours);
        std::fflush(stdout);
        std::exit(1);
    }
    // The ratio is the window's time over the bare read's: 30 ms beside 20 ms prints 1.50, so the
    // part above 1 is what the window adds.
    std::printf("  %-40s %9.1f ms   bare read %8.1f ms   ratio %6.2f   rows %d\n", step, ours, bare, ours / bare, rows);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is no number gives 0 from atoi and is raised to the minimum: "abc" runs with 1000
    // owners, and in the second place with one repetition.
    const int owners = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Has to exist before the first widget. Declared ahead of them all, it is also destroyed after
    // the local ones.
    bench::ClientBenchApp start(argc, argv);

    // The per-user grid layouts in a folder of the run's own.
    QTemporaryDir local;
    const QString gridDb = LocalDbFileName(LocalDb::GridCfg);
    if (!local.isValid() || !QFile::copy(QStringLiteral(QV_BIN_DIR "/") + gridDb, local.filePath(gridDb))) {
        std::fprintf(stderr, "the local layout file could not be prepared\n");
        return 1;
    }
    // A copied file takes over the permissions of its source, so a read-only original would give a
    // layout file that cannot be written. The owner gets both rights here.
    QFile::setPermissions(local.filePath(gridDb), QFile::ReadOwner | QFile::WriteOwner);
    // Comes after the copy and before any window is built, so the grids work on the run's own file
    // and not on the one beside the binaries.
    ConfigureLocalDbs(local.path(), {QStringLiteral("{T}_Pool_Clt_ConCfg_22.2"), QStringLiteral("{T}_Pool_Clt_GridCfg_22.2"),
                                     QStringLiteral("{T}_Pool_Clt_PrintCfg_22.2")});

    auto server = std::make_unique<test::RealServer>();
    const std::string n = std::to_string(owners);
    // All values follow from the row number i. Owner 7 becomes 业主7 with YZ7, B10000007 and phone
    // 13800000007, the second house type (7 % 3 = 1) and the third department id (7 % 5 = 2).
    // Adding the remainder to the lowest id relies on the ids being consecutive. Owners divisible
    // by ten get useflag 1.
    const std::string seeded = server->exec(
        "INSERT INTO aa_department(name, namecode, useflag) VALUES('东区', 'DQ', 0), ('西区', 'XQ', 0), "
        "('南区', 'NQ', 0), ('北区', 'BQ', 0), ('中区', 'ZQ', 0);"
        "INSERT INTO aa_housetype(parentid, name, namecode, tablecode, levelcode) VALUES(-1, '住宅', 'ZZ', 'T1', '01'),"
        " (-1, '商铺', 'SP', 'T2', '02'), (-1, '车位', 'CW', 'T3', '03');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
        "INSERT INTO aa_house(name, namecode, tablecode, phone, housetypeid, departmentid, marea, units, floors, useflag,"
        " birthday, remark) SELECT '业主' || i, 'YZ' || i, 'B' || (10000000 + i), '138' || printf('%08d', i),"
        " (SELECT min(housetypeid) FROM aa_housetype) + i % 3, (SELECT min(departmentid) FROM aa_department) + i % 5,"
        " 88.5, 1, 3, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END, '1980-05-06', '' FROM n");
    // The login is tried only after the seeding succeeded, so an empty text in the message means
    // that the login was what failed.
    if (!seeded.empty() || !server->loginAdmin().isEmpty()) {
        std::fprintf(stderr, "seeding or login failed: %s\n", seeded.c_str());
        return 1;
    }
    // Set before the first window is built. It is a child of the application object, yet it is
    // deleted by hand at the end, which also takes it out of its parent.
    Clt_DM1 = new TClt_DM1(&start.app);
    // The hook is used here only to listen: it answers false to every request and keeps the bodies
    // of the paged reads. The start of the method is compared because the name may carry a
    // trailing slash.
    SetRequestFailHook([](const QString& method, const Json& body) {
        if (method.startsWith(QStringLiteral("AA_GetPackData"))) {
            std::lock_guard<std::mutex> l(gCaptured.m);
            gCaptured.bodies.emplace_back(body.value("tablename", std::string()), body);
        }
        return false;
    });
    std::printf("owner directory and code-and-name picker, %d owners (one in ten out of use), median of %d:\n", owners,
                reps);

    // Open to the first page: the column set-up, both trees and the paged read.
    std::vector<double> opens;
    // Every repetition builds a new window, so the column set-up and the filling of both trees are
    // paid for each time and not just in the first round.
    for (int i = 0; i < reps; ++i) {
        gCaptured.clear();
        QElapsedTimer t;
        t.start();
        auto* w = new TFrm_AA_HouseList();
        w->show();
        const double ms = Until(t, [&] {
            // Shown means more than an ended job: the table is open with at least one row, both
            // trees have more than one node and the activity indicator is hidden.
            return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.isOpen() &&
                   w->List->cxGrid1->rowCount() > 0 && w->TreeView1->nodeCount() > 1 && w->TreeView2->nodeCount() > 1 &&
                   !w->AID_Detail1->isVisible();
        });
        if (ms < 0) {
            std::printf("the directory did not show its first page within 120 s\n");
            return 1;
        }
        opens.push_back(ms);
        // Deleted after its time is taken, so the tear-down is not measured and the next round
        // starts without an older window.
        delete w;
    }
    // Must equal the table name in the window's request to the letter, as last() compares whole
    // strings.
    const std::string view = "v_aa_houseList a";
    // Each round cleared the list, so this is the request of the last window opened.
    Json firstPage = gCaptured.last(view);
    int rows = 0;
    {
        const double bare = BareRead(firstPage, reps, &rows);
        Print("open to the first page", Median(opens), bare, rows, firstPage);
    }

    // This window stays for all the directory steps that follow; its first load is waited for but
    // not counted.
    auto* w = new TFrm_AA_HouseList();
    w->show();
    // Leaves out the row and node counts that the opening step asks for, so that a search without
    // any hit also counts as finished.
    auto idle = [&] {
        return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.isOpen() && !w->AID_Detail1->isVisible();
    };
    QElapsedTimer t0;
    t0.start();
    Until(t0, idle);
    // Clicks the button once per repetition and gives back the median with the last request sent.
    // Nothing is undone between clicks, so the next-page button goes on from page to page and the
    // anchor repeats the last of these reads.
    auto timeClick = [&](QWidget* button) {
        std::vector<double> times;
        Json body;
        for (int i = 0; i < reps; ++i) {
            gCaptured.clear();
            QElapsedTimer t;
            t.start();
            // The click is delivered before this call returns, so the button's handler has already
            // run when idle is first tested.
            QTest::mouseClick(button, Qt::LeftButton);
            times.push_back(Until(t, idle));
            body = gCaptured.last(view);
        }
        return std::make_pair(Median(times), body);
    };
    auto [turn, turnBody] = timeClick(w->List->SpBtNext);
    {
        const double bare = BareRead(turnBody, reps, &rows);
        Print("page turn (下一页)", turn, bare, rows, turnBody);
    }

    w->ComboBox1->setCurrentIndex(0);  // 模糊查询
    // Among 100000 owners eleven names contain this text: number 4321 and numbers 43210 to 43219.
    // Of these 43210 is divisible by ten and so out of use.
    w->Edit1->setText(QStringLiteral("业主4321"));
    auto [fuzzy, fuzzyBody] = timeClick(w->SpeedButton3);
    {
        const double bare = BareRead(fuzzyBody, reps, &rows);
        Print("模糊查询 业主4321", fuzzy, bare, rows, fuzzyBody);
    }
    w->Edit1->clear();
    // Searches once more with the empty text and drops the times, so the step that shows all rows
    // is not narrowed by the name above.
    timeClick(w->SpeedButton3);

    // Showing every row is the costliest step, so it runs half as often: 5 repetitions become 2,
    // and 1 stays 1.
    const int allReps = std::max(1, reps / 2);
    std::vector<double> alls;
    Json allBody;
    for (int i = 0; i < allReps; ++i) {
        gCaptured.clear();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w->List->SpBtAll, Qt::LeftButton);
        alls.push_back(Until(t, idle));
        if (i == 0) std::printf("    全部 shows %d rows\n", w->List->cxGrid1->rowCount());
        allBody = gCaptured.last(view);
        // Goes back to the first page so that each round starts from a short list. The wait has a
        // timer of its own and stays out of the measured times.
        QTest::mouseClick(w->List->SpBtFirst, Qt::LeftButton);
        QElapsedTimer t2;
        t2.start();
        Until(t2, idle);
    }
    {
        // Uses the reduced count as well, so both medians rest on the same number of rounds.
        const double bare = BareRead(allBody, allReps, &rows);
        Print("全部 (every owner in use)", Median(alls), bare, rows, allBody);
    }
    delete w;

    // The code-and-name picker on an owner box, as the receipt entry holds it.
    QWidget host;
    // The host owns the box and the panel, and the panel owns the picker frame, so none of them is
    // deleted by hand.
    auto* box = new PopupEdit(&host);
    auto* panel = new QFrame(&host);
    panel->resize(600, 260);
    panel->hide();
    auto* frame = new TFrm_AA_TwoQuery(panel);
    AttachTwoQuery(frame, box, QStringLiteral("v_aa_houselist"), QStringLiteral("houseid"));
    host.resize(900, 300);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) std::printf("the picker's host was not shown\n");
    auto pickerIdle = [&] { return !frame->Reading() && RunningJobCount(frame) == 0 && frame->FDM_Pop.isOpen(); };
    std::vector<double> firsts, searches;
    Json pickBody, searchBody;
    // Differs from the directory's table name in one letter's case, following the name passed to
    // AttachTwoQuery above.
    const std::string pickerView = "v_aa_houselist a";
    for (int i = 0; i < reps; ++i) {
        gCaptured.clear();
        box->setFocus();
        QElapsedTimer t;
        t.start();
        QTest::keyClick(box, Qt::Key_F4);
        firsts.push_back(Until(t, pickerIdle));
        pickBody = gCaptured.last(pickerView);
        // Cleared between the two halves of a round, so the search body cannot be the one of the
        // first page.
        gCaptured.clear();
        // The text is set before the timer starts; the time runs from the Return key. With 100000
        // owners 111 codes begin this way: YZ777, YZ7770 to YZ7779 and YZ77700 to YZ77799.
        frame->Edit1->setText(QStringLiteral("YZ777"));
        QElapsedTimer t2;
        t2.start();
        QTest::keyClick(frame->Edit1, Qt::Key_Return);
        searches.push_back(Until(t2, pickerIdle));
        searchBody = gCaptured.last(pickerView);
        // Escape and one pass over the waiting events end the round, so the next F4 starts from
        // the same state.
        QTest::keyClick(frame->Edit1, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    {
        const double bare = BareRead(pickBody, reps, &rows);
        Print("picker: first page", Median(firsts), bare, rows, pickBody);
    }
    {
        const double bare = BareRead(searchBody, reps, &rows);
        Print("picker: search YZ777", Median(searches), bare, rows, searchBody);
    }

    // The hook goes first, then Clt_DM1 while the application object still lives, and the server
    // last. The pointer is cleared so that nothing can reach the deleted object.
    SetRequestFailHook({});
    delete Clt_DM1;
    Clt_DM1 = nullptr;
    server.reset();
    return 0;
}
