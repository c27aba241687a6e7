// Jobs, synchronised steps and the wait window, under the offscreen platform.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <future>

#include "client/core/session/Clt_DM2.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "common/DatasetStream.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WaitUntil.h"
#include "tests/support/client/FakeServer.h"
#include "tests/client/core/jobs/TestWindows.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Gives a test its own wait window, published through the global that the job code uses. Jobs run
// on threads of their own and reach the windows through steps on the main thread, so a test must
// keep the event loop turning with WaitFor until RunningJobCount is 0.
class Jobs : public ::testing::Test {
protected:
    void SetUp() override {
        InitGlobalTexts();
        // The member and the global name the same window, so what a test reads through wait is
        // what the job steps show and hide.
        wait = new TFrm_WaitLoading1();
        Frm_WaitLoading1 = wait;
    }
    // Runs after the test body's local windows have gone. The global is cleared so that it does
    // not dangle, and the address so that the next test does not call a server that has ended.
    void TearDown() override {
        delete wait.data();
        Frm_WaitLoading1 = nullptr;
        gBaseUrl.clear();
    }
    // Turns null by itself if the window is deleted elsewhere; the delete in TearDown then does
    // nothing.
    QPointer<TFrm_WaitLoading1> wait;
};

// Builds the server's answer to a load: one row per key, so {1, 2, 3} gives 小区1 to 小区3 and a
// datacount of "3". The datapage stays "7" whatever the keys, a value that a test can recognise
// when it comes back as the paging counter.
std::string Departments(std::initializer_list<int> keys) {
    MemTable t;
    t.addField("departmentid", FieldType::Int32);
    t.addField("name", FieldType::WideString, 40);
    t.open();
    for (int k : keys) {
        t.append();
        t.field("departmentid").setInteger(k);
        t.field("name").setString("小区" + std::to_string(k));
        t.post();
    }
    // The encoded table is put between the quotes as it is, without JSON escaping, so the encoding
    // must not produce quotes or backslashes.
    return R"({"result":[{"datacontent":")" + EncodeDatacontent(t) + R"(","datapage":"7","datacount":")" +
           std::to_string(keys.size()) + R"("}]})";
}

bool NoModalOpen() { return QApplication::activeModalWidget() == nullptr; }

}  // namespace

TEST_F(Jobs, LoadAgainstAStoppedServerShowsTheWaitThenLeavesTheWindowUsable) {
    StalledListener stopped;
    gBaseUrl = QStringLiteral("http://127.0.0.1:%1/QRVSrv/22.2/TServerMethods1/").arg(stopped.port());
    TestListWindow w(2500);
    w.show();
    w.activateWindow();
    // Keyboard focus exists only in an active window; without this wait the focus check at the end
    // could fail for a reason unrelated to the job.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QStringList texts, times;
    QTimer probe;
    // Samples the wait window from the main thread while WaitFor turns the event loop. Whenever
    // the wait window is visible, the list window under it must be disabled.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!wait || !wait->isVisible()) return;
        texts << wait->LB_Content->text();
        times << wait->LB_Time->text();
        EXPECT_FALSE(w.isEnabled());
    });
    probe.start(50);
    w.StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    probe.stop();

    // Without one sample the wait was not shown, and texts.last() on an empty list would be
    // invalid; the assertion ends the test first.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("正在加载数据，请稍候......"));
    // The first digit must be 1 to 9, so 用时0秒 does not match while 用时1秒 or 用时12秒 does. One match
    // proves that the clock advanced while the load hung.
    const QRegularExpression seconds(QStringLiteral("^用时[1-9][0-9]*秒$"));
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](const QString& t) { return seconds.match(t).hasMatch(); }))
        << times.join(u' ').toStdString();
    EXPECT_FALSE(wait->isVisible());
    // Hiding the wait window also puts its clock back, so the next wait does not open with the old
    // seconds.
    EXPECT_EQ(wait->LB_Time->text(), QStringLiteral("用时0秒"));
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(w.hasFocus() || w.isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(NoModalOpen());
    EXPECT_FALSE(w.FDM_Master.isOpen());
    EXPECT_EQ(w.model->rowCount(), 0);
    EXPECT_TRUE(w.filled);  // the fill step still ran, on an empty table
}

