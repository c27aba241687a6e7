// The home page window: its load job against a stand-in server, the page it
// writes and shows in the web view, its links, and the print-style
// synchronisation it runs. The web view parts are skipped when Qt WebEngine
// cannot start on this machine.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "client/platform/widgets/ActivityIndicator.h"
#include "common/Base64.h"
#include "common/text/GbkText.h"
#include "tests/client/shell/home/HomeTestSupport.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/localdb/PrintCfg.h"
#include "tests/support/client/WindowWaits.h"
#include "client/shell/home/XT_Welcome.h"

using namespace qv;
using hometest::AppServer;
using hometest::ProgramFolder;
using hometest::TableSpec;

namespace {

const TableSpec kNotices{hometest::kNoticeFields,
                         {{"电梯<维保>通知", "物业前台", "2024-03-01 09:05:00", "9"},
                          {"缴费时间调整", "财务部", "2024-02-27 18:00:00", "7"}}};

// The values follow kWarnCountFields and differ from one another, so a swapped column shows: 88
// belongs to 预收余额, 3 to 收费提醒 and 1 to 生日提醒.
const TableSpec kWarn{hometest::kWarnCountFields, {{"1234.5", "0", "88", "4", "3", "2", "1"}}};

// Makes one print-style row per file name. The values in the braces are evaluated from left to
// right, so the style name and the number after it get the same n before it grows: the second file
// is 收据样式2 with number 2.
TableSpec Styles(std::initializer_list<const char*> files) {
    TableSpec s{hometest::kPrintStyleFields, {}};
    int n = 1;
    for (const char* f : files)
        s.rows.push_back({f, "2024-03-01 10:00:00", "收据样式" + std::to_string(n), "收据", "收款收据",
                          std::to_string(n++), "0", "0", "2", "False", "", "张三", "1"});
    return s;
}

// Base64 has neither quotes nor backslashes, so the content can stand in the JSON text without
// escaping.
std::string FileReply(const std::string& bytes) {
    return R"({"result":[{"filecontent":")" + Base64Encode(bytes) + R"(","msg":""}]})";
}

// Runs a script in the page and waits for its result.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
    // runJavaScript returns at once and hands over the result later, so the wait has to keep the
    // event loop running. Without an answer within 10 seconds the invalid value is returned, which
    // reads as an empty text or 0.
    QVariant out;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
    });
    WaitFor([&] { return done; }, 10000);
    return out;
}

