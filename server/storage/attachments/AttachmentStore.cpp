/*
 * Keeps attachment files in one folder per account and moves whole byte strings in and out with
 * POSIX calls. put makes the folders when needed, writes and syncs a temporary file and then links
 * it to the stored name, so a reader never finds half a file there. Reading and removing create
 * nothing. The object holds just the folder path; the state its calls share is the file system
 * itself.
 */
#include "server/storage/attachments/AttachmentStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "server/storage/attachments/AttachmentNames.h"

namespace qv::server {

namespace fs = std::filesystem;

namespace {

std::string TempName() {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s = ".part-";
    uint64_t v = gen();
    // Takes the lowest four bits first: a value of 0x1F gives "f1" and then fourteen zeros.
    for (int i = 0; i < 16; ++i, v >>= 4) s += hex[v & 15];
    return s;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool IsRealDir(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

AttachmentStore::AttachmentStore(const fs::path& dataDir, int64_t accountId)
    : dir_(dataDir / "attachments" / std::to_string(accountId)) {}

bool AttachmentStore::ensureDir() {
    const fs::path parent = dir_.parent_path();
    for (const fs::path& p : {parent, dir_}) {
        // mkdir makes one level, so the parent comes first and the data folder must already exist.
        // EEXIST is also reported for a file or a link, which is why the type is tested next.
        if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
        // Our own folders only: a link in their place is not followed.
        if (!IsRealDir(p)) return false;
    }
    return true;
}

AttachmentStore::PutResult AttachmentStore::put(const std::string& name, std::string_view bytes) {
    if (!ensureDir()) return PutResult::Failed;
    if (exists(name)) return PutResult::Exists;
    const fs::path temp = dir_ / TempName();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return PutResult::Failed;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when the write
    // failed.
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.c_str());
        return PutResult::Failed;
    }
    // A hard link never replaces an existing entry: of two uploads of one name only one wins.
    const fs::path target = dir_ / name;
    const int linked = ::link(temp.c_str(), target.c_str());
    // Kept before the unlink, which may overwrite errno.
    const int linkErr = errno;
    ::unlink(temp.c_str());
    if (linked != 0) return linkErr == EEXIST ? PutResult::Exists : PutResult::Failed;
    if (int d = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return PutResult::Stored;
}

bool AttachmentStore::read(const std::string& name, std::string* out) const {
    if (!IsRealDir(dir_)) return false;
    const fs::path path = dir_ / name;
    // O_NONBLOCK keeps the open from waiting on a named pipe; the type test on the open descriptor
    // then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file ended before the size fstat gave, which counts as a failure. An
        // empty file skips the loop and succeeds with an empty string.
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok) return false;
    *out = std::move(bytes);
    return true;
}

bool AttachmentStore::exists(const std::string& name) const {
    struct stat st {};
    return ::lstat((dir_ / name).c_str(), &st) == 0;
}

void AttachmentStore::remove(const std::string& name) { ::unlink((dir_ / name).c_str()); }

void AttachmentStore::removeWithThumbnails(const std::string& stored) {
    for (const std::string& n : {stored, std::string(kLargeThumbPrefix) + stored, std::string(kSmallThumbPrefix) + stored})
        ::unlink((dir_ / n).c_str());
}

}  // namespace qv::server
