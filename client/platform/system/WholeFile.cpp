/*
 * Two checks guard the rename: the byte count after writing, then flush and error state in
 * CommitWhole.
 */
#include "client/platform/system/WholeFile.h"

namespace qv {

bool CommitWhole(QSaveFile& f) {
    if (!f.flush() || f.error() != QFileDevice::NoError) {
        f.cancelWriting();
        f.commit();  // removes the temporary file
        return false;
    }
    return f.commit();
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(bytes) != bytes.size()) {
        // Once cancelled, commit() discards the temporary file instead of renaming it.
        f.cancelWriting();
        f.commit();
        return false;
    }
    return CommitWhole(f);
}

}  // namespace qv