TEST_F(Jobs, LoadFillsTheGridAndSelectsTheFirstRow) {
    FakeServer s;
    s.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/", Departments({1, 2, 3}));
    gBaseUrl = QString::fromStdString(s.url("/QRVSrv/22.2/TServerMethods1/"));
    TestListWindow w;
    w.show();
    w.StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    EXPECT_EQ(w.model->rowCount(), 3);
    // The current cell and the selection are separate states in Qt, so both are checked.
    EXPECT_EQ(w.grid->currentIndex().row(), 0);
    EXPECT_TRUE(w.grid->selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(w.pagesSeenInStep, 7);  // the step saw its own job's paging counter
}

// The answer "no" takes the same path as an empty one: the record is carried into the list and no
// message appears. The first editor ends by closing, the second stays open and is prepared for the
// next record.
TEST_F(Jobs, SaveThatChangedNothingIsHandledLikeSuccess) {
    TestEditor e;
    e.save = [] { return QStringLiteral("no"); };
    // This editor lives on the stack; Qt must not delete it when the save closes it.
    e.setAttribute(Qt::WA_DeleteOnClose, false);
    e.show();
    e.StartSaveJob(SaveEnd::Close);
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&e) == 0; }));
    EXPECT_EQ(e.carried, 1);
    EXPECT_EQ(e.closed, 1);
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(NoModalOpen());

    TestEditor next;
    next.save = [] { return QString(); };
    next.show();
    next.StartSaveJob(SaveEnd::Next);
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&next) == 0; }));
    EXPECT_EQ(next.carried, 1);
    EXPECT_EQ(next.prepared, 1);
    EXPECT_TRUE(next.isVisible());
    EXPECT_TRUE(next.isEnabled());
}

// A refusal text is shown word for word, while an exception becomes the fixed 保存失败！ and its own
// "boom" is not shown. Either way the editor stays open and its record is not carried over.
TEST_F(Jobs, SaveMessageIsShownAfterTheWaitWindowHasGone) {
    struct Case {
        const char* name;
        std::function<QString()> save;
        QString shown;
    };
    const Case cases[] = {
        {"server message", [] { return QStringLiteral("名称【东区】已存在！"); }, QStringLiteral("名称【东区】已存在！")},
        {"exception", []() -> QString { throw std::runtime_error("boom"); }, QStringLiteral("保存失败！")},
    };
    for (const Case& c : cases) {
        TestEditor e;
        e.save = c.save;
        e.show();
        e.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        // Focus starts away from the edit, so finding it there afterwards proves that the failure
        // handling moved it.
        e.other->setFocus();
        QString caption, text;
        // Both flags start at the opposite of what is expected, so a handler that did not run
        // cannot pass.
        bool waitVisible = true, editorEnabled = false;
        OnNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            ASSERT_TRUE(box) << c.name;
            caption = box->windowTitle();
            text = box->text();
            waitVisible = wait->isVisible();
            editorEnabled = e.isEnabled();
            box->accept();
        });
        e.StartSaveJob(SaveEnd::Close);
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&e) == 0; })) << c.name;
        EXPECT_EQ(caption, QStringLiteral("提示")) << c.name;
        EXPECT_EQ(text, c.shown) << c.name;
        EXPECT_FALSE(waitVisible) << c.name;
        EXPECT_TRUE(editorEnabled) << c.name;
        EXPECT_EQ(e.carried, 0) << c.name;  // not carried into the list
        EXPECT_EQ(e.closed, 0) << c.name;
        EXPECT_TRUE(e.isVisible()) << c.name;
        EXPECT_EQ(e.focusWidget(), e.edit) << c.name;
        EXPECT_EQ(e.edit->cursorPosition(), e.edit->text().size()) << c.name;
    }
}

