/*
 * Ends the program through the installed hook or, without one, by leaving the event loop with code
 * 0; the flag is set first, so a hook already sees it.
 */
#include "client/shell/startup/ShellExit.h"

#include <QCoreApplication>

namespace qv {

namespace {
bool gTerminating = false;
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void TerminateApplication() {
    gTerminating = true;
    if (Hook()) {
        Hook()();
        return;
    }
    QCoreApplication::exit(0);
}

bool ApplicationTerminating() { return gTerminating; }

void SetTerminateHook(std::function<void()> hook) {
    Hook() = std::move(hook);
    gTerminating = false;
}

}  // namespace qv
