// The online upgrade against a web server in the test: a signed package is
// started, a package with a bad signature or a wrong hash is refused and
// removed, and the message options decide what the user is told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/Base64.h"
#include "client/shell/upgrade/Clt_OnlineUpgrade.h"
#include "tests/support/client/TestWebServer.h"
#include "client/platform/upgrade/UpdateSigning.h"
#include "client/shell/upgrade/UpgradeFlow.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using upgrade::testing::TestWebServer;

namespace {

// Holds what a run needs: a web server, a temporary folder and two key pairs. The updater is given
// only the public half of keys, so whatever is signed with other must be refused. A package that
// was really started is recognised by the marker file, not by the reported outcome alone.
class OnlineUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        marker = tmp.filePath(QStringLiteral("marker"));
        // Only the path is set here; the folder is not created by the fixture.
        downloads = tmp.filePath(QStringLiteral("upgrade"));
        // A harmless setup program: it leaves a marker file when it runs.
        package = "#!/bin/sh\necho started > '" + marker.toStdString() + "'\n";
        keys = upgrade::GenerateKeyPair();
        other = upgrade::GenerateKeyPair();
    }
    // Builds the information for a package and signs both with one key. The default build
    // 2031010101 is above the 2021062601 that Source() reports as installed, so an upgrade is
    // offered unless a test passes a lower or equal build.
    upgrade::UpdateInfo Signed(const std::string& bytes, const upgrade::KeyPair& by, std::int64_t build = 2031010101) {
        upgrade::UpdateInfo info;
        info.version = "22.2.9.3101";
        info.build = build;
        info.fileName = "cltupdate.sh";
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(upgrade::SignPackage(bytes, by.secretKey, &info));
        return info;
    }
    // The information and the served bytes are separate arguments, so a test can serve something
    // other than what was signed.
    void Publish(const upgrade::UpdateInfo& info, const std::string& served) {
        web.Put("/down/c/clt.inf", upgrade::SerializeUpdateInfo(info));
        web.Put("/down/c/" + info.fileName, served);
    }
    UpgradeSource Source() const {
        UpgradeSource s;
        s.infoUrl = QString::fromStdString(web.Url("/down/c/clt.inf"));
        s.settings.publicKey = Base64Encode(keys.publicKey);
        s.settings.responseTimeoutMs = 5000;
        s.downloadDir = downloads;
        s.currentBuild = 2021062601;
        return s;
    }
    // Takes address, build and folder from Source(), so runs through RunUpgrade and runs through
    // the windows check the same setup.
    UpgradeRequest Request(UpgradeMessages messages) const {
        const UpgradeSource s = Source();
        return UpgradeRequest{s.infoUrl.toStdString(), s.currentBuild, s.downloadDir.toStdString(), messages, nullptr};
    }
    bool MarkerWritten() const {
        // The package runs as a process of its own and may finish after the upgrade has reported
        // success. The shell also creates the file before echo writes to it, so the size is
        // checked as well as the existence.
        return WaitFor([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }, 10000);
    }
    // Hidden entries count too, so a partial download left under a dotted name would be noticed.
    bool DownloadsEmpty() const { return QDir(downloads).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir tmp;
    QString marker, downloads;
    std::string package;
    upgrade::KeyPair keys, other;
    TestWebServer web;
};

// Prompts that record what the user would have been asked and told.
struct Recorder {
    QStringList asked, told;
    bool answer = true;
    UpgradePrompts prompts() {
        UpgradePrompts p;
        // The prompts keep a pointer to this recorder, so it must outlive the run that uses them.
        p.ask = [this](const QString& q) {
            asked << q;
            return answer;
        };
        p.inform = [this](const QString& t) { told << t; };
        return p;
    }
};

}  // namespace

