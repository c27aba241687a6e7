#pragma once
// Copies a folder with everything under it (a program folder's Navigator/ for a test's own
// program folder). False when the source is missing or a copy failed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qvtest {

inline bool CopyTree(const QString& from, const QString& to) {
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to)) return false;
    for (const QFileInfo& f : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + f.fileName();
        if (f.isDir() ? !CopyTree(f.filePath(), target) : !QFile::copy(f.filePath(), target)) return false;
    }
    return true;
}

}  // namespace qvtest
