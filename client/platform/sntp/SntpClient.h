#pragma once
// A small SNTP client (RFC 4330) over UDP. One request, one checked answer;
// nothing here touches the local clock (see ClockSync.h for that).
#include <chrono>
#include <cstdint>
#include <string>

namespace qv::sntp {

struct SntpResult {
    bool ok = false;
    double offsetMs = 0;  // add this to the local clock to get the server's time
    double delayMs = 0;   // round trip minus the server's own processing time
    std::chrono::system_clock::time_point serverTime{};  // server's time when the answer arrived
    int stratum = 0;
    std::string error;  // why it failed, for the error log; empty when ok
};

// Sends one client request to host:port and waits at most timeoutMs for an
// answer that echoes it. Answers that do not echo our request are ignored (a
// late answer to an earlier request, or a stray datagram); an echoing answer
// that fails a check ends the query with the reason. Name resolution uses the
// system resolver and is not bound by timeoutMs.
SntpResult QuerySntp(const std::string& host, int port, int timeoutMs);

// ---- wire format, exposed for tests that play the server ----

constexpr std::size_t kPacketSize = 48;
// Seconds from 1900-01-01 (NTP era 0) to 1970-01-01.
constexpr std::int64_t kNtpUnixOffset = 2208988800LL;

// 64-bit NTP timestamp: seconds in the high 32 bits, fraction in the low 32.
std::uint64_t ToNtpTimestamp(std::chrono::system_clock::time_point t);
// Reads a timestamp of era 0 or, when its top bit is clear, era 1 (from
// 2036-02-07 on), as RFC 4330 recommends.
std::chrono::system_clock::time_point FromNtpTimestamp(std::uint64_t ts);

std::uint64_t ReadBe64(const unsigned char* p);
void WriteBe64(unsigned char* p, std::uint64_t v);

}  // namespace qv::sntp