TEST_F(OnlineUpgradeTest, SignedPackageIsAskedForDownloadedAndStarted) {
    Publish(Signed(package, keys), package);
    upgrade::Updater updater(Source().settings);
    Recorder r;
    const UpgradeResult result = RunUpgrade(updater, Request(kRibbonUpgradeMessages), r.prompts());
    EXPECT_EQ(result.outcome, UpgradeOutcome::Started) << result.message.toStdString();
    ASSERT_EQ(r.asked.size(), 1);
    // Only the beginning is compared; the question may go on after it.
    EXPECT_TRUE(r.asked[0].startsWith(QStringLiteral("发现新版本 22.2.9.3101，是否立即升级？")));
    EXPECT_TRUE(r.told.isEmpty());
    EXPECT_EQ(result.setupPath, QDir(downloads).filePath(QStringLiteral("cltupdate.sh")));
    EXPECT_TRUE(MarkerWritten());
}

// Each case breaks one thing and leaves the rest valid, so that a refusal can be traced to a
// single check. All cases run both silently and with the ribbon's messages, since the options may
// change what is told but not what is refused.
TEST_F(OnlineUpgradeTest, BadSignatureOrHashIsRefusedRemovedAndNeverStarted) {
    struct Case {
        const char* name;
        std::function<void()> publish;
    };
    const Case cases[] = {
        {"signed by another key",
         [&] {
             upgrade::UpdateInfo i = Signed(package, other);
             ASSERT_TRUE(upgrade::SignInfo(keys.secretKey, &i));  // only the package's own signature is wrong
             Publish(i, package);
         }},
        {"wrong hash",
         [&] {
             upgrade::UpdateInfo i = Signed(package, keys);
             i.sha256 = upgrade::Sha256Hex("another program");
             // The information is signed again after its hash was altered; otherwise its own
             // signature would fail first and the hash comparison would not be reached.
             ASSERT_TRUE(upgrade::SignInfo(keys.secretKey, &i));
             Publish(i, package);
         }},
        {"bytes changed on the server",
         [&] { Publish(Signed(package, keys), std::string(package.size(), '#')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the files of the case before, so each case is judged on what it publishes
        // itself.
        web.Clear();
        c.publish();
        for (UpgradeMessages messages : {UpgradeMessages(0), kRibbonUpgradeMessages}) {
            upgrade::Updater updater(Source().settings);
            Recorder r;
            const UpgradeResult result = RunUpgrade(updater, Request(messages), r.prompts());
            EXPECT_EQ(result.outcome, UpgradeOutcome::DownloadFailed);
            EXPECT_TRUE(DownloadsEmpty()) << "the refused file is removed";
            if (messages == 0) {
                EXPECT_TRUE(r.told.isEmpty() && r.asked.isEmpty()) << "start-up tells nothing";
            } else {
                ASSERT_EQ(r.told.size(), 1);
                EXPECT_TRUE(r.told[0].startsWith(QStringLiteral("下载升级程序失败！"))) << r.told[0].toStdString();
            }
        }
    }
    // Checked once after all six runs, as one started package would have left the marker for good.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(OnlineUpgradeTest, MessagesFollowTheOptions) {
    struct Case {
        const char* name;
        // Publishes what the case needs and returns the request, so it has to run again after each
        // clearing of the server.
        std::function<UpgradeRequest()> request;
        UpgradeOutcome outcome;
        const char* ribbonText;  // what the ribbon's command tells; start-up tells nothing
    };
    const Case cases[] = {
        {"no newer build",
         [&] {
             // The offered build equals the installed one, 2021062601, and equal counts as not
             // newer.
             Publish(Signed(package, keys, 2021062601), package);
             return Request(0);
         },
         UpgradeOutcome::NoUpdate, "当前已是最新版本，无需升级！"},
        {"no information file", [&] { return Request(0); }, UpgradeOutcome::NoInfoFile, "没有找到可用的升级信息文件！"},
        {"unreachable",
         [&] {
             UpgradeRequest q = Request(0);
             // Nothing listens on this port, so the connection itself fails, which is a different
             // outcome from a server that answers without the file.
             q.infoUrl = "http://127.0.0.1:" + std::to_string(upgrade::testing::ClosedTcpPort()) + "/c/clt.inf";
             return q;
         },
         UpgradeOutcome::HostUnreachable, "连接升级服务器失败！"},
        {"no public key installed",
         [&] {
             // The package is properly signed; only the public key is taken away below. Without a
             // key the outcome is the same as without an information file.
             Publish(Signed(package, keys), package);
             return Request(0);
         },
         UpgradeOutcome::NoInfoFile, "没有找到可用的升级信息文件！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (UpgradeMessages messages : {UpgradeMessages(0), kRibbonUpgradeMessages}) {
            web.Clear();
            UpgradeRequest q = c.request();
            q.messages = messages;
            upgrade::UpdaterSettings settings = Source().settings;
            // The key belongs to the updater's settings and not to the request, so this case is
            // picked out by its name; changing the name in the table means changing it here.
            if (std::string(c.name) == "no public key installed") settings.publicKey.clear();
            upgrade::Updater updater(settings);
            Recorder r;
            const UpgradeResult result = RunUpgrade(updater, q, r.prompts());
            EXPECT_EQ(result.outcome, c.outcome);
            if (messages == 0) {
                EXPECT_TRUE(r.told.isEmpty());
            } else {
                ASSERT_EQ(r.told.size(), 1);
                EXPECT_TRUE(r.told[0].startsWith(QString::fromUtf8(c.ribbonText))) << r.told[0].toStdString();
            }
        }
    }
    // A No to the question downloads nothing.
    web.Clear();
    Publish(Signed(package, keys), package);
    upgrade::Updater updater(Source().settings);
    Recorder no;
    no.answer = false;
    EXPECT_EQ(RunUpgrade(updater, Request(kRibbonUpgradeMessages), no.prompts()).outcome, UpgradeOutcome::Declined);
    EXPECT_TRUE(no.told.isEmpty());
    // Passes when the folder was never created as well as when it exists but holds nothing.
    EXPECT_FALSE(QDir(downloads).exists() && !DownloadsEmpty());
}

TEST_F(OnlineUpgradeTest, StartupWindowUpgradesSilentlyBehindItsTrayIcon) {
    Publish(Signed(package, keys), package);
    TFrm_Clt_OnlineUpgrade form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("在线升级"));
    EXPECT_EQ(form.size(), QSize(294, 155));
    EXPECT_EQ(form.ImageList1.size(), 4);
    EXPECT_EQ(form.TrayTimer.interval(), 500);
    ASSERT_EQ(form.PopupMenu1->actions().size(), 1);
    EXPECT_EQ(form.PopupMenu1->actions()[0]->text(), QStringLiteral("退出系统"));
    form.QuitOnClose = false;
    form.Source = Source();
    // A counter and not a flag, so a second call would be noticed too.
    int started = 0;
    form.OnStarted = [&] { ++started; };
    form.StartUpgrade();
    // The result is read only after the run has ended.
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }, 20000));
    EXPECT_EQ(form.LastResult.outcome, UpgradeOutcome::Started) << form.LastResult.message.toStdString();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(MarkerWritten());
    // The two sides must be opposite: with a tray the form stays hidden, without one it has to be
    // visible.
    EXPECT_EQ(form.isVisible(), !QSystemTrayIcon::isSystemTrayAvailable())
        << "the form shows itself only where no tray icon can be seen";
    EXPECT_TRUE(NoModal());
}

