#pragma once
// Setting the local clock from a time server. The query and the clock change
// are apart so the outcome can be decided (and tested) without touching the
// machine's clock: the clock setter is passed in.
#include <chrono>
#include <functional>
#include <string>

#include "client/platform/sntp/SntpClient.h"
#include "common/Status.h"

namespace qv::sntp {

inline constexpr const char* kSyncOkText = "刷新成功！";
inline constexpr const char* kSyncFailedText = "刷新失败！";

// Moves the clock by offset. Gets the current time itself, so the time spent
// between the query and the call does not matter.
using ClockSetter = std::function<qv::Status(std::chrono::nanoseconds offset)>;

// The real setter: clock_settime(CLOCK_REALTIME). Needs root or CAP_SYS_TIME;
// without it the call fails and the clock stays as it was.
qv::Status SetSystemClockByOffset(std::chrono::nanoseconds offset);

struct ClockSyncOutcome {
    bool ok = false;
    std::string text;    // kSyncOkText or kSyncFailedText, shown to the user
    std::string detail;  // the reason of a failure, for the error log
    SntpResult query;
};

ClockSyncOutcome SyncClock(const std::string& host, int port, int timeoutMs, const ClockSetter& setter);

// "刷新成功！" when the clock was set from the server's answer, otherwise "刷新失败！".
std::string SyncClockFromTimeServer(const std::string& host, int port, int timeoutMs,
                                    const ClockSetter& setter = SetSystemClockByOffset);

}  // namespace qv::sntp
