#pragma once
// A folder that refuses new, renamed and removed entries for the span of a
// test, as a share the operator may read but not write, whoever runs the test:
// the folder is made read-only, and a root user's calling thread gives up its
// right to override file permissions (CAP_DAC_OVERRIDE) until the lock ends.
// Capabilities are per thread, so the writes under test must run on the
// thread that holds the lock.
#include <QFile>
#include <QString>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv::test {

class LockedFolder {
public:
    explicit LockedFolder(const QString& dir) : dir_(dir) {
        old_ = QFile::permissions(dir_);
        if (!QFile::setPermissions(dir_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser)) return;
        if (geteuid() == 0) dropped_ = SetOverride(false);
        locked_ = geteuid() != 0 || dropped_;
    }
    ~LockedFolder() {
        if (dropped_) SetOverride(true);
        QFile::setPermissions(dir_, old_);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // False when the folder could not be locked; the test then has nothing to show.
    bool locked() const { return locked_; }

private:
    // Lowers or raises CAP_DAC_OVERRIDE in the calling thread's effective set;
    // it stays permitted, so it can be raised again.
    static bool SetOverride(bool on) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0) return false;
        const unsigned bit = 1u << CAP_DAC_OVERRIDE;
        if (on) data[0].effective |= bit;
        else data[0].effective &= ~bit;
        return syscall(SYS_capset, &header, data) == 0;
    }

    QString dir_;
    QFile::Permissions old_;
    bool dropped_ = false;
    bool locked_ = false;
};

}  // namespace qv::test
