// A file cut off half-way never replaces the earlier one: small files stay in
// QSaveFile's buffer until the commit, large ones fail at the write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "client/platform/system/WholeFile.h"

using namespace qv;

namespace {

// A file that cannot be opened reads as empty, which differs from the content the tests expect.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files may not grow beyond 1 KB while it lives.
struct FileSizeLimit {
    // SIGXFSZ is ignored before the limit drops, because its default action would end the process;
    // ignored, the write fails with an error instead. Only the soft limit is lowered, so the
    // destructor may raise it again.
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 1024;
        ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    rlimit saved{};
    bool ok = false;
};

TEST(WholeFile, ACutOffWriteKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    // Both sizes exceed the 1024-byte limit, so neither can be written whole.
    for (const int size : {2 * 1024, 64 * 1024}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.ini"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        bool written = true;
        {
            // The limit ends with this scope, also when the ASSERT returns early, so the checks
            // below run without it.
            FileSizeLimit limit;
            ASSERT_TRUE(limit.ok);
            written = WriteWholeFile(path, QByteArray(size, 'x'));
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(path), QByteArray("earlier"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("config.ini")});
    }
}

TEST(WholeFile, AWholeWriteReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("收据.fr3"));
    ASSERT_TRUE(WriteWholeFile(path, "first"));
    ASSERT_TRUE(WriteWholeFile(path, QByteArray(100 * 1024, 'y')));
    EXPECT_EQ(ReadAll(path), QByteArray(100 * 1024, 'y'));
    // A missing parent folder is not created; the write reports failure.
    EXPECT_FALSE(WriteWholeFile(dir.filePath(QStringLiteral("missing/收据.fr3")), "x"));
}

}  // namespace