TEST_F(OnlineUpgradeTest, AFailedStartupUpgradeTellsNothingAndWaitsForTheExit) {
    // As in the refusal test, the package's signature comes from the other key while the
    // information is signed again with the right one, so the run gets as far as the download.
    upgrade::UpdateInfo bad = Signed(package, other);
    ASSERT_TRUE(upgrade::SignInfo(keys.secretKey, &bad));
    Publish(bad, package);
    TFrm_Clt_OnlineUpgrade form;
    form.QuitOnClose = false;
    form.Source = Source();
    int started = 0;
    form.OnStarted = [&] { ++started; };
    form.StartUpgrade();
    ASSERT_TRUE(WaitFor([&] { return !form.Running(); }, 20000));
    EXPECT_EQ(form.LastResult.outcome, UpgradeOutcome::DownloadFailed);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(NoModal()) << "every message is off";
    EXPECT_TRUE(DownloadsEmpty());
    // Only a form that shows itself has its text and button checked: the failure stands in the
    // label, as no message box opens, and the button hides the form.
    if (form.ShowsItself) {
        EXPECT_TRUE(form.LB_State->text().startsWith(QStringLiteral("下载升级程序失败！")));
        form.BitBtn_Exit->click();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(OnlineUpgradeTest, RibbonCheckAsksAndClosesTheMainWindowAfterTheStart) {
    Publish(Signed(package, keys), package);
    QWidget main;
    // The helper is not deleted here. It removes itself when its run is over, so after Start() the
    // raw pointer must not be used; the guarded pointer below turns null at that moment and serves
    // as the sign of the end.
    auto* check = new TOnlineUpgradeCheck(&main);
    check->Source = Source();
    QStringList asked, told;
    check->Ask = [&](const QString& q) {
        asked << q;
        return true;
    };
    check->Inform = [&](const QString& t) { told << t; };
    int closed = 0;
    // Counts the calls where the program would close its main window; nothing is closed in the
    // test.
    check->OnStarted = [&] { ++closed; };
    QPointer<TOnlineUpgradeCheck> alive = check;
    check->Start();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 20000)) << "the helper ends with its run";
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(MarkerWritten());
}

