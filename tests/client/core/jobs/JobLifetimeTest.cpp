// A window's jobs and the window's life: one copy of a job at a time, and a
// modal dialog on the stack, as its openers hold it, whose modal loop returns
// only after every job of its own has ended, however the dialog ended.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <future>

#include "client/core/jobs/Closures.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// A dialog with data of its own that its jobs use, as the client's dialogs use their clients and tables.
class JobDialogUnderTest : public QDialog {
public:
    std::atomic<int> uses{0};
};

// The same job code each time it is called: counts its runs, shows itself in a first
// step when asked to, then waits to be let go.
void StartBlockedJob(QWidget* w, std::atomic<int>& runs, std::shared_future<void> released,
                     std::atomic<int>* shown = nullptr) {
    StartJob(w, [&runs, released, shown] {
        ++runs;
        if (shown) Synchronize([shown] { ++*shown; });
        released.wait();
    });
}

}  // namespace

TEST(JobLifetime, AJobIsStartedOnceUntilItsFirstStepShowsIt) {
    QWidget w;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0}, otherRuns{0};
    StartBlockedJob(&w, runs, released);
    StartBlockedJob(&w, runs, released);  // as a second handler of the same key press
    // Another job of the window, and the same job for another window, start as always.
    StartJob(&w, [&otherRuns, released] {
        ++otherRuns;
        released.wait();
    });
    QWidget other;
    StartBlockedJob(&other, runs, released);
    ASSERT_TRUE(WaitFor([&] { return runs == 2 && otherRuns == 1; }));
    EXPECT_EQ(RunningJobCount(&w), 2);
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0 && RunningJobCount(&other) == 0; }));
    EXPECT_EQ(runs, 2);

    // Once its first step has shown it (a wait window, a message), the job may start
    // again: a retry after that message.
    std::promise<void> second;
    std::shared_future<void> secondReleased = second.get_future().share();
    std::atomic<int> shown{0};
    StartBlockedJob(&w, runs, secondReleased, &shown);
    ASSERT_TRUE(WaitFor([&] { return shown == 1; }));
    StartBlockedJob(&w, runs, secondReleased, &shown);
    ASSERT_TRUE(WaitFor([&] { return runs == 4 && shown == 2; }));
    second.set_value();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
}

namespace {

enum class EndedBy {
    StepOfTheJobThatGoesOn,  // a job's step accepts the dialog, then the job still uses it
    StepOfAnotherJob,        // one job accepts the dialog while another still uses it
    MainThread,              // 取消 while a light read runs
};

struct LifetimeCase {
    const char* name;
    EndedBy by;
};
void PrintTo(const LifetimeCase& c, std::ostream* os) { *os << c.name; }


class DialogOnTheStack : public ::testing::TestWithParam<LifetimeCase> {};

}  // namespace

TEST_P(DialogOnTheStack, ItsModalLoopReturnsOnlyAfterItsJobsHaveEnded) {
    const EndedBy by = GetParam().by;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto letGo = [&release] { QTimer::singleShot(100, [&release] { release.set_value(); }); };
    std::atomic<int> bodiesEnded{0};
    int jobsAtReturn = -1, endedAtReturn = -1, usesAtReturn = -1;
    {
        JobDialogUnderTest dlg;
        QTimer::singleShot(0, &dlg, [&] {
            if (by == EndedBy::StepOfTheJobThatGoesOn) {
                StartJob(&dlg, [&] {
                    Synchronize([&] {
                        dlg.accept();
                        letGo();
                    });
                    released.wait();
                    ++dlg.uses;
                    ++bodiesEnded;
                });
                return;
            }
            StartJob(&dlg, [&] {
                released.wait();
                ++dlg.uses;
                ++bodiesEnded;
            });
            if (by == EndedBy::StepOfAnotherJob) {
                StartJob(&dlg, [&] {
                    Synchronize([&] {
                        dlg.accept();
                        letGo();
                    });
                    ++bodiesEnded;
                });
            } else {
                letGo();
                dlg.reject();
            }
        });
        dlg.exec();
        jobsAtReturn = RunningJobCount(&dlg);
        endedAtReturn = bodiesEnded;
        usesAtReturn = dlg.uses;
        // Whatever the outcome, nothing may use the dialog once it goes.
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&dlg) == 0; }));
    }
    EXPECT_EQ(jobsAtReturn, 0);
    EXPECT_EQ(endedAtReturn, by == EndedBy::StepOfAnotherJob ? 2 : 1);
    EXPECT_EQ(usesAtReturn, 1);
}

INSTANTIATE_TEST_SUITE_P(Ends, DialogOnTheStack,
                         ::testing::Values(LifetimeCase{"StepOfTheJobThatGoesOn", EndedBy::StepOfTheJobThatGoesOn},
                                           LifetimeCase{"StepOfAnotherJob", EndedBy::StepOfAnotherJob},
                                           LifetimeCase{"MainThread", EndedBy::MainThread}),
                         [](const ::testing::TestParamInfo<LifetimeCase>& i) { return std::string(i.param.name); });
