/*
 * Making a root first sweeps the parent folder for abandoned ones of the same prefix, then creates
 * the new folder and writes the process id into it. That id is what a later sweep reads to judge
 * whether the owner still runs. Filesystem failures arrive as error codes, and a constructor that
 * gives up leaves the path empty, which the destructor tests before deleting.
 */
#include "tests/support/temproot/TempRoot.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

namespace qv::test {

namespace {

constexpr const char* kOwnerFile = "owner.pid";

bool ProcessGone(const std::filesystem::path& root) {
    std::ifstream in(root / kOwnerFile);
    long pid = 0;
    // No readable id can also mean another process is between mkdtemp and writing it, so age
    // decides.
    if (!(in >> pid) || pid <= 0) {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(root, ec);
        return !ec && std::filesystem::file_time_type::clock::now() - written > std::chrono::hours(24);
    }
    // Signal 0 only probes; EPERM means the process exists, so ESRCH alone counts as gone.
    return pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveStaleRoots(const std::filesystem::path& parent, const std::string& prefix) {
    std::error_code ec;
    const std::string start = prefix + "-";
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // is_directory follows links, hence the separate symlink test.
        if (name.compare(0, start.size(), start) != 0 || !it->is_directory(ec) || it->is_symlink(ec)) continue;
        if (ProcessGone(it->path())) {
            std::error_code removeError;
            std::filesystem::remove_all(it->path(), removeError);
        }
    }
}

TempRoot::TempRoot(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    RemoveStaleRoots(parent, prefix);
    std::string tmpl = (parent / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) return;
    root_ = buf.data();
    std::ofstream(root_ / kOwnerFile) << ::getpid() << "\n";
}

TempRoot::~TempRoot() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

}  // namespace qv::test
