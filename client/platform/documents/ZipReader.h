#pragma once
// The guarded zip reader (client/platform/zip) for the document viewers: Qt types in and out,
// the archive kept alive with its reader, and the viewers' own short texts for what it refuses.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "client/platform/zip/GuardedZip.h"

namespace qv::doc {

inline constexpr int kMaxZipEntries = 10000;
inline constexpr int kMaxInflateRatio = 200;
// Below this much output the ratio is not checked (a tiny entry may compress very well).
inline constexpr qsizetype kRatioFloorBytes = qsizetype(1) << 20;

using ZipEntry = zip::ZipEntry;

class ZipArchive {
public:
    // Nothing (and `error` in the user's words) when the archive cannot be trusted.
    static std::optional<ZipArchive> Open(const QByteArray& bytes, QString* error);

    const std::vector<ZipEntry>& Entries() const { return state_->zip.entries(); }
    const ZipEntry* Find(const QString& name) const;
    // The entry's bytes, at most maxBytes of them and never more than kMaxInflateRatio times
    // the bytes they came from; nothing (and `error`) otherwise.
    std::optional<QByteArray> Read(const ZipEntry& entry, qsizetype maxBytes, QString* error) const;

private:
    // The reader points into the bytes: both live and move together.
    struct State {
        QByteArray bytes;
        zip::GuardedZip zip;
    };
    std::shared_ptr<State> state_;
};

QString ZipDamagedText();  // not a readable archive
QString ZipTooLargeText(); // an entry inflates past its cap

}  // namespace qv::doc
