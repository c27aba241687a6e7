/*
 * Builds small folder trees in temporary directories, calls RemoveFolderTree with a parent and a
 * folder name, and checks both what is gone and what is still there. The folder must vanish with
 * its whole content, while its neighbours and the targets of links survive. A missing folder
 * counts as success, an unusable name or parent as failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/platform/system/FolderTree.h"

using namespace qv;

namespace {
// A failed ASSERT in here records the failure but only leaves this helper; the calling test goes
// on.
void WriteFile(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}
}  // namespace

TEST(FolderTree, EmptiesNestedFoldersAtAnyDepthThenRemovesTheFolder) {
    QTemporaryDir program;
    const QString tmp = program.path() + QStringLiteral("/Tmp");
    ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/a/b/c/d")));
    WriteFile(tmp + QStringLiteral("/top.txt"));
    WriteFile(tmp + QStringLiteral("/a/b/c/d/deep.pdf"));
    WriteFile(tmp + QStringLiteral("/a/中文名.jpg"));
    WriteFile(program.path() + QStringLiteral("/config.ini"));
    EXPECT_TRUE(RemoveFolderTree(program.path(), QStringLiteral("Tmp")));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_TRUE(QFileInfo::exists(program.path() + QStringLiteral("/config.ini")));
}

TEST(FolderTree, LinksAreRemovedAsLinksAndNothingOutsideIsTouched) {
    QTemporaryDir program, outside;
    WriteFile(outside.path() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(QDir().mkpath(outside.path() + QStringLiteral("/sub")));
    WriteFile(outside.path() + QStringLiteral("/sub/keep2.txt"));
    const QString tmp = program.path() + QStringLiteral("/Tmp");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(QFile::link(outside.path(), tmp + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/keep.txt"), tmp + QStringLiteral("/linked-file")));
    EXPECT_TRUE(RemoveFolderTree(program.path(), QStringLiteral("Tmp")));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/sub/keep2.txt")));

    // "Tmp" itself a link to a folder elsewhere: only the link goes.
    ASSERT_TRUE(QFile::link(outside.path(), tmp));
    EXPECT_TRUE(RemoveFolderTree(program.path(), QStringLiteral("Tmp")));
    // exists() follows links and would describe the target, so the link itself is asked for.
    EXPECT_FALSE(QFileInfo(tmp).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.path() + QStringLiteral("/sub/keep2.txt")));
}

TEST(FolderTree, MissingFolderAndBadNamesDoNothing) {
    QTemporaryDir program;
    EXPECT_TRUE(RemoveFolderTree(program.path(), QStringLiteral("Tmp")));  // nothing there: nothing left
    ASSERT_TRUE(QDir().mkpath(program.path() + QStringLiteral("/x")));
    // Only a single plain name is accepted. The last one resolves to the existing folder x, yet is
    // refused for being a path, and x must still be there at the end.
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("x/../x")})
        EXPECT_FALSE(RemoveFolderTree(program.path(), bad)) << bad.toStdString();
    EXPECT_FALSE(RemoveFolderTree(QString(), QStringLiteral("x")));
    EXPECT_TRUE(QFileInfo::exists(program.path() + QStringLiteral("/x")));
}
