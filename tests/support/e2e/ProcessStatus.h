#pragma once
// What the kernel reports of another process's memory, for the tests and
// benchmarks that bound the server's.
#include <sys/types.h>

#include <fstream>
#include <string>

namespace qv::test {

// A line of /proc/PID/status in MB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline double ProcessStatusMb(pid_t pid, const char* key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string k;
    while (f >> k) {
        if (k == key) {
            long kb = 0;
            f >> kb;
            return kb / 1024.0;
        }
        f.ignore(1 << 16, '\n');
    }
    return -1;
}

}  // namespace qv::test
