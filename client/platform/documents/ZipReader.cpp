#include "client/platform/documents/ZipReader.h"

#include <zlib.h>

#include <algorithm>

#include "client/platform/documents/DocLimits.h"

namespace qv::doc {

namespace {

uint16_t U16(const QByteArray& b, qsizetype at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
uint32_t U32(const QByteArray& b, qsizetype at) { return U16(b, at) | (static_cast<uint32_t>(U16(b, at + 2)) << 16); }

constexpr uint32_t kEndSig = 0x06054b50, kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;

}  // namespace

QString ZipDamagedText() { return QStringLiteral("文件已损坏或不是有效的压缩文档，不能浏览！"); }
QString ZipTooLargeText() { return QStringLiteral("文件解压后过大，可能是恶意文件，已停止读取！"); }

std::optional<ZipArchive> ZipArchive::Open(const QByteArray& bytes, QString* error) {
    auto fail = [&](const QString& why) -> std::optional<ZipArchive> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!WithinDocumentLimit(bytes)) return fail(QStringLiteral("文件超过51200K，不能浏览！"));
    const qsizetype n = bytes.size();
    if (n < 22) return fail(ZipDamagedText());
    // The end record is within the last 22 + 65535 bytes (its comment at most 65535).
    qsizetype end = -1;
    for (qsizetype at = n - 22; at >= 0 && at >= n - 22 - 65535; --at) {
        if (U32(bytes, at) == kEndSig && at + 22 + U16(bytes, at + 20) == n) {
            end = at;
            break;
        }
    }
    if (end < 0) return fail(ZipDamagedText());
    if (U16(bytes, end + 4) != 0 || U16(bytes, end + 6) != 0) return fail(ZipDamagedText());  // split archives
    const uint16_t count = U16(bytes, end + 10);
    const uint32_t dirSize = U32(bytes, end + 12);
    const uint32_t dirOffset = U32(bytes, end + 16);
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu) return fail(ZipDamagedText());  // zip64
    if (count > kMaxZipEntries) return fail(QStringLiteral("压缩文档中的文件过多，不能浏览！"));
    if (qsizetype(dirOffset) + dirSize > end) return fail(ZipDamagedText());

    ZipArchive zip(bytes);
    qsizetype at = dirOffset;
    for (int k = 0; k < count; ++k) {
        if (at + 46 > end || U32(bytes, at) != kCentralSig) return fail(ZipDamagedText());
        ZipEntry e;
        e.flags = U16(bytes, at + 8);
        e.method = U16(bytes, at + 10);
        e.crc = U32(bytes, at + 16);
        e.compressedSize = U32(bytes, at + 20);
        e.size = U32(bytes, at + 24);
        const uint16_t nameLen = U16(bytes, at + 28), extraLen = U16(bytes, at + 30), commentLen = U16(bytes, at + 32);
        e.localOffset = U32(bytes, at + 42);
        if (at + 46 + nameLen + extraLen + commentLen > end) return fail(ZipDamagedText());
        e.name = QString::fromUtf8(bytes.constData() + at + 46, nameLen);
        at += 46 + nameLen + extraLen + commentLen;

        const qsizetype local = e.localOffset;
        if (local + 30 > dirOffset || U32(bytes, local) != kLocalSig) return fail(ZipDamagedText());
        e.dataOffset = local + 30 + U16(bytes, local + 26) + U16(bytes, local + 28);
        if (e.dataOffset + qsizetype(e.compressedSize) > dirOffset) return fail(ZipDamagedText());
        zip.entries_.push_back(std::move(e));
    }
    // Entries that share bytes (one compressed stream read many times over) are a known bomb.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const ZipEntry& e : zip.entries_) spans.emplace_back(e.localOffset, e.dataOffset + e.compressedSize);
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return fail(ZipDamagedText());
    return zip;
}

const ZipEntry* ZipArchive::Find(const QString& name) const {
    for (const ZipEntry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

std::optional<QByteArray> ZipArchive::Read(const ZipEntry& e, qsizetype maxBytes, QString* error) const {
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (e.flags & 0x1) return fail(ZipDamagedText());  // encrypted
    const char* data = bytes_.constData() + e.dataOffset;
    QByteArray out;
    if (e.method == 0) {
        if (e.compressedSize > maxBytes) return fail(ZipTooLargeText());
        out = QByteArray(data, e.compressedSize);
    } else if (e.method == 8) {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(ZipDamagedText());
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = e.compressedSize;
        constexpr qsizetype kChunk = 64 * 1024;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            const qsizetype have = out.size();
            out.resize(have + kChunk);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
            z.avail_out = kChunk;
            rc = inflate(&z, Z_NO_FLUSH);
            out.resize(have + (kChunk - z.avail_out));
            if (rc != Z_OK && rc != Z_STREAM_END) {
                inflateEnd(&z);
                return fail(ZipDamagedText());
            }
            const qsizetype consumed = qsizetype(e.compressedSize) - z.avail_in;
            if (out.size() > maxBytes ||
                (out.size() > kRatioFloorBytes && out.size() > qsizetype(kMaxInflateRatio) * std::max<qsizetype>(consumed, 1))) {
                inflateEnd(&z);
                return fail(ZipTooLargeText());
            }
            if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {  // the stream ends early
                inflateEnd(&z);
                return fail(ZipDamagedText());
            }
        }
        inflateEnd(&z);
    } else {
        return fail(ZipDamagedText());
    }
    if (static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(out.constData()), static_cast<uInt>(out.size()))) !=
        e.crc)
        return fail(ZipDamagedText());
    return out;
}

}  // namespace qv::doc
