#include "client/platform/system/FolderTree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <string>
#include <vector>

namespace qv {

namespace {

constexpr int kMaxDepth = 128;

// Empties the folder open as dirFd (which it closes). Every entry is opened
// relative to its own folder with O_NOFOLLOW, so a link swapped in meanwhile
// is never entered.
void EmptyFolder(int dirFd, int depth) {
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    // An error while listing ends the listing; what was listed is still removed.
    for (const std::string& n : names) {
        struct stat st {};
        if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kMaxDepth) {
                const int sub = ::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) EmptyFolder(sub, depth + 1);
            }
            ::unlinkat(dirFd, n.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dirFd, n.c_str(), 0);  // files and links alike: the link, not its target
        }
    }
    ::closedir(dir);  // closes dirFd
}

}  // namespace

bool RemoveFolderTree(const QString& parentDir, const QString& name) {
    if (parentDir.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(u'/'))
        return false;
    const QByteArray parent = QFile::encodeName(parentDir);
    const QByteArray entry = QFile::encodeName(name);
    const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    bool gone = false;
    struct stat st {};
    if (::fstatat(parentFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
    } else if (S_ISDIR(st.st_mode)) {
        const int fd = ::openat(parentFd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) EmptyFolder(fd, 0);
        gone = ::unlinkat(parentFd, entry.constData(), AT_REMOVEDIR) == 0;
    } else {
        // A link or file in place of the folder: only the entry itself goes.
        gone = ::unlinkat(parentFd, entry.constData(), 0) == 0;
    }
    ::close(parentFd);
    return gone;
}

}  // namespace qv
