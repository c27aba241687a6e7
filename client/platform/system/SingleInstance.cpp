#include "client/platform/system/SingleInstance.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <memory>

namespace qv {

namespace {

// A folder only this user can enter.
bool PrivateDirReady(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

QString SingleInstanceLockDir() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString dir = QFile::decodeName(runtime);
        struct stat st {};
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) return dir;
    }
    return QDir::tempPath() + QStringLiteral("/quorvel-") + QString::number(::geteuid());
}

SingleInstanceLock::SingleInstanceLock(const QString& name) {
    const QString dir = SingleInstanceLockDir();
    if (dir != QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) && !PrivateDirReady(dir)) return;
    // The title holds Chinese text and a version; a digest keeps the file name plain.
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    path_ = dir + QStringLiteral("/quorvel-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
    const QByteArray file = QFile::encodeName(path_);
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the file releases the lock
}

bool CheckSingleInstance(const QString& title) {
    static std::unique_ptr<SingleInstanceLock> held;
    if (held && held->acquired()) return true;
    auto lock = std::make_unique<SingleInstanceLock>(title);
    if (lock->acquired()) {
        held = std::move(lock);
        return true;
    }
    // A lock that could not be set up checks nothing; the copy may run.
    return !lock->heldElsewhere();
}

}  // namespace qv