// Holds what a window needs for its whole life: the program folder, the server and the lists its
// callbacks write to. The window itself belongs to the test body and is gone before these members
// are, so callbacks that capture the fixture stay valid.
class HomeWindowTest : public ::testing::Test {
protected:
    // The replies must be in place before Open, because showing the window starts the load. A test
    // that wants other answers replaces them before it opens the window.
    void SetUp() override {
        app.table("AA_GetPackData", kNotices);
        app.table("XT_Warn", kWarn);
        app.table("PR_Warn", Styles({"ss_receipt1.fr3", "ss_receipt2.fr3"}));
        app.reply("AA_GetFile", FileReply("<TfrxReport/>"));
        gMainClientWidth = 1100;
        gMainClientHeight = 680;
    }
    // The window as the main window makes it; the links' commands are recorded.
    std::unique_ptr<TFrm_XT_Welcome> Open() {
        // The callbacks are set before the window is shown, since the page built by the load
        // depends on them: without OpenNotice the notice links are greyed.
        auto w = std::make_unique<TFrm_XT_Welcome>();
        w->RunRibbonCommand = [this](const QString& c) { ran << QStringLiteral("ribbon ") + c; };
        w->OpenNotice = [this](QWidget*, const QString& k) { ran << QStringLiteral("notice ") + k; };
        w->OpenWarnListOf = [this](QWidget*, int kind) { ran << QStringLiteral("warn %1").arg(kind); };
        // Each question is recorded and answered with yes.
        w->AskQuestion = [this](const QString& q) {
            asked << q;
            return true;
        };
        w->Inform = [this](const QString& t) { told << t; };
        w->resize(1100, 680);
        w->show();
        return w;
    }
    // PageBuilds counts over the whole life of the window, so a test that waits for a second build
    // passes 2. The job count is checked too, so that no job of the window is still running when
    // the test goes on.
    bool Loaded(TFrm_XT_Welcome* w, int builds = 1) {
        return WaitFor([&] { return w->PageBuilds() >= builds && RunningJobCount(w) == 0; });
    }
    // True once the view shows the page; false when the web engine cannot run here.
    bool ViewShowsPage(TFrm_XT_Welcome* w) {
        // A blank page also reports "complete", so the element mainTable is asked for as well.
        return WaitFor([&] {
            return RunScript(w->Page, QStringLiteral("document.readyState")).toString() == QLatin1String("complete") &&
                   RunScript(w->Page, QStringLiteral("document.getElementById('mainTable') ? 1 : 0")).toInt() == 1;
        }, 20000);
    }
    // A missing page file gives empty bytes.
    QByteArray PageFileBytes(TFrm_XT_Welcome* w) {
        QFile f(w->PageFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first, so it is made before the server and removed after it.
    ProgramFolder folder;
    AppServer app;
    QStringList ran, asked, told;
};

}  // namespace

TEST_F(HomeWindowTest, LoadsNoticesCountsAndStylesIntoThePageFile) {
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("导航窗口"));
    // Both styles the server names are still unknown to the local database, so both wait to be
    // taken over.
    EXPECT_EQ(w->StyleUpdateCount, 2);
    // The file is GBK and is decoded before it is compared with the text the window keeps.
    const QString page = QString::fromStdString(GbkToUtf8(PageFileBytes(w.get()).toStdString()));
    EXPECT_EQ(page, w->PageText);
    EXPECT_TRUE(page.contains(QStringLiteral("1、电梯&lt;维保&gt;通知(物业前台 发布于 2024-03-01 09:05)")));
    for (const char* part : {"需更新打印样式<span class=\"dark\"><b>(2)</b>", "当前欠款<span class=\"red\"><b>(1234.5)</b>",
                             "收费提醒<span class=\"green\"><b>(3)</b>", "生日提醒<span class=\"deeppink\"><b>(1)</b>"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(part))) << part;
    // What was asked of the server, in the job's order.
    std::vector<std::string> order;
    // The paths end with a slash, so the search starts before that last character and finds the
    // slash ahead of the method: ".../PR_Warn/" gives "PR_Warn/".
    for (const auto& r : app.server.requests()) order.push_back(r.path.substr(r.path.rfind('/', r.path.size() - 2) + 1));
    EXPECT_EQ(order, (std::vector<std::string>{"AA_GetPackData/", "PR_Warn/", "XT_Warn/"}));
    const auto notices = hometest::BodyOf(app.calls("AA_GetPackData").at(0));
    EXPECT_EQ(notices.value("tablename", ""), "v_oa_callboard");
    EXPECT_EQ(notices.value("fldname", ""), "title,by_op,opdate,callboardid");
    EXPECT_EQ(notices.value("sort", ""), "callboardid desc");
    // Style 23 gives a date as yyyy-mm-dd, so comparing the texts compares the days. The time of
    // day drops out, and a notice counts on its first and its last day as well.
    EXPECT_EQ(notices.value("condition", ""),
              "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
              "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)");
    // The activity indicator must be gone once the load has ended.
    EXPECT_FALSE(w->AID_Tree->isVisible());

