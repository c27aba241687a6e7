/*
 * Sets the clock from a time server's answer. SyncClock queries the server, turns the measured
 * offset into nanoseconds and passes it to the setter; the outcome starts as failed and turns ok
 * only after the setter succeeds.
 */
#include "client/platform/sntp/ClockSync.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace qv::sntp {

qv::Status SetSystemClockByOffset(std::chrono::nanoseconds offset) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return qv::Status::Error(std::string("读取系统时间失败：") + std::strerror(errno));
    const std::int64_t ns = std::int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec + offset.count();
    timespec target{};
    target.tv_sec = time_t(ns / 1000000000LL);
    target.tv_nsec = long(ns % 1000000000LL);
    // Division truncates toward zero, but tv_nsec must lie in 0..999999999: a total of -1 ns
    // becomes second -1 and 999999999 ns.
    if (target.tv_nsec < 0) {
        target.tv_nsec += 1000000000L;
        --target.tv_sec;
    }
    if (::clock_settime(CLOCK_REALTIME, &target) != 0) {
        // Saved before building the message can change errno.
        const int err = errno;
        if (err == EPERM) return qv::Status::Error("没有修改系统时间的权限（需要 root 或 CAP_SYS_TIME）");
        return qv::Status::Error(std::string("修改系统时间失败：") + std::strerror(err));
    }
    return qv::Status::Ok();
}

ClockSyncOutcome SyncClock(const std::string& host, int port, int timeoutMs, const ClockSetter& setter) {
    ClockSyncOutcome out;
    out.text = kSyncFailedText;
    out.query = QuerySntp(host, port, timeoutMs);
    if (!out.query.ok) {
        out.detail = out.query.error;
        return out;
    }
    // Calling an empty std::function would throw.
    if (!setter) {
        out.detail = "没有设置系统时间的方法";
        return out;
    }
    // Milliseconds to whole nanoseconds: 1.5 becomes 1500000.
    const auto offset = std::chrono::nanoseconds(std::int64_t(out.query.offsetMs * 1e6));
    const qv::Status set = setter(offset);
    if (!set) {
        out.detail = set.message();
        return out;
    }
    out.ok = true;
    out.text = kSyncOkText;
    return out;
}

std::string SyncClockFromTimeServer(const std::string& host, int port, int timeoutMs, const ClockSetter& setter) {
    return SyncClock(host, port, timeoutMs, setter).text;
}

}  // namespace qv::sntp