// The main thread is busy when the second half of the package comes: that
// progress step and the end of the run (which removes the progress dialog)
// wait together, and the end must not be handled while the step is being shown.
TEST_F(OnlineUpgradeTest, TheEndOfTheRunMeetingAProgressStepLeavesNoDialogBehind) {
    std::string big = package;
    // Adds 4000 lines of 56 bytes, 224000 bytes in all. They begin with # and are comments to the
    // shell, so the package still runs and writes its marker.
    for (int i = 0; i < 4000; ++i) big += "# padding of the package, so that it comes in two parts\n";
    const upgrade::UpdateInfo info = Signed(big, keys);
    web.Put("/down/c/clt.inf", upgrade::SerializeUpdateInfo(info));
    // The server sends the first half and holds the rest until Release(). The signature covers the
    // whole, so the package is valid once both halves have arrived.
    web.PutHeld("/down/c/" + info.fileName, big, big.size() / 2);
    QWidget main;
    main.show();
    auto* check = new TOnlineUpgradeCheck(&main);
    check->Source = Source();
    check->Ask = [](const QString&) { return true; };
    check->Inform = [](const QString&) {};
    QPointer<TOnlineUpgradeCheck> alive = check;
    check->Start();
    // A value above 0 shows that the first half was handled; releasing earlier could let both
    // halves arrive as one step.
    ASSERT_TRUE(WaitFor([&] {
        auto* dialog = main.findChild<QProgressDialog*>();
        return dialog && dialog->isVisible() && dialog->value() > 0;
    }, 20000)) << "the first half is shown";
    // First in the queue: a step that posts another event while the waiting ones are
    // handled, as the timers and sockets of the program do all the time.
    QMetaObject::invokeMethod(
        &main, [&main] { QMetaObject::invokeMethod(&main, [] {}, Qt::QueuedConnection); }, Qt::QueuedConnection);
    web.Release();
    // Sleeping instead of waiting with WaitFor keeps this thread from handling events, so the
    // progress step and the end of the run pile up behind the step posted above.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }, 20000));
    // The dialog is looked up as a child of the main window, so one created late, after the helper
    // had gone, would be found here.
    EXPECT_EQ(main.findChild<QProgressDialog*>(), nullptr);
    EXPECT_TRUE(MarkerWritten());
}
