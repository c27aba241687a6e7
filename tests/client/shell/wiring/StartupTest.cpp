// The start-up run: its steps in order, and an exception escaping any of them
// shown in the system's words, after which the run ends with 0 and nothing
// further starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <stdexcept>

#include "client/core/session/Globals.h"
#include "client/shell/wiring/Startup.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellTestHelpers.h"

using namespace qv;

namespace {

// Drives RunStartup with fake steps and checks which of them ran, in what order, and what message
// box came up. RecordedSteps hands out callbacks that write to its own list and set the global
// connection, login and build values, and the build values decide between the login path and the
// upgrade path. The parameterised fixture makes one step throw per run. Those globals are shared
// by the whole process, so the tests put the flags back, and AnswerNextBox is called before
// RunStartup so that a box is caught.
enum class Throws { Nothing, StdException, OtherException };

// Steps that succeed and note that they ran; the one named throws as asked.
struct RecordedSteps {
    QStringList ran;
    QString failing;
    Throws how = Throws::Nothing;
    bool serverNewer = false;

    // The name is recorded before the throw, so a failing step is still the last entry in ran.
    void step(const char* name) {
        ran << QString::fromLatin1(name);
        if (failing != QLatin1String(name)) return;
        if (how == Throws::StdException) throw std::runtime_error("磁盘已满");
        if (how == Throws::OtherException) throw 42;
    }
    // The callbacks capture this, so the RecordedSteps must stay in place and outlive the
    // StartupSteps it returns.
    StartupSteps steps() {
        StartupSteps s;
        s.prepare = [this] { step("prepare"); };
        s.singleCopy = [this] { return step("singleCopy"), true; };
        s.localFiles = [this] { return step("localFiles"), QString(); };
        s.dataModule = [this] { return step("dataModule"), QString(); };
        s.connect = [this] {
            step("connect");
            gConnected = true;
            // A server build one above the client's leads to runUpgrade in place of login and
            // runMain; equal builds lead to login.
            gServerBuild = gClientBuild + (serverNewer ? 1 : 0);
        };
        s.login = [this] {
            step("login");
            gLoggedIn = true;
        };
        s.runMain = [this] { step("runMain"); };
        s.runUpgrade = [this] { step("runUpgrade"); };
        return s;
    }
};

struct FailingStep {
    const char* step;
    Throws how;
    bool serverNewer;
    const char* shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FailingStep's
// namespace.
void PrintTo(const FailingStep& c, std::ostream* os) { *os << c.step; }

class StartupRun : public ::testing::TestWithParam<FailingStep> {
protected:
    void SetUp() override {
        gConnected = gLoggedIn = false;
    }
    void TearDown() override {
        gConnected = gLoggedIn = false;
        gServerBuild = 0;
    }
};

}  // namespace

TEST(StartupRunInOrder, EveryStepOnceAndNoMessage) {
    RecordedSteps r;
    auto box = AnswerNextBox();
    EXPECT_EQ(RunStartup(r.steps()), 0);
    EXPECT_EQ(r.ran, (QStringList{"prepare", "singleCopy", "localFiles", "dataModule", "connect", "login", "runMain"}));
    // Pending events run first, so a box that was only queued would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->seen);
    r.ran.clear();
    r.serverNewer = true;
    // The first run's login left this set, and the second run has to start logged out.
    gLoggedIn = false;
    EXPECT_EQ(RunStartup(r.steps()), 0);
    EXPECT_EQ(r.ran, (QStringList{"prepare", "singleCopy", "localFiles", "dataModule", "connect", "runUpgrade"}));
    gConnected = gLoggedIn = false;
}

TEST(StartupRunInOrder, AnotherRunningCopyEndsTheRunSilentlyWithItsOwnExitCode) {
    RecordedSteps r;
    StartupSteps s = r.steps();
    // The comma operator records the step and then returns false, the answer that stops the run.
    s.singleCopy = [&r] { return r.step("singleCopy"), false; };
    auto box = AnswerNextBox();
    EXPECT_EQ(RunStartup(s), kExitAnotherCopyRuns);
    EXPECT_NE(kExitAnotherCopyRuns, 0);
    EXPECT_EQ(r.ran, (QStringList{"prepare", "singleCopy"}));
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->seen);
}

TEST_P(StartupRun, AnExceptionOfAStepIsShownAndEndsTheRun) {
    const FailingStep c = GetParam();
    RecordedSteps r;
    r.failing = QString::fromLatin1(c.step);
    r.how = c.how;
    r.serverNewer = c.serverNewer;
    auto box = AnswerNextBox();
    // Starts at -1 so that the 0 expected below can only come from RunStartup.
    int result = -1;
    EXPECT_NO_THROW(result = RunStartup(r.steps()));
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QString::fromUtf8(c.shown));
    EXPECT_EQ(r.ran.last(), r.failing) << "nothing runs after the failed step";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Only the runUpgrade row sets serverNewer, since that step is not reached otherwise. An
// OtherException row throws an int, which carries no text, hence 未知错误. The step also names the
// test, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupRun,
    ::testing::Values(FailingStep{"prepare", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"singleCopy", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"localFiles", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"dataModule", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"connect", Throws::OtherException, false, "系统启动失败！详细信息：未知错误"},
                      FailingStep{"login", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"runMain", Throws::StdException, false, "系统启动失败！详细信息：磁盘已满"},
                      FailingStep{"runUpgrade", Throws::OtherException, true, "系统启动失败！详细信息：未知错误"}),
    [](const ::testing::TestParamInfo<FailingStep>& i) { return std::string(i.param.step); });