TEST_F(Jobs, MultiRowDeleteListsEachRefusedRow) {
    FakeServer s;
    s.reply("/QRVSrv/22.2/TServerMethods1/AA_GetPackData/", Departments({10, 20, 30, 40, 50}));
    // Answers from the condition alone: keys 10 and 50 get a non-empty msg, which counts as a
    // refusal, and other keys an empty one, which counts as deleted.
    s.on("/QRVSrv/22.2/TServerMethods1/AA_Delete1/", [](const httplib::Request& req, httplib::Response& res) {
        const auto cond = nlohmann::json::parse(req.body)["condition"].get<std::string>();
        if (cond == "departmentid=50" || cond == "departmentid=10")
            res.set_content(R"({"result":[{"msg":"\u8be5\u5c0f\u533a\u5df2\u88ab\u4f7f\u7528\uff0c\u4e0d\u80fd\u5220\u9664\uff01"}]})",
                            "application/json");
        else
            res.set_content(R"({"result":[{"msg":""}]})", "application/json");
    });
    gBaseUrl = QString::fromStdString(s.url("/QRVSrv/22.2/TServerMethods1/"));
    TestListWindow w;
    w.show();
    w.StartLoadJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    ASSERT_EQ(w.model->rowCount(), 5);

    w.selectRows({0, 2, 4});  // rows 1, 3 and 5 of the grid
    QString memo, caption;
    // The handler runs while the failure window is open, and its Escape key is what closes that
    // window and lets the job end.
    OnNextModal([&](QWidget* m) {
        auto* dlg = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
        ASSERT_TRUE(dlg);
        caption = dlg->windowTitle();
        memo = dlg->Memo1->toPlainText();
        EXPECT_TRUE(w.isEnabled());  // the wait step ran before
        qv::test::SaveShot(dlg, QStringLiteral("qv_failed_records"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    w.StartDeleteJob();
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    EXPECT_EQ(caption, QStringLiteral("提示"));
    // Lines follow the order of the requests, from the bottom row up: key 50 is row 5 and key 10
    // is row 1. Row 3 was deleted and leaves no line.
    EXPECT_EQ(memo, QStringLiteral("序号5：该小区已被使用，不能删除！\n序号1：该小区已被使用，不能删除！\n"));
    // The job's own text keeps \r\n, whereas the memo gives line ends back as \n.
    EXPECT_EQ(w.failureText,
              QStringLiteral("序号5：该小区已被使用，不能删除！\r\n序号1：该小区已被使用，不能删除！\r\n"));
    ASSERT_EQ(w.FDM_Master.recordCount(), 4);  // 30 went, 10 and 50 stayed
    EXPECT_EQ(w.FDM_Master.findRow({"departmentid"}, {Value{int64_t(30)}}), -1);
    std::vector<std::string> order;
    // The server also recorded the load request, so the deletes are picked out by path. Working
    // upwards, the removal of 30 from row 3 cannot shift 10 in row 1.
    for (const auto& r : s.requests())
        if (r.path.find("AA_Delete1") != std::string::npos)
            order.push_back(nlohmann::json::parse(r.body)["condition"].get<std::string>());
    EXPECT_EQ(order, (std::vector<std::string>{"departmentid=50", "departmentid=30", "departmentid=10"}));
    EXPECT_TRUE(NoModalOpen());
}

// A refusal and an exception differ: key 3 is refused and the batch goes on, key 2 throws and the
// batch stops, so key 1 is not sent. The refusal collected before the exception is still listed.
TEST_F(Jobs, ExceptionStopsTheBatchAndIsTheLastLine) {
    TestListWindow w;
    w.show();
    std::vector<SelectedRow> rows = {{1, 1}, {2, 2}, {3, 3}};
    std::vector<int64_t> sent;
    QString memo;
    OnNextModal([&](QWidget* m) {
        memo = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)->Memo1->toPlainText();
        static_cast<QDialog*>(m)->reject();
    });
    // The job borrows the test's locals by reference, so the wait for RunningJobCount to reach 0
    // must come before they go out of scope.
    StartJob(&w, [&] {
        MultiRowJobSteps s;
        s.request = [&](const SelectedRow& r) -> QString {
            sent.push_back(r.key);
            if (r.key == 3) return QStringLiteral("拒绝");
            throw std::runtime_error("连接中断");
        };
        RunMultiRowJob(w.steps, gTextDeleting, rows, s);
    });
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    EXPECT_EQ(sent, (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(memo, QStringLiteral("序号3：拒绝\n操作失败：连接中断！\n"));
    EXPECT_TRUE(w.isEnabled());
}

// Batch updates word their lines apart from deletes.
TEST_F(Jobs, BatchUpdateWordsItsFailureLinesApart) {
    TestListWindow w;
    w.show();
    std::vector<SelectedRow> rows = {{1, 1}, {2, 2}, {3, 3}};
    QString memo;
    OnNextModal([&](QWidget* m) {
        memo = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)->Memo1->toPlainText();
        static_cast<QDialog*>(m)->reject();
    });
    QString result;
    StartJob(&w, [&] {
        MultiRowJobSteps s;
        s.wording = FailureWording::Update;
        // One outcome per row, taken from the bottom: 3 is refused, 2 succeeds and adds no line, 1
        // throws and adds the closing line.
        s.request = [](const SelectedRow& r) -> QString {
            if (r.key == 3) return QStringLiteral("门牌号【A101】已存在，请重新输入！");
            if (r.key == 2) return QString();
            throw std::runtime_error("连接中断");
        };
        // Written on the job's thread and read by the test after the job has ended.
        result = RunMultiRowJob(w.steps, gTextSaving, rows, s);
    });
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    EXPECT_EQ(result, QStringLiteral("序号：3：门牌号【A101】已存在，请重新输入！\r\n更新失败：连接中断！\r\n"));
    EXPECT_EQ(memo, QStringLiteral("序号：3：门牌号【A101】已存在，请重新输入！\n更新失败：连接中断！\n"));
}

TEST_F(Jobs, MultiRowJobWithoutFailuresShowsNoWindow) {
    TestListWindow w;
    w.show();
    std::vector<SelectedRow> rows = {{1, 1}, {2, 2}};
    bool modalSeen = false;
    int probes = 0;
    QTimer probe;
    // Remembers a modal window once seen, even if it has closed again by the next look.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        modalSeen = modalSeen || !NoModalOpen();
        ++probes;
    });
    probe.start(10);
    StartJob(&w, [&] {
        MultiRowJobSteps s;
        s.request = [](const SelectedRow&) { return QString(); };
        RunMultiRowJob(w.steps, gTextDeleting, rows, s);
    });
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    const int probesAtEnd = probes;
    // A window opened by a late event would appear after the job's end, so at least two more looks
    // are awaited: from 40 probes, until 42.
    ASSERT_TRUE(WaitFor([&] { return probes > probesAtEnd + 1; }));  // looked again after the end
    EXPECT_FALSE(modalSeen);
}

// Closing hides the window at once, but its deletion waits for the job body, which may still use
// the window's members. Steps asked for after the close are skipped.
TEST_F(Jobs, WindowClosedDuringItsJobIsNeverTouchedAgain) {
    auto* w = new TestListWindow();
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Shows when the window is really deleted, without keeping it alive.
    QPointer<TestListWindow> alive(w);
    w->show();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stepRan{false}, bodyEnded{false}, sawGone{false};
    StartJob(w, [w, released, &stepRan, &bodyEnded, &sawGone] {
        RunLoadJob(w->steps, [&, w, released] {
            released.wait();
            // The window's own table is still there for the job…
            w->FDM_Master.close();
            sawGone = JobWindowGone();
            // …but its steps are skipped.
            Synchronize([&] { stepRan = true; });
        });
        bodyEnded = true;
    });
    // The disabled window shows that the load's opening step has run, so the close below falls in
    // the middle of the job.
    ASSERT_TRUE(WaitFor([&] { return !w->isEnabled(); }));
    ASSERT_TRUE(wait->isVisible());
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(wait->isVisible());  // the wait window does not outlive the window's part in it
    EXPECT_TRUE(alive);  // kept until the job ends
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull(); }));
    // The wait above ended with the window's deletion; the body must have finished by then.
    EXPECT_TRUE(bodyEnded);
    EXPECT_TRUE(sawGone);
    EXPECT_FALSE(stepRan);
}