    // All checks up to here work without the web engine; only what follows needs it.
    if (!ViewShowsPage(w.get())) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    const QString shown = RunScript(w->Page, QStringLiteral("document.body.innerText")).toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("电梯<维保>通知"))) << "the title shows as typed";
    EXPECT_TRUE(shown.contains(QStringLiteral("预收余额(88)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("收据汇总统计")));
    // The style sheet and the pictures beside the page were found.
    EXPECT_EQ(RunScript(w->Page, QStringLiteral("getComputedStyle(document.querySelector('.red')).color")).toString(),
              QStringLiteral("rgb(214, 40, 40)"));
    // A picture that could not be loaded has a natural width of 0.
    EXPECT_GT(RunScript(w->Page, QStringLiteral("document.querySelector('img.menuImage').naturalWidth")).toInt(), 0);
    EXPECT_EQ(RunScript(w->Page, QStringLiteral("typeof setFullHeight")).toString(), QStringLiteral("function"));
}

TEST_F(HomeWindowTest, LinksClickedInTheViewRunTheirCommands) {
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    if (!ViewShowsPage(w.get())) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    const QUrl page = w->Page->url();
    // An empty expectation marks a link that runs nothing.
    const std::pair<const char*, const char*> clicks[] = {
        {"ShowForm_SJKD", "ribbon B_Y_NewYmx"}, {"ShowForm_DYPZ", "ribbon B_T_Dypz"}, {"ShowForm_SRTX", "warn 7"},
        {"ShowForm_YZTX", "warn 8"},           {"ShowForm_NBGG7", "notice 7"},      {"ShowForm_DQQK", ""},
    };
    for (auto [link, expected] : clicks) {
        SCOPED_TRACE(link);
        ran.clear();
        // The script is done before the program hears of the click, so the command is waited for.
        // The closing 1 gives the script a plain result.
        RunScript(w->Page, QStringLiteral("document.querySelector('a[href=\"%1\"]').click(); 1").arg(QLatin1String(link)));
        if (*expected) {
            ASSERT_TRUE(WaitFor([&] { return !ran.isEmpty(); }, 5000));
            EXPECT_EQ(ran, QStringList{QString::fromUtf8(expected)});
        } else {
            // A link that runs nothing: a live link clicked after it is the first thing that runs.
            RunScript(w->Page, QStringLiteral("document.querySelector('a[href=\"ShowForm_DYPZ\"]').click(); 1"));
            ASSERT_TRUE(WaitFor([&] { return !ran.isEmpty(); }, 5000));
            EXPECT_EQ(ran, QStringList{QStringLiteral("ribbon B_T_Dypz")});
        }
        EXPECT_EQ(w->Page->url(), page) << "every link is cancelled: the page stays";
    }
}

TEST_F(HomeWindowTest, ALinkWhoseWindowClosedIsNoLongerHighlighted) {
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    if (!ViewShowsPage(w.get())) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    for (const char* link : {"ShowForm_NBGG7", "ShowForm_SRTX"}) {
        SCOPED_TRACE(link);
        ran.clear();
        // As a mouse click leaves it: the link has the focus while its window is open.
        ASSERT_EQ(RunScript(w->Page, QStringLiteral("var a = document.querySelector('a[href=\"%1\"]'); a.focus(); a.click();"
                                                    "document.activeElement === a ? 1 : 0")
                                         .arg(QLatin1String(link)))
                      .toInt(),
                  1);
        ASSERT_TRUE(WaitFor([&] { return !ran.isEmpty(); }, 5000));
        // When nothing has the focus the active element is the body. The focus is taken away after
        // the command has run, so this is waited for as well.
        EXPECT_TRUE(WaitFor([&] {
            return RunScript(w->Page, QStringLiteral("document.activeElement === document.body ? 1 : 0")).toInt() == 1;
        }, 5000)) << RunScript(w->Page, QStringLiteral("document.activeElement.outerHTML")).toString().toStdString();
    }
}

TEST_F(HomeWindowTest, LinksWithoutTheirWindowAreGreyedAndTakeNoClick) {
    // The window is made here and not by Open, which would set OpenNotice.
    auto w = std::make_unique<TFrm_XT_Welcome>();
    w->RunRibbonCommand = [this](const QString& c) { ran << QStringLiteral("ribbon ") + c; };
    w->CommandAvailable = [](const QString& c) { return c == QLatin1String("B_S_SysSet"); };
    // No notice view in this program: OpenNotice stays unset.
    w->resize(1100, 680);
    w->show();
    ASSERT_TRUE(Loaded(w.get()));
    // Two of these lead to ribbon commands that CommandAvailable turns down, B_B_ChargeList and
    // B_Y_NewYmx; the notice link has no view to open.
    for (const char* off : {"ShowForm_SFXM", "ShowForm_SJKD", "ShowForm_NBGG7"})
        EXPECT_TRUE(w->PageText.contains(QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\"%1\"").arg(QLatin1String(off)))) << off;
    // ShowForm_XTSZ leads to the one command that is available. The other two need no ribbon
    // command and stay live.
    for (const char* on : {"ShowForm_XTSZ", "ShowForm_SRTX", "ShowForm_DYYS"})
        EXPECT_TRUE(w->PageText.contains(QStringLiteral("<a href=\"%1\"").arg(QLatin1String(on)))) << on;

    if (!ViewShowsPage(w.get())) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    // This style keeps the mouse off the link, but a click made by a script still goes through, so
    // the program's side is tested separately below.
    EXPECT_EQ(RunScript(w->Page, QStringLiteral("getComputedStyle(document.querySelector('a.off')).pointerEvents"))
                  .toString(),
              QStringLiteral("none"));
    // Even reached by a script, a greyed link opens nothing: the live link clicked after it is
    // the only command that runs.
    RunScript(w->Page, QStringLiteral("document.querySelector('a[href=\"ShowForm_SFXM\"]').click(); 1"));
    RunScript(w->Page, QStringLiteral("document.querySelector('a[href=\"ShowForm_XTSZ\"]').click(); 1"));
    ASSERT_TRUE(WaitFor([&] { return !ran.isEmpty(); }, 5000));
    EXPECT_EQ(ran, QStringList{QStringLiteral("ribbon B_S_SysSet")});
}

TEST_F(HomeWindowTest, SynchronisesWaitingStylesAndRebuildsThePage) {
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    ASSERT_EQ(w->StyleUpdateCount, 2);
    // The action is run directly and not by a click in the view, so this test needs no working web
    // engine.
    w->RunLinkAction(HomeLinkActionOf(QStringLiteral("ShowForm_DYYS")));
    ASSERT_TRUE(WaitFor([&] { return w->SyncRuns() == 1; }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("是否确定同步打印样式？")});
    EXPECT_EQ(told, QStringList{QStringLiteral("同步成功！")});
    // The synchronisation is followed by a load of its own, which makes the second page.
    ASSERT_TRUE(Loaded(w.get(), 2));
    // The server still names the same two styles; the count falls to 0 because the local database
    // now has them.
    EXPECT_EQ(w->StyleUpdateCount, 0);
    EXPECT_TRUE(w->PageText.contains(QStringLiteral("需更新打印样式<span class=\"dark\"><b>(0)</b>")));
    LocalDbConnection conn(LocalDb::PrintCfg);
    ASSERT_TRUE(conn.open());
    std::optional<PrintCfgRow> row;
    // Reads the second row back from the local database, to see that the whole list was taken over
    // and not only its first style.
    ASSERT_TRUE(ReadPrintCfgByFile(conn, QStringLiteral("ss_receipt2.fr3"), row));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stylename, QStringLiteral("收据样式2"));
    // The template itself is stored under Print in the program folder.
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("Print/ss_receipt2.fr3"))));
    EXPECT_TRUE(w->isEnabled());

    // With nothing waiting the link asks nothing (the question would come before the call returns).
    asked.clear();
    w->RunLinkAction(HomeLinkActionOf(QStringLiteral("ShowForm_DYYS")));
    EXPECT_TRUE(asked.isEmpty());
    // The counter stays at the one run from before, so no second synchronisation was finished.
    EXPECT_EQ(w->SyncRuns(), 1);
}

