#pragma once
// The server's own log file: one line per request (method, who, how long, what came of it)
// and one per error. Request bodies are never written, so no password, access code, password
// hash or gateway password can reach the file.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace qv::server {

class ServerLog {
public:
    bool open(const std::filesystem::path& path);
    void info(const std::string& line) { write("INFO", line); }
    void error(const std::string& line) { write("ERROR", line); }

private:
    void write(const char* level, const std::string& line);
    std::mutex mutex_;
    std::ofstream out_;
};

}  // namespace qv::server
