// The import's limits from the client's config.ini.
#include <QFile>
#include <QSettings>

#include "client/platform/spreadsheet/SheetReader.h"

namespace qv::sheet {

// Starts from the defaults and replaces a limit only when its key holds a positive whole number; a
// missing file, a missing key or other text leaves the default.
ReadLimits ImportReadLimits(const std::string& iniPath) {
    ReadLimits limits;
    const QString path = QString::fromStdString(iniPath);
    if (path.isEmpty() || !QFile::exists(path)) return limits;
    const QSettings s(path, QSettings::IniFormat);
    bool ok = false;
    const qlonglong cells = s.value(QStringLiteral("Other/importmaxcells")).toString().trimmed().toLongLong(&ok);
    if (ok && cells > 0) limits.maxCellsPerSheet = cells;
    const qlonglong mb = s.value(QStringLiteral("Other/importmaxtextmb")).toString().trimmed().toLongLong(&ok);
    // The upper bound keeps the product far inside 64 bits; 500 becomes 524,288,000 bytes.
    if (ok && mb > 0 && mb <= 64 * 1024) limits.maxTextBytesPerSheet = static_cast<uint64_t>(mb) * 1024 * 1024;
    return limits;
}

}  // namespace qv::sheet
