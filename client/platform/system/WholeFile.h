#pragma once
// Files the client writes (templates, exports, settings) replace the old
// file only when every byte reached it: QSaveFile::commit() renames even when
// its own final flush failed, so a full disk or a file size limit would put a
// cut-off file in place of a good one.
#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace qv {

// Flushes `f` and renames it over its target only when nothing failed;
// otherwise the temporary file is dropped and the target stays as it was.
bool CommitWhole(QSaveFile& f);

// The whole of `bytes` into `path` through CommitWhole.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace qv
