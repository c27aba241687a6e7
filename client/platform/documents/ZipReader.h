#pragma once
// A zip archive from outside, read through its central directory only: stored and deflated
// entries, at most kMaxZipEntries of them, no two entries sharing bytes, no entry reaching into
// the directory. An entry is inflated under a size cap and a ratio cap, both checked while it
// inflates, and its CRC is checked at the end.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv::doc {

inline constexpr int kMaxZipEntries = 10000;
inline constexpr int kMaxInflateRatio = 200;
// Below this much output the ratio is not checked (a tiny entry may compress very well).
inline constexpr qsizetype kRatioFloorBytes = qsizetype(1) << 20;

struct ZipEntry {
    QString name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
    qsizetype dataOffset = 0;  // first byte of the entry's data
};

class ZipArchive {
public:
    // Nothing (and `error` in the user's words) when the archive cannot be trusted.
    static std::optional<ZipArchive> Open(const QByteArray& bytes, QString* error);

    const std::vector<ZipEntry>& Entries() const { return entries_; }
    const ZipEntry* Find(const QString& name) const;
    // The entry's bytes, at most maxBytes of them and never more than kMaxInflateRatio times
    // the bytes they came from; nothing (and `error`) otherwise.
    std::optional<QByteArray> Read(const ZipEntry& entry, qsizetype maxBytes, QString* error) const;

private:
    explicit ZipArchive(const QByteArray& bytes) : bytes_(bytes) {}
    QByteArray bytes_;
    std::vector<ZipEntry> entries_;
};

QString ZipDamagedText();  // not a readable archive
QString ZipTooLargeText(); // an entry inflates past its cap

}  // namespace qv::doc
