#include "server/http/ServerLog.h"

#include <sys/stat.h>

#include "common/DateTime.h"
#include "common/TextForms.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

// The end of the longest prefix of at most `n` bytes that stops between UTF-8 characters.
size_t CharBoundary(std::string_view s, size_t n) {
    if (n >= s.size()) return s.size();
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

fs::path Numbered(const fs::path& path, int n) { return path.string() + "." + std::to_string(n); }

}  // namespace

std::string ServerLog::Cut(std::string_view value, size_t keep) {
    const bool whole = value.size() <= keep;
    const std::string_view shown = value.substr(0, CharBoundary(value, keep));
    std::string out;
    out.reserve(shown.size() + 16);
    for (char c : shown) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c);
    if (!whole) out += "…(" + std::to_string(value.size()) + "B)";
    return out;
}

bool ServerLog::open(const fs::path& path, LogLimits limits) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    limits_ = limits;
    if (limits_.maxBytes < 4096) limits_.maxBytes = 4096;
    if (limits_.keepFiles < 0) limits_.keepFiles = 0;
    out_.open(path, std::ios::app);
    ::chmod(path.c_str(), 0600);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    size_ = ec ? 0 : size;
    return out_.good();
}

// server.log becomes server.log.1, server.log.1 becomes .2 and so on; the oldest beyond the
// bound goes. With no file to keep, the current one starts again empty.
void ServerLog::rotate() {
    out_.close();
    std::error_code ec;
    if (limits_.keepFiles == 0) {
        fs::remove(path_, ec);
    } else {
        fs::remove(Numbered(path_, limits_.keepFiles), ec);
        for (int n = limits_.keepFiles - 1; n >= 1; --n) fs::rename(Numbered(path_, n), Numbered(path_, n + 1), ec);
        fs::rename(path_, Numbered(path_, 1), ec);
    }
    out_.open(path_, std::ios::app);
    ::chmod(path_.c_str(), 0600);
    size_ = 0;
}

void ServerLog::write(const char* level, const std::string& line) {
    std::string text = FormatDateTime(DateTime::now()) + " " + level + " ";
    const size_t end = CharBoundary(line, kMaxLine);
    // One line per entry, whatever the message holds.
    for (size_t i = 0; i < end; ++i) text.push_back(line[i] == '\n' || line[i] == '\r' ? ' ' : line[i]);
    if (end < line.size()) text += "…(" + std::to_string(line.size()) + "B)";
    text.push_back('\n');
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_.is_open()) return;
    if (size_ > 0 && size_ + text.size() > limits_.maxBytes) rotate();
    out_ << text;
    out_.flush();
    size_ += text.size();
}

}  // namespace qv::server
