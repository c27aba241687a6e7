#pragma once
// Where the clock command asks for the time. Stored in "config.ini", section
// "Other": "timeserver" (host name or address), "timeserverport",
// "timeservertimeout" (milliseconds). A missing key keeps its default; a value
// that is not a number is kept as an invalid number (-1), so the query fails
// with a reason instead of quietly using another server.
#include <QString>
#include <string>

namespace qv::sntp {

inline constexpr const char* kDefaultTimeServer = "cn.pool.ntp.org";
inline constexpr int kDefaultTimeServerPort = 123;
inline constexpr int kDefaultTimeServerTimeoutMs = 10000;

struct TimeServerSettings {
    std::string host = kDefaultTimeServer;
    int port = kDefaultTimeServerPort;
    int timeoutMs = kDefaultTimeServerTimeoutMs;
};

// A missing file gives the defaults.
TimeServerSettings LoadTimeServerSettings(const QString& iniPath);

}  // namespace qv::sntp
