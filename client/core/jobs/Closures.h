#pragma once
// Jobs and synchronised calls. A job is a worker thread started from a
// handler; the main thread never waits for one. A synchronised step runs a
// closure on the main thread and blocks the job until it returns; an exception
// thrown by the step is thrown again in the job.
//
// A job belongs to the window that started it. When that window is closed
// while the job runs, it is hidden at once but kept alive until the job's body
// returns; the job's remaining synchronised steps are skipped for it, and the
// close is completed afterwards (a modal dialog refuses the close instead).
//
// A job's body uses its window's own clients and tables. Until a job's first
// step the window does not show it (no wait window, still enabled), so a start
// of the same job (the same body code) for the window is ignored meanwhile:
// one key press reaching two handlers starts it once. A dialog that ends while jobs of its own
// run (accept, reject, done, hide; also from a step of one of them) does not
// let its modal loop return before those jobs have ended: its opener may
// destroy it right afterwards. Meanwhile input is held back and their steps go
// on running.
#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>

class QByteArray;
class QWidget;

namespace qv {

class MemTable;

// ---- closure interfaces ----
class TThreadProcedure {
public:
    virtual ~TThreadProcedure() = default;
    virtual void Invoke() = 0;
};
class TProc {
public:
    virtual ~TProc() = default;
    virtual void Invoke() = 0;
};
// Reference-counted pointers: a closure lives as long as the last pointer to it.
using _di_TThreadProcedure = std::shared_ptr<TThreadProcedure>;
using _di_TProc = std::shared_ptr<TProc>;

class TMySyncProcedure : public TThreadProcedure {
public:
    using TCallback = std::function<void()>;
    explicit TMySyncProcedure(TCallback callback) : Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback();
    }
    TCallback Callback;
};

template <class T1>
class TMySyncProcedure1 : public TThreadProcedure {
public:
    using TCallback = std::function<void(T1)>;
    TMySyncProcedure1(TCallback callback, T1 v1) : Value1(std::move(v1)), Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback(Value1);
    }
    T1 Value1;
    TCallback Callback;
};

template <class T1, class T2>
class TMySyncProcedure2 : public TThreadProcedure {
public:
    using TCallback = std::function<void(T1, T2)>;
    TMySyncProcedure2(TCallback callback, T1 v1, T2 v2)
        : Value1(std::move(v1)), Value2(std::move(v2)), Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback(Value1, Value2);
    }
    T1 Value1;
    T2 Value2;
    TCallback Callback;
};

template <class T1, class T2, class T3>
class TMySyncProcedure3 : public TThreadProcedure {
public:
    using TCallback = std::function<void(T1, T2, T3)>;
    TMySyncProcedure3(TCallback callback, T1 v1, T2 v2, T3 v3)
        : Value1(std::move(v1)), Value2(std::move(v2)), Value3(std::move(v3)), Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback(Value1, Value2, Value3);
    }
    T1 Value1;
    T2 Value2;
    T3 Value3;
    TCallback Callback;
};

template <class T1, class T2, class T3, class T4>
class TMySyncProcedure4 : public TThreadProcedure {
public:
    using TCallback = std::function<void(T1, T2, T3, T4)>;
    TMySyncProcedure4(TCallback callback, T1 v1, T2 v2, T3 v3, T4 v4)
        : Value1(std::move(v1)), Value2(std::move(v2)), Value3(std::move(v3)), Value4(std::move(v4)),
          Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback(Value1, Value2, Value3, Value4);
    }
    T1 Value1;
    T2 Value2;
    T3 Value3;
    T4 Value4;
    TCallback Callback;
};

// The job body.
class TMyAnonymousProcedure : public TProc {
public:
    using TCallback = std::function<void()>;
    explicit TMyAnonymousProcedure(TCallback callback) : Callback(std::move(callback)) {}
    void Invoke() override {
        if (Callback) Callback();
    }
    TCallback Callback;
};

// ---- factories: build the closure into `out` and return it ----
_di_TThreadProcedure& MakeSyncProcedure1Str(_di_TThreadProcedure& out, std::function<void(QString)> cb, QString v);
_di_TThreadProcedure& MakeSyncProcedure2(_di_TThreadProcedure& out, std::function<void(bool, QString)> cb, bool on,
                                         QString text);
_di_TThreadProcedure& MakeSyncProcedure3(_di_TThreadProcedure& out, std::function<void(bool, QString, int)> cb,
                                         bool on, QString text, int flag);
_di_TThreadProcedure& MakeSyncProcedure4(_di_TThreadProcedure& out,
                                         std::function<void(int, QString, int, QString)> cb, int mode, QString host,
                                         int port, QString accessCode);
_di_TProc MakeAnonymousProc(std::function<void()> body);

// ---- running ----
// Starts the body on a new thread for `window` and returns at once; false
// (nothing started) while the same job for the window waits for its first step.
bool StartJob(QWidget* window, const _di_TProc& body);
inline bool StartJob(QWidget* window, std::function<void()> body) {
    return StartJob(window, MakeAnonymousProc(std::move(body)));
}

// Runs the closure on the main thread and waits for it. From a job: skipped
// when the job's window is closed or gone; the step sees this job's paging
// counters. On the main thread itself the closure runs directly.
void Synchronize(const _di_TThreadProcedure& proc);
inline void Synchronize(std::function<void()> step) {
    Synchronize(_di_TThreadProcedure(std::make_shared<TMySyncProcedure>(std::move(step))));
}

// True on a job thread whose window was closed or destroyed: the job may stop early.
bool JobWindowGone();
// Number of jobs of this window still running (main thread).
int RunningJobCount(QWidget* window);

}  // namespace qv
