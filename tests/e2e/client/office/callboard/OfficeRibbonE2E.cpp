// 内部公告 and 记事本 from the real main window's ribbon, and the home page's
// notice link, against the real server: each command opens its list modally,
// owned by the main window; the link opens the notice view over the home page.
#include <QDate>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/office/callboard/Clt_CallboardList.h"
#include "client/office/callboard/Clt_CallboardQuery1.h"
#include "client/office/notebook/Clt_NoteList.h"
#include "client/office/records/ContentView.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/home/HomeLinks.h"
#include "client/shell/home/HomeRequests.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Opens the notice and note lists from the ribbon and a notice from the home page, then checks
// which notices the home page's loader returns for today. The fixture seeds one current notice
// before it opens the main window, so that the page can list it; noticeId leads from that row to
// the link and to the stored count. A modal window blocks the call that opens it, so its checks
// are handed to OnNextModal beforehand and close it themselves.
class OfficeRibbon : public MainWindowTest {
protected:
    // The home page lists the notice when the main window opens.
    OfficeRibbon() { openMainAtSetUp = false; }
    void SetUp() override {
        MainWindowTest::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so without this return the
        // insert below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // From yesterday to tomorrow, so the notice stays current even if midnight passes during
        // the run.
        const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
        const QString end = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        noticeId = static_cast<int>(server->insert(
            "INSERT INTO oa_callboard(title, content, opdate, opid, startdate, enddate, viewcnt) VALUES("
            "'停水通知', '今晚十点停水，请提前储水。\n详情见 https://example.cn/notice', '" + day.toStdString() +
            " 08:30:00', 1, '" + day.toStdString() + "', '" + end.toStdString() + "', 0)"));
        ASSERT_GT(noticeId, 0);
        openMain();
    }
    int noticeId = 0;
};

TEST_F(OfficeRibbon, BothCommandsOpenTheirListsAndTheHomePagesLinkTheNoticeView) {
    main->UpdateCommandStates();
    struct Case {
        const char* component;
        QString caption;
        const QMetaObject* window;
    } cases[] = {
        {"dxBarLargeButton15", QStringLiteral("内部公告"), &TFrm_Clt_CallboardList::staticMetaObject},
        {"dxBarLargeButton14", QStringLiteral("记事本"), &TFrm_Clt_NoteList::staticMetaObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        QAction* command = main->dxRibbon1->action(QString::fromLatin1(c.component));
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->isEnabled()) << "registered";
        bool seen = false;
        // Has to be set before trigger(), which returns only after the window has closed; Esc at
        // the end of the callback is what lets the test go on.
        OnNextModal([&](QWidget* m) {
            // Comparing the meta objects' addresses asks for exactly this class; a subclass would
            // not pass.
            seen = m->metaObject() == c.window;
            EXPECT_TRUE(seen) << m->metaObject()->className();
            EXPECT_TRUE(WaitFor([&] { return RunningJobCount(m) == 0 && m->isEnabled(); }));
            EXPECT_EQ(m->windowTitle(), c.caption);
            EXPECT_EQ(m->parentWidget(), main.get());
            QTest::keyClick(m, Qt::Key_Escape);
        });
        command->trigger();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(NoModal()) << "Esc closed it and the command freed it";
    }

    // The home page lists the current notice; its link opens the view over the page.
    auto* home = main->findChild<TFrm_XT_Welcome*>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(WaitFor([&] { return home->PageBuilds() >= 1 && RunningJobCount(home) == 0; }, 30000));
    const QString link = QStringLiteral("ShowForm_NBGG") + QString::number(noticeId);
    // The closing quote belongs to the searched text: without it the link of notice 1 would also
    // be found in that of notice 12.
    EXPECT_TRUE(home->PageText.contains(QStringLiteral("href=\"") + link + u'"')) << "the page lists the notice";
    EXPECT_TRUE(home->LinkIsLive(link)) << "the notice links are live once the view is registered";
    bool seen = false;
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_Clt_CallboardQuery1*>(m);
        ASSERT_TRUE(w) << m->metaObject()->className();
        // Set only after the cast has succeeded: the ASSERT above leaves just this callback, and
        // the check of `seen` after RunLinkAction then stops the test itself.
        seen = true;
        EXPECT_EQ(w->parentWidget(), home);
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled() && !w->AID_Tree->isVisible(); }));
        EXPECT_EQ(w->LB_Title->text(), QStringLiteral("停水通知"));
        EXPECT_TRUE(w->cxRichEdit1->toPlainText().startsWith(QStringLiteral("今晚十点停水")));
        SaveShot(w, QStringLiteral("callboard_view_from_home"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    home->RunLinkAction(HomeLinkActionOf(link));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(NoModal());
    // The row was inserted with viewcnt 0 and opened once, so the link's way to the view counts
    // like any other opening.
    EXPECT_EQ(server->scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid=" + std::to_string(noticeId)), "1");
}

// The home page's date condition on the real server: a notice is current from its start
// day to its end day, both included, whatever the times of day; one without a period never is.
class HomeNotices : public LoggedInServerTest {};

// The cases sit on the edges of the period. A notice starting at 23:30 today is listed from the
// morning on, and one that ended at 00:01 today is listed until the day is over; one that ended
// yesterday at 23:59:59 is not.
TEST_F(HomeNotices, TheHomePageListsTheNoticesCurrentToday) {
    const auto day = [](int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")).toStdString(); };
    struct Case {
        const char* title;
        std::string start, end;
        bool listed;
    } cases[] = {
        {"今天一天", day(0) + " 00:00:00", day(0) + " 00:00:00", true},
        {"今晚开始", day(0) + " 23:30:00", day(3) + " 00:00:00", true},
        {"今早结束", day(-3) + " 00:00:00", day(0) + " 00:01:00", true},
        {"跨过今天", day(-1), day(1), true},
        {"明天开始", day(1) + " 00:00:00", day(5) + " 00:00:00", false},
        {"昨天结束", day(-5) + " 00:00:00", day(-1) + " 23:59:59", false},
        {"没有期限", "", "", false},
    };
    for (const Case& c : cases) {
        const auto value = [](const std::string& d) { return d.empty() ? std::string("NULL") : "'" + d + "'"; };
        ASSERT_GT(server->insert(std::string("INSERT INTO oa_callboard(title, content, opdate, opid, startdate, enddate) VALUES('") +
                                 c.title + "', '', '2021-06-20 09:00:00', 1, " + value(c.start) + ", " + value(c.end) + ")"),
                  0);
    }
    HttpClient http;
    MemTable shown;
    LoadHomeNotices(http, shown);
    ASSERT_TRUE(shown.isOpen());
    QStringList got;
    for (int r = 0; r < shown.recordCount(); ++r) got << QString::fromStdString(shown.textAt(r, shown.fieldIndex("title")));
    QStringList want;
    // The rows went in from first to last case, so the expected list is built backwards: 跨过今天,
    // 今早结束, 今晚开始, 今天一天. All of them share one opdate, so that column cannot decide their order.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)  // newest first
        if (it->listed) want << QString::fromUtf8(it->title);
    EXPECT_EQ(got, want);
}

}  // namespace