TEST_F(Jobs, ChildWindowClosedFromItsFrameWaitsForItsJob) {
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    auto* w = new TestListWindow();
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TestListWindow> alive(w);
    // The frame becomes the parent of w, so deleting the frame during the job would take w along.
    // Both must therefore be kept, hidden, until the job ends.
    QPointer<QMdiSubWindow> sub = area.addSubWindow(w);
    sub->show();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    StartJob(w, [w, released] { RunLoadJob(w->steps, [released] { released.wait(); }); });
    ASSERT_TRUE(WaitFor([&] { return !w->isEnabled(); }));
    sub->close();  // the tab's close button
    EXPECT_TRUE(alive);
    EXPECT_FALSE(sub->isVisible());
    release.set_value();
    ASSERT_TRUE(WaitFor([&] { return alive.isNull() && sub.isNull(); }));
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// Both ways of marking a light read, with and without a grid, must turn the ring on and off alike
// and leave the window enabled and the wait window hidden.
TEST_F(Jobs, LightReadTurnsItsIndicatorOnlyWhileItRuns) {
    struct Case {
        const char* name;
        std::function<void(TestListWindow&, ActivityIndicator*, bool)> step;
    };
    const Case cases[] = {
        {"light read", [](TestListWindow& w, ActivityIndicator* ind, bool on) { w.steps.SetBusy(ind, on); }},
        {"detail grid", [](TestListWindow& w, ActivityIndicator* ind, bool on) { w.steps.SetGridBusy(w.grid, ind, on); }},
    };
    for (const Case& c : cases) {
        TestListWindow w;
        auto* ind = new ActivityIndicator(&w);
        // Starts hidden, so its later visibility comes from the step.
        ind->hide();
        w.show();
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> busy{false};
        StartJob(&w, [&w, ind, released, &busy, &c] {
            Synchronize([&] { c.step(w, ind, true); });
            // Synchronize returns after its step has run, so once the test sees busy the indicator
            // has been switched on.
            busy = true;
            released.wait();
            Synchronize([&] { c.step(w, ind, false); });
        });
        ASSERT_TRUE(WaitFor([&] { return busy.load(); })) << c.name;
        // The ring turns on its own timer while the read runs…
        const int first = ind->step();
        EXPECT_TRUE(WaitFor([&] { return ind->step() != first; }, 3000)) << c.name;
        EXPECT_TRUE(ind->isVisible()) << c.name;
        EXPECT_TRUE(ind->isAnimating()) << c.name;
        EXPECT_TRUE(w.isEnabled()) << c.name;  // a light read leaves the window usable
        EXPECT_FALSE(wait->isVisible()) << c.name;
        release.set_value();
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; })) << c.name;
        // …and stands still, out of sight, after it.
        EXPECT_FALSE(ind->isAnimating()) << c.name;
        EXPECT_FALSE(ind->isVisible()) << c.name;
        // Compared again after several timer intervals: a ring whose timer still ran would have
        // moved on by then.
        const int stopped = ind->step();
        ASSERT_TRUE(WaitForTicksOf(ind->timerInterval(), 3)) << c.name;  // three of its turns' time
        EXPECT_EQ(ind->step(), stopped) << c.name;
        // A grid left with updates off would no longer repaint.
        EXPECT_TRUE(w.grid->updatesEnabled()) << c.name;
    }
}

