#pragma once
// How long nobody has used keyboard or mouse. The desktop session knows it
// best (the X11 screen-saver extension counts every input of the session, in
// any program); where that is not available, the time since the last input
// event this application received stands in for it.
#include <QObject>
#include <functional>

namespace qv {

class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // Milliseconds since the last keyboard or mouse input.
    virtual qint64 idleMilliseconds() = 0;
};

// Watches the application's input events. The clock (milliseconds, only
// differences matter) can be replaced, so tests decide how much time passes.
class InputIdleTracker : public QObject, public IdleTimeSource {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    // Installs itself as an event filter of the application (when one exists).
    explicit InputIdleTracker(Clock clock = {}, QObject* parent = nullptr);
    ~InputIdleTracker() override;

    void noteInput();
    qint64 idleMilliseconds() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Clock clock_;
    qint64 last_ = 0;
};

// The session's idle time through the X11 screen-saver extension while the
// application runs on an X11 display that has it; otherwise the fallback's.
class SessionIdleTime : public IdleTimeSource {
public:
    explicit SessionIdleTime(IdleTimeSource* fallback);
    bool usesDesktopSession() const;
    qint64 idleMilliseconds() override;

private:
    IdleTimeSource* fallback_;
    bool x11_ = false;
};

// The idle lock is due: the limit is on (minutes above 0) and reached.
bool IdleLockDue(int idleLockMinutes, qint64 idleMilliseconds);

}  // namespace qv