TEST_F(HomeWindowTest, AFailedTemplateSaysSoAfterThePageIsRebuilt) {
    // Replaces the reply given in SetUp: the file name in the request decides, so the first
    // template arrives and the second is answered with a message and no content.
    app.on("AA_GetFile", [](const httplib::Request& req, httplib::Response& res) {
        const bool first = req.body.find("ss_receipt1.fr3") != std::string::npos;
        res.set_content(first ? FileReply("A") : std::string(R"({"result":[{"filecontent":"","msg":"没有文件"}]})"),
                        "application/json");
    });
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    w->RunLinkAction(HomeLinkActionOf(QStringLiteral("ShowForm_DYYS")));
    ASSERT_TRUE(WaitFor([&] { return w->SyncRuns() == 1; }));
    EXPECT_EQ(told, QStringList{QStringLiteral("同步失败！")});
    ASSERT_TRUE(Loaded(w.get(), 2)) << "the page shows what was taken over";
    // The first style was taken over in spite of the failure; only the second still waits.
    EXPECT_EQ(w->StyleUpdateCount, 1);
}

TEST_F(HomeWindowTest, WithoutCountsThePageIsNotRebuilt) {
    app.reply("XT_Warn", R"({"result":[{"datacontent":"","msg":"拒绝"}]})");
    app.reply("AA_GetPackData", R"({"result":[{"datacontent":""}]})");
    auto w = Open();
    // Loaded would wait for a page that is not built here, so the end of the job is told by the
    // request for the counts and by no job running.
    ASSERT_TRUE(WaitFor([&] { return app.calls("XT_Warn").size() == 1 && RunningJobCount(w.get()) == 0; }));
    EXPECT_EQ(w->PageBuilds(), 0);
    EXPECT_FALSE(QFile::exists(w->PageFile()));
    EXPECT_TRUE(told.isEmpty() && asked.isEmpty()) << "nothing is said";

    // The notices failing alone still gives the page, with its one item.
    app.table("XT_Warn", kWarn);
    // Only the counts answer now, the notices still fail. No page was built before, so one build
    // is enough for Loaded.
    w->StartLoadJob();
    ASSERT_TRUE(Loaded(w.get()));
    EXPECT_TRUE(w->PageText.contains(QStringLiteral("暂无内部公告！")));
}

