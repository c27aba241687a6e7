#include "server/http/ServerLog.h"

#include <sys/stat.h>

#include "common/DateTime.h"
#include "common/TextForms.h"

namespace qv::server {

bool ServerLog::open(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    out_.open(path, std::ios::app);
    ::chmod(path.c_str(), 0600);
    return out_.good();
}

void ServerLog::write(const char* level, const std::string& line) {
    std::string text = FormatDateTime(DateTime::now()) + " " + level + " ";
    // One line per entry, whatever the message holds.
    for (char c : line) text.push_back(c == '\n' || c == '\r' ? ' ' : c);
    text.push_back('\n');
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_.is_open()) return;
    out_ << text;
    out_.flush();
}

}  // namespace qv::server