// The step throws on the main thread, and Synchronize must throw the same type again on the job's
// thread, where the job can catch it.
TEST_F(Jobs, ExceptionInAStepReachesTheJob) {
    TestListWindow w;
    std::atomic<bool> caught{false};
    StartJob(&w, [&] {
        try {
            Synchronize([] { throw std::runtime_error("step"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
    EXPECT_TRUE(caught);
}

// The main thread wants a lock held by a job that itself needs the main thread for a step. Waiting
// for the lock must go on running steps, or the two would block each other for good.
TEST_F(Jobs, SharedPairLockOnTheMainThreadLetsTheHoldingJobFinish) {
    // Made once and owned by the application, so it stays for later tests.
    if (!Clt_DM1) Clt_DM1 = new TClt_DM1(QCoreApplication::instance());  // its locks are all this needs
    TestListWindow w;
    std::promise<void> locked;
    std::atomic<bool> stepRan{false};
    StartJob(&w, [&] {
        SharedPairLock lock(Clt_DM1->Lock_GridCfg);
        locked.set_value();
        // Gives the main thread time to reach its own lock and be waiting there when the step is
        // asked for.
        QThread::msleep(100);
        Synchronize([&] { stepRan = true; });  // needs the main thread, which waits for the lock
    });
    // Makes sure that the job takes the lock first.
    locked.get_future().wait();
    {
        SharedPairLock lock(Clt_DM1->Lock_GridCfg);
        // The job releases its lock after its step, so holding the lock here means that the step
        // has run.
        EXPECT_TRUE(stepRan);
    }
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&w) == 0; }));
}

// A dialog gets a wait window of its own as its child, and the shared one stays hidden.
TEST_F(Jobs, DialogWaitWindowBelongsToTheDialog) {
    QDialog dlg;
    dlg.show();
    SetDialogWaiting(&dlg, true, gTextConnecting);
    // Follows the window made by the call above, to show its deletion later.
    QPointer<TFrm_WaitLoading1> own = gDialogWaitForm.data();
    ASSERT_TRUE(own);
    EXPECT_NE(own.data(), wait.data());
    EXPECT_EQ(own->parentWidget(), &dlg);
    EXPECT_TRUE(own->isVisible());
    EXPECT_TRUE(own->Timer_Run.isActive());  // counting from its creation
    EXPECT_EQ(own->LB_Content->text(), QStringLiteral("正在连接服务器，请稍候......"));
    EXPECT_FALSE(dlg.isEnabled());
    EXPECT_FALSE(wait->isVisible());
    SetDialogWaiting(&dlg, false, QString());
    // Ending the wait deletes the window within the call: no events are run between the call and
    // this check.
    EXPECT_TRUE(own.isNull());
    EXPECT_TRUE(gDialogWaitForm.isNull());
    EXPECT_TRUE(dlg.isEnabled());
}
