#pragma once
// The server's own log file: one line per request (method, who, how long, what came of it)
// and one per error. Request bodies are never written, so no password, access code, password
// hash or gateway password can reach the file. Values that come from outside are cut to a
// short prefix with their length, and the file is rotated by size with a bounded number of
// older files kept, so that no request can fill the disk through the log.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace qv::server {

struct LogLimits {
    uint64_t maxBytes = 10ull * 1024 * 1024;  // a file past this is rotated
    int keepFiles = 5;                         // rotated files kept beside the current one ("server.log.1" …)
};

class ServerLog {
public:
    bool open(const std::filesystem::path& path, LogLimits limits = {});
    void info(const std::string& line) { write("INFO", line); }
    void error(const std::string& line) { write("ERROR", line); }

    // A value from a request as the log shows it: whole when short, else its first `keep`
    // bytes (whole UTF-8 characters) with the full length, "…(5242880B)". Control characters
    // become spaces.
    static std::string Cut(std::string_view value, size_t keep = 32);

    // The longest line written; a longer one is cut (a last guard for texts not cut before).
    static constexpr size_t kMaxLine = 2048;

private:
    void write(const char* level, const std::string& line);
    void rotate();
    std::mutex mutex_;
    std::ofstream out_;
    std::filesystem::path path_;
    LogLimits limits_;
    uint64_t size_ = 0;
};

}  // namespace qv::server
