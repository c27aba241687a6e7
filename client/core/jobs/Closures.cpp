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
#include <exception>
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
};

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
    bool closePending_ = false;
};

bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// ---- factories ----

_di_TThreadProcedure& MakeSyncProcedure1Int(_di_TThreadProcedure& out, std::function<void(int)> cb, int v) {
    out = std::make_shared<TMySyncProcedure1<int>>(std::move(cb), v);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure1Str(_di_TThreadProcedure& out, std::function<void(QString)> cb, QString v) {
    out = std::make_shared<TMySyncProcedure1<QString>>(std::move(cb), std::move(v));
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure1Bool(_di_TThreadProcedure& out, std::function<void(bool)> cb, bool v) {
    out = std::make_shared<TMySyncProcedure1<bool>>(std::move(cb), v);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure1MemTable(_di_TThreadProcedure& out, std::function<void(MemTable*)> cb,
                                                 MemTable* v) {
    out = std::make_shared<TMySyncProcedure1<MemTable*>>(std::move(cb), v);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure1Stream(_di_TThreadProcedure& out, std::function<void(QByteArray*)> cb,
                                               QByteArray* v) {
    out = std::make_shared<TMySyncProcedure1<QByteArray*>>(std::move(cb), v);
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
_di_TThreadProcedure& MakeSyncProcedure3MemGrid(_di_TThreadProcedure& out,
                                                std::function<void(MemTable*, QWidget*, int)> cb, MemTable* table,
                                                QWidget* grid, int index) {
    out = std::make_shared<TMySyncProcedure3<MemTable*, QWidget*, int>>(std::move(cb), table, grid, index);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure3GridInd(_di_TThreadProcedure& out,
                                                std::function<void(QWidget*, QWidget*, bool)> cb, QWidget* grid,
                                                QWidget* indicator, bool on) {
    out = std::make_shared<TMySyncProcedure3<QWidget*, QWidget*, bool>>(std::move(cb), grid, indicator, on);
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure3IntStrStr(_di_TThreadProcedure& out,
                                                  std::function<void(int, QString, QString)> cb, int n, QString a,
                                                  QString b) {
    out = std::make_shared<TMySyncProcedure3<int, QString, QString>>(std::move(cb), n, std::move(a), std::move(b));
    return out;
}
_di_TThreadProcedure& MakeSyncProcedure3IntIntStr(_di_TThreadProcedure& out,
                                                  std::function<void(int, int, QString)> cb, int failed, int rowNo,
                                                  QString text) {
    out = std::make_shared<TMySyncProcedure3<int, int, QString>>(std::move(cb), failed, rowNo, std::move(text));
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

void StartJob(QWidget* window, const _di_TProc& body) {
    if (!body) return;
    auto ctx = std::make_shared<JobContext>();
    if (window) {
        JobTracker* tracker = JobTracker::of(window, true);
        ctx->window = window;
        ctx->tracker = tracker;
        tracker->started(ctx);
    }
    QThread* thread = QThread::create([ctx, body] {
        t_job = ctx;
        try {
            body->Invoke();
        } catch (...) {
            // A job reports nothing beyond what its steps showed.
        }
        t_job.reset();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [ctx] {
                    if (ctx->tracker) ctx->tracker->finished(ctx);
                },
                Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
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
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            if (ctx && (ctx->gone || !ctx->window)) return;  // the window is closed: skip its step
            // The step reads the counters of the job it belongs to.
            gPageCount = pageCount;
            gRowCount = rowCount;
            try {
                proc->Invoke();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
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