// The notices scroll upwards a whole line at a time (the page is drawn anew once a line, not
// for every pixel), from below the box out at its top; the page holds no marquee.
TEST_F(HomeWindowTest, NoticesScrollUpwardsALineAtATime) {
    auto w = Open();
    ASSERT_TRUE(Loaded(w.get()));
    if (!ViewShowsPage(w.get())) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    EXPECT_EQ(RunScript(w->Page, QStringLiteral("document.getElementsByTagName('marquee').length")).toInt(), 0);
    // Reads the upward shift from the list's inline style as a number of pixels, or null if no
    // such shift is set.
    const QString offset = QStringLiteral(
        "(function(){var t=document.querySelector('#noticeScroll ul').style.transform;"
        "var m=/translateY\\((-?[0-9.]+)px\\)/.exec(t);return m?Number(m[1]):null;})()");
    const QVariant first = RunScript(w->Page, offset);
    ASSERT_TRUE(first.isValid() && !first.isNull());
    // A shift as large as the box is high puts the first line just below its lower edge.
    EXPECT_EQ(first.toInt(), RunScript(w->Page, QStringLiteral("document.getElementById('noticeScroll').clientHeight")).toInt())
        << "it starts below the box";
    QVariant next;
    ASSERT_TRUE(WaitFor([&] { return (next = RunScript(w->Page, offset)).toInt() != first.toInt(); }, 20000));
    // A box 260 pixels high, for example, gives 260 first and 236 next.
    EXPECT_EQ(first.toInt() - next.toInt(), 24) << "one line up";
}

// While nothing of the page can be seen the view draws nothing (the page is hidden to the web
// engine): covered whole by another child window, its own window minimised, or the main window
// minimised. A window covering part of it leaves it drawing.
TEST_F(HomeWindowTest, ThePageIsNotDrawnWhileNothingOfItCanBeSeen) {
    QMainWindow main;
    auto* area = new QMdiArea;
    // As the main window's: a window opens at its own size beside a maximised one.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    main.setCentralWidget(area);
    main.resize(1000, 700);
    main.show();
    // The main window must really be on the screen first, or the page would count as unseen for
    // that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto home = Open();
    // The subwindow takes over the widget and the main window owns the area, so the unique_ptr has
    // to let go or the window would be deleted twice.
    TFrm_XT_Welcome* w = home.release();
    QMdiSubWindow* frame = area->addSubWindow(w);
    frame->showMaximized();
    ASSERT_TRUE(Loaded(w));
    if (!ViewShowsPage(w)) GTEST_SKIP() << "Qt WebEngine does not run on this machine";
    // Asks the page itself, while Page->isVisible gives the state on the Qt side; the two must
    // agree.
    auto state = [&] { return RunScript(w->Page, QStringLiteral("document.visibilityState")).toString(); };
    ASSERT_TRUE(WaitFor([&] { return w->Page->isVisible(); }));
    EXPECT_EQ(state(), QStringLiteral("visible"));

    auto* part = area->addSubWindow(new QWidget);
    part->setGeometry(0, 0, 300, 200);
    part->show();
    // There is no change to wait for here, so a short wait gives a wrong hiding time to happen.
    QTest::qWait(50);
    EXPECT_TRUE(w->Page->isVisible()) << "partly covered";

    auto* cover = area->addSubWindow(new QWidget);
    // The window gets exactly the visible area of the MDI area, so nothing of the maximised home
    // window shows beside it.
    cover->setGeometry(area->viewport()->rect());
    cover->show();
    ASSERT_TRUE(WaitFor([&] { return !w->Page->isVisible(); })) << "covered whole";
    EXPECT_EQ(state(), QStringLiteral("hidden"));
    cover->close();
    ASSERT_TRUE(WaitFor([&] { return w->Page->isVisible(); })) << "uncovered";
    EXPECT_EQ(state(), QStringLiteral("visible"));

    frame->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !w->Page->isVisible(); })) << "its window minimised";
    // Drawing has to come back by itself after each of the three ways of hiding, so every step is
    // undone before the next begins.
    frame->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return w->Page->isVisible(); }));

    main.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return !w->Page->isVisible(); })) << "the main window minimised";
    main.showNormal();
    ASSERT_TRUE(WaitFor([&] { return w->Page->isVisible(); })) << "the main window back";
}
