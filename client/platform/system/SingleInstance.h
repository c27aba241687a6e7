#pragma once
// One running copy per application title and user: an advisory lock on a
// file named after the title, held for the life of the process. The
// operating system drops the lock when the process ends in any way, so a
// crashed copy never blocks the next start.
#include <QString>

namespace qv {

class SingleInstanceLock {
public:
    // Tries to take the lock of this name at once.
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    bool acquired() const { return fd_ >= 0; }
    // Another process holds the lock (as opposed to a lock that could not be set up).
    bool heldElsewhere() const { return busy_; }
    const QString& lockFilePath() const { return path_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    QString path_;
};

// The folder of the lock files: the user's runtime folder, or a private
// folder under the temporary folder named with the user id.
QString SingleInstanceLockDir();

// Takes the lock of the title for the rest of the run. False when another
// running copy holds it. A lock that cannot be set up at all (no folder)
// does not stop the program.
bool CheckSingleInstance(const QString& title);

}  // namespace qv
