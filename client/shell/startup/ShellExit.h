#pragma once
// Ending the program at once from a dialog (the lock dialog's quit): the
// event loops are told to stop and the callers see that the run is ending.
// Tests put their own hook in place of the real end.
#include <functional>

namespace qv {

void TerminateApplication();
bool ApplicationTerminating();
// Replaces what TerminateApplication does (null restores the default); the
// flag is reset.
void SetTerminateHook(std::function<void()> hook);

}  // namespace qv
