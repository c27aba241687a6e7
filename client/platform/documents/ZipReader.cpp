/*
 * Lets the document viewers open an archive from memory and read its entries under fixed limits.
 * Open checks the size, keeps a copy of the bytes in a shared state and starts the zip reader on
 * that copy; Find and Read then work on the same state. A refusal by the reader, on opening or on
 * reading, goes through one mapping to a text for the user.
 */
#include "client/platform/documents/ZipReader.h"

#include <algorithm>

#include "client/platform/documents/DocLimits.h"

namespace qv::doc {

namespace {

QString FaultText(const zip::ZipResult& r) {
    switch (r.fault) {
    case zip::ZipFault::TooManyEntries:
        return QStringLiteral("压缩文档中的文件过多，不能浏览！");
    case zip::ZipFault::TooLarge:
    case zip::ZipFault::BadRatio:
        return ZipTooLargeText();
    default:
        return ZipDamagedText();
    }
}

}  // namespace

QString ZipDamagedText() { return QStringLiteral("文件已损坏或不是有效的压缩文档，不能浏览！"); }
QString ZipTooLargeText() { return QStringLiteral("文件解压后过大，可能是恶意文件，已停止读取！"); }

std::optional<ZipArchive> ZipArchive::Open(const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<ZipArchive> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!WithinDocumentLimit(bytes)) return fail(QStringLiteral("文件超过51200K，不能浏览！"));
    ZipArchive archive;
    archive.state_ = std::make_shared<State>();
    archive.state_->bytes = bytes;
    const QByteArray& kept = archive.state_->bytes;
    zip::ZipLimits limits;
    limits.maxEntries = kMaxZipEntries;
    limits.maxRatio = kMaxInflateRatio;
    limits.ratioGraceBytes = kRatioFloorBytes;
    limits.maxTotalInflated = zip::kNoEntryCap;  // each read has its own cap
    // The view must be over the kept copy: the caller's array may be gone while the archive is
    // still being read.
    const zip::ZipResult r = archive.state_->zip.open(std::string_view(kept.constData(), size_t(kept.size())), limits);
    if (!r) return fail(FaultText(r));
    return archive;
}

const ZipEntry* ZipArchive::Find(const QString& name) const { return state_->zip.find(name.toStdString()); }

std::optional<QByteArray> ZipArchive::Read(const ZipEntry& entry, qsizetype maxBytes, QString* error) const {
    QByteArray out;
    // A negative maxBytes becomes 0 first, since the cast would turn -1 into an enormous cap.
    const zip::ZipResult r = state_->zip.read(
        entry, [&](const char* p, size_t n) { out.append(p, qsizetype(n)); }, uint64_t(std::max<qsizetype>(maxBytes, 0)));
    // Bytes gathered before a refusal are dropped, so the caller never gets part of an entry.
    if (!r) {
        if (error) *error = FaultText(r);
        return std::nullopt;
    }
    return out;
}

}  // namespace qv::doc
