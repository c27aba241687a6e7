// The server-tool jobs of the main window: refresh, clock and backup, with the boxes and the
// save dialog stood in for.
#include "tests/client/shell/settings/SettingsWindowsSupport.h"

#include <QLabel>
#include <QPushButton>

#include "client/core/jobs/WindowHelpers.h"

using namespace settings_test;

namespace {

// ---- server tools ----

class ServerToolsJobs : public SettingsWindows {
protected:
    void SetUp() override {
        SettingsWindows::SetUp();
        main.resize(400, 300);
        main.show();
        tools = TServerTools::Of(&main);
        tools->Inform = [this](const QString& t) { shown << t; };
        tools->AskQuestion = [this](const QString& q) {
            asked << q;
            return answer;
        };
        tools->AskSavePath = [this](QWidget*, const QString& proposed) {
            proposals << proposed;
            return savePath;
        };
    }
    bool idle() { return RunningJobCount(&main) == 0 && main.isEnabled(); }

    QWidget main;
    TServerTools* tools = nullptr;
    QStringList shown, asked, proposals;
    bool answer = true;
    QString savePath;
};

TEST_F(ServerToolsJobs, RefreshShowsTheOutcome) {
    EXPECT_EQ(TServerTools::Of(&main), tools) << "one instance per main window";
    server.reply(kMethods + "XT_Refresh/", R"({"result":[{"msg":""}]})");
    RefreshServerViews(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }));
    EXPECT_EQ(shown[0], QStringLiteral("刷新成功！"));
    EXPECT_EQ(Json::parse(requestsTo("XT_Refresh/").at(0).body)["refreshflag"], "0");

    tools->SyncClock = [] { return QStringLiteral("刷新失败！"); };
    RefreshComputerClock(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2 && idle(); }));
    EXPECT_EQ(shown[1], QStringLiteral("刷新失败！"));
    EXPECT_EQ(tools->RefreshFlag, 3);
    EXPECT_EQ(requestsTo("XT_Refresh/").size(), 1u);
}

TEST_F(ServerToolsJobs, ClockFromALocalTimeServer) {
    sntp::testing::ChronyServer chrony;
    if (const std::string why = chrony.Start(); !why.empty()) GTEST_SKIP() << why;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Other]\ntimeserver=127.0.0.1\ntimeserverport=%1\n").arg(chrony.port()).toUtf8());
    f.close();
    // The machine's clock is stood in for; the question and answer are real.
    std::atomic<int> set{0};
    tools->SyncClock = [ini, &set] {
        return SyncClockFromTimeServer(ini, [&set](std::chrono::nanoseconds) {
            ++set;
            return qv::Status::Ok();
        });
    };
    RefreshComputerClock(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }));
    EXPECT_EQ(shown[0], QStringLiteral("刷新成功！"));
    EXPECT_EQ(set, 1);
    EXPECT_TRUE(requestsTo("XT_Refresh/").empty());
}

TEST_F(ServerToolsJobs, BackupQuestionOnlyForAdministrators) {
    server.reply(kMethods + "XT_BakMyData/", R"({"result":[{"msg":"","backfile":"backup/1_20210626140309.bak"}]})");
    gRoleName = QStringLiteral("收费员");
    gRightDetail = QStringLiteral("0102503");
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }));
    EXPECT_EQ(shown[0], QStringLiteral("备份成功！已备份到服务器电脑上：backup/1_20210626140309.bak"));
    EXPECT_TRUE(asked.isEmpty());

    // Without the right the command is refused before anything is sent.
    gRightDetail = QStringLiteral("0102502");
    box.expect();
    BackupAccountData(&main);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, RightRefusalText(QStringLiteral("0102503")));
    EXPECT_EQ(requestsTo("XT_BakMyData/").size(), 1u);

    // An administrator is asked; No, or a cancelled save dialog, downloads nothing.
    gRoleName = QStringLiteral("管理员权限");
    answer = false;
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 1 && idle(); }));
    EXPECT_TRUE(proposals.isEmpty());
    answer = true;
    savePath.clear();
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 2 && idle(); }));
    EXPECT_EQ(proposals, QStringList{QStringLiteral("1_20210626140309.bak")});

    // A refused backup shows the server's text and asks nothing.
    server.reply(kMethods + "XT_BakMyData/", R"({"result":[{"msg":"磁盘已满","backfile":""}]})");
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2 && idle(); }));
    // The declined download before it fetched and showed nothing.
    EXPECT_TRUE(requestsTo("AA_GetFile/").empty());
    EXPECT_EQ(shown[1], QStringLiteral("磁盘已满"));
    EXPECT_EQ(asked.size(), 2);
}

// The runs of inked pixel rows of a picture of text, {first row, last row}
// each: a line shown (a wrapped line and its low marks may make more than one).
std::vector<std::pair<int, int>> InkedRuns(const QImage& img) {
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int y = 0; y < img.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < img.width() && !inked; ++x) inked = qGray(img.pixel(x, y)) < 128;
        if (inked && !inRun) runs.push_back({y, y});
        if (inked) runs.back().second = y;
        inRun = inked;
    }
    return runs;
}

TEST_F(ServerToolsJobs, BackupQuestionLeavesTwoEmptyLinesBeforeTheQuestion) {
    server.reply(kMethods + "XT_BakMyData/", R"({"result":[{"msg":"","backfile":"backup/1_20210626140309.bak"}]})");
    gRoleName = QStringLiteral("管理员权限");
    gRightDetail = QStringLiteral("0102503");
    tools->AskQuestion = [](const QString& q) { return ShowQuestion(q); };  // the box the operator sees
    QString text;
    std::vector<std::pair<int, int>> runs;
    int lineSpacing = 0;
    OnNextModal([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_TRUE(box);
        text = box->text();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        lineSpacing = label->fontMetrics().lineSpacing();
        runs = InkedRuns(label->grab().toImage());
        box->button(QMessageBox::No)->click();
    });
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty() && idle(); }));
    EXPECT_EQ(text, BackupDoneQuestion(QStringLiteral("backup/1_20210626140309.bak")));
    // The question is the last line; above it, two empty lines of blank rows.
    ASSERT_GE(runs.size(), 2u);
    const int blank = runs.back().first - runs[runs.size() - 2].second - 1;
    EXPECT_GE(blank, 2 * lineSpacing - 2) << "blank rows above the question, line spacing " << lineSpacing;
    EXPECT_TRUE(proposals.isEmpty());
}

}  // namespace
