#include "client/core/jobs/Closures.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "client/core/session/Globals.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

namespace {

class JobTracker;

struct JobContext {
    QPointer<QWidget> window;      // read on the main thread only
    QPointer<JobTracker> tracker;  // read on the main thread only
    std::atomic<bool> gone{false};
    const std::type_info* code = nullptr;  // the body's code: which job this is
    bool beforeFirstStep = true;           // main thread: the window does not show the job yet
};

// Qt's event queue carries a job's steps and its end to the main thread out of the race
// checker's sight: a job posts while it holds this lock, and the posted closure takes it
// first, so what the job wrote before is seen ordered before what runs on the main thread.
std::mutex gPostLock;
void TakePosted() { std::lock_guard<std::mutex> l(gPostLock); }

// The code a body runs: the lambda inside an anonymous procedure, else the procedure's own class.
const std::type_info* BodyCode(const _di_TProc& body) {
    if (auto* p = dynamic_cast<TMyAnonymousProcedure*>(body.get()); p && p->Callback) return &p->Callback.target_type();
    return &typeid(*body);
}

thread_local std::shared_ptr<JobContext> t_job;

// Counts a window's running jobs and holds back its close until they end.
class JobTracker : public QObject {
public:
    explicit JobTracker(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("qv_JobTracker"));
        window->installEventFilter(this);
    }
    ~JobTracker() override {
        for (auto& w : jobs_)
            if (auto ctx = w.lock()) ctx->gone = true;
    }

    static JobTracker* of(QWidget* window, bool create) {
        auto* t = window->findChild<JobTracker*>(QStringLiteral("qv_JobTracker"), Qt::FindDirectChildrenOnly);
        if (!t && create) t = new JobTracker(window);
        return t;
    }

    void started(const std::shared_ptr<JobContext>& ctx) {
        jobs_.push_back(ctx);
        ++running_;
    }

    // The same job is started and has not run a step yet.
    bool starting(const std::type_info* code) const {
        for (const auto& w : jobs_)
            if (auto ctx = w.lock(); ctx && ctx->beforeFirstStep && ctx->code && code && *ctx->code == *code)
                return true;
        return false;
    }

    // A step of one of this window's jobs runs on the main thread.
    void stepBegins() { ++inStep_; }
    // True when the window ended during the outermost step: its jobs are waited for
    // once the step's job has been let go on.
    bool stepEnds() {
        if (--inStep_ > 0 || !waitAfterStep_) return false;
        waitAfterStep_ = false;
        return true;
    }

    // Runs everything but input until the window's jobs have ended.
    void waitForJobs() {
        QPointer<JobTracker> self(this);
        while (self && self->running_ > 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }

    void finished(const std::shared_ptr<JobContext>& ctx) {
        jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                                   [&](const std::weak_ptr<JobContext>& w) {
                                       auto p = w.lock();
                                       return !p || p == ctx;
                                   }),
                    jobs_.end());
        if (--running_ > 0 || !closePending_) return;
        closePending_ = false;
        if (!window_) return;
        // Finish the close the user asked for while the job ran.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
            sub->close();
        else
            window_->close();
    }

    int running() const { return running_; }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj == window_ && e->type() == QEvent::Hide && !e->spontaneous() && running_ > 0 && !closePending_ &&
            qobject_cast<QDialog*>(window_.data())) {
            // A dialog ends while its jobs run: whoever opened it may destroy it as soon as
            // its modal loop returns, so that loop waits here for them. A job whose step
            // ended the dialog is blocked in that step: the wait follows the step.
            if (inStep_ > 0) waitAfterStep_ = true;
            else waitForJobs();
            return false;
        }
        if (obj != window_ || e->type() != QEvent::Close || running_ == 0) return false;
        e->ignore();
        auto* dialog = qobject_cast<QDialog*>(window_.data());
        if (window_->isModal() || (dialog && dialog->isModal())) return true;  // busy: the close is refused
        closePending_ = true;
        for (auto& w : jobs_)
            if (auto ctx = w.lock()) ctx->gone = true;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget())) sub->hide();
        window_->hide();
        ReleaseWaitWindowOf(window_);
        return true;
    }

private:
    QPointer<QWidget> window_;
    std::vector<std::weak_ptr<JobContext>> jobs_;
    int running_ = 0;
    int inStep_ = 0;
    bool closePending_ = false;
    bool waitAfterStep_ = false;
};

// One synchronised step: the job waits until the main thread has run (or dropped) it.
struct StepCall {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
    void finish(std::exception_ptr e) {
        std::lock_guard<std::mutex> l(m);
        if (done) return;
        error = std::move(e);
        done = true;
        cv.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return done; });
    }
};
// Lets the job go on when the call is dropped without running (the application is gone).
struct StepRelease {
    std::shared_ptr<StepCall> call;
    ~StepRelease() {
        if (call) call->finish(nullptr);
    }
};

bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// ---- factories ----

_di_TThreadProcedure& MakeSyncProcedure1Str(_di_TThreadProcedure& out, std::function<void(QString)> cb, QString v) {
    out = std::make_shared<TMySyncProcedure1<QString>>(std::move(cb), std::move(v));
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure2(_di_TThreadProcedure& out, std::function<void(bool, QString)> cb, bool on,
                                         QString text) {
    out = std::make_shared<TMySyncProcedure2<bool, QString>>(std::move(cb), on, std::move(text));
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure3(_di_TThreadProcedure& out, std::function<void(bool, QString, int)> cb,
                                         bool on, QString text, int flag) {
    out = std::make_shared<TMySyncProcedure3<bool, QString, int>>(std::move(cb), on, std::move(text), flag);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure4(_di_TThreadProcedure& out,
                                         std::function<void(int, QString, int, QString)> cb, int mode, QString host,
                                         int port, QString accessCode) {
    out = std::make_shared<TMySyncProcedure4<int, QString, int, QString>>(std::move(cb), mode, std::move(host), port,
                                                                          std::move(accessCode));
    return out;
}
_di_TProc MakeAnonymousProc(std::function<void()> body) {
    return std::make_shared<TMyAnonymousProcedure>(std::move(body));
}

// ---- running ----

bool StartJob(QWidget* window, const _di_TProc& body) {
    if (!body) return false;
    auto ctx = std::make_shared<JobContext>();
    ctx->code = BodyCode(body);
    if (window) {
        JobTracker* tracker = JobTracker::of(window, true);
        // Until its first step the window does not show the job (no wait window, still
        // enabled): a second handler of the same key press, or the key pressed again,
        // would start a second copy on the same clients and tables.
        if (tracker->starting(ctx->code)) return false;
        ctx->window = window;
        ctx->tracker = tracker;
        tracker->started(ctx);
    }
    QThread* thread = QThread::create([ctx, job = _di_TProc(body)]() mutable {
        t_job = ctx;
        try {
            job->Invoke();
        } catch (...) {
            // A job reports nothing beyond what its steps showed.
        }
        t_job.reset();
        // What the body holds (copies of the window's texts) goes here, before the end is
        // handed over: the main thread may free what those copies share as soon as it is.
        job.reset();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            std::lock_guard<std::mutex> posting(gPostLock);
            QMetaObject::invokeMethod(
                app,
                [ctx] {
                    TakePosted();
                    if (ctx->tracker) ctx->tracker->finished(ctx);
                },
                Qt::QueuedConnection);
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

void Synchronize(const _di_TThreadProcedure& proc) {
    if (!proc) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (OnMainThread()) {
        proc->Invoke();
        return;
    }
    std::shared_ptr<JobContext> ctx = t_job;
    if (ctx && ctx->gone) return;
    const int pageCount = gPageCount, rowCount = gRowCount;
    auto call = std::make_shared<StepCall>();
    // Held by the queued call alone, so that dropping it lets the job go on.
    auto release = std::make_shared<StepRelease>();
    release->call = call;
    std::unique_lock<std::mutex> posting(gPostLock);
    QMetaObject::invokeMethod(
        app,
        [call, release = std::move(release), proc, ctx, pageCount, rowCount] {
            TakePosted();
            if (ctx) ctx->beforeFirstStep = false;
            if (ctx && (ctx->gone || !ctx->window)) {  // the window is closed: skip its step
                call->finish(nullptr);
                return;
            }
            // The step reads the counters of the job it belongs to.
            gPageCount = pageCount;
            gRowCount = rowCount;
            QPointer<JobTracker> tracker = ctx ? ctx->tracker : nullptr;
            if (tracker) tracker->stepBegins();
            std::exception_ptr error;
            try {
                proc->Invoke();
            } catch (...) {
                error = std::current_exception();
            }
            const bool ended = tracker && tracker->stepEnds();
            call->finish(error);
            // The step ended its dialog: the dialog's loop returns only after its jobs, this one included.
            if (ended && tracker) tracker->waitForJobs();
        },
        Qt::QueuedConnection);
    posting.unlock();
    call->wait();
    if (call->error) std::rethrow_exception(call->error);
}

bool JobWindowGone() {
    const auto& ctx = t_job;
    return ctx && ctx->gone;
}

int RunningJobCount(QWidget* window) {
    if (!window) return 0;
    JobTracker* t = JobTracker::of(window, false);
    return t ? t->running() : 0;
}

}  // namespace qv
