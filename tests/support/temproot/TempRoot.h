#pragma once
// A temporary folder of this process's own under the system's temporary folder, removed when it
// is destroyed. It holds the process id, so a root left behind by a process that was killed (a
// time-out of ctest or of a benchmark run) is removed by the next process that makes one of the
// same prefix.
#include <filesystem>
#include <string>

namespace qv::test {

class TempRoot {
public:
    // "qv-test" makes /tmp/qv-test-XXXXXX (or under TMPDIR); empty path() when it cannot.
    explicit TempRoot(const std::string& prefix);
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return root_; }

private:
    std::filesystem::path root_;
};

// Removes the roots of `prefix` in `parent` whose process is gone; a root without its process
// id (from an older run) only once it is a day old.
void RemoveStaleRoots(const std::filesystem::path& parent, const std::string& prefix);

}  // namespace qv::test
