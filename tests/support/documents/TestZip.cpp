/*
 * Builds zip archives in memory by writing their records field by field. WriteLocal appends an
 * entry's header and bytes and returns what the directory must repeat about it; Finish then
 * appends the directory and the end record from a list of these. As that list is separate from the
 * bytes, several directory entries can point at one stored entry. BuildDocx is BuildZip with two
 * fixed parts.
 */
#include "tests/support/documents/TestZip.h"

#include <zlib.h>

namespace qvtest {

namespace {

// Low byte first on any host, as zip requires; bits above the low 16 are dropped. Through Put32,
// 0x04034b50 comes out as 50 4b 03 04.
void Put16(QByteArray& b, uint32_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct Written {
    QByteArray name;
    uint32_t crc, csize, size, offset;
    uint16_t method;
};

QByteArray Finish(QByteArray out, const std::vector<Written>& dir) {
    // Taken before the first directory record is appended, so it is where the directory starts;
    // the directory's size is later measured from it.
    const uint32_t dirOffset = static_cast<uint32_t>(out.size());
    for (const Written& w : dir) {
        Put32(out, 0x02014b50);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, w.method);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, w.crc);
        Put32(out, w.csize);
        Put32(out, w.size);
        Put16(out, static_cast<uint32_t>(w.name.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, w.offset);
        out += w.name;
    }
    const uint32_t dirSize = static_cast<uint32_t>(out.size()) - dirOffset;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(dir.size()));
    Put16(out, static_cast<uint32_t>(dir.size()));
    Put32(out, dirSize);
    Put32(out, dirOffset);
    Put16(out, 0);
    return out;
}

Written WriteLocal(QByteArray& out, const TestZipEntry& e) {
    Written w;
    w.name = e.name.toUtf8();
    // Zip wants the checksum of the uncompressed bytes, whether or not the entry is deflated.
    w.crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(e.data.constData()), static_cast<uInt>(e.data.size())));
    const QByteArray body = e.deflate ? RawDeflate(e.data) : e.data;
    w.csize = static_cast<uint32_t>(body.size());
    w.size = static_cast<uint32_t>(e.data.size());
    w.method = e.deflate ? 8 : 0;
    // Must be read before the header is appended: the directory points at the local header, not at
    // the data behind it.
    w.offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, w.method);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, w.crc);
    Put32(out, w.csize);
    Put32(out, w.size);
    Put16(out, static_cast<uint32_t>(w.name.size()));
    Put16(out, 0);
    out += w.name;
    out += body;
    return w;
}

}  // namespace

QByteArray RawDeflate(const QByteArray& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream, without the zlib header and trailer that a
    // zip entry must not contain.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single Z_FINISH call can write the whole stream; total_out
    // then cuts the buffer to the length used.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray BuildZip(const std::vector<TestZipEntry>& entries) {
    QByteArray out;
    std::vector<Written> dir;
    for (const TestZipEntry& e : entries) dir.push_back(WriteLocal(out, e));
    return Finish(out, dir);
}

QByteArray BuildOverlappingZip(const TestZipEntry& first, const std::vector<QString>& names) {
    QByteArray out;
    const Written w = WriteLocal(out, first);
    std::vector<Written> dir;
    for (const QString& n : names) {
        // Offset, sizes and checksum stay those of the one stored entry; only the directory's name
        // changes, while the local header keeps the first name.
        Written copy = w;
        copy.name = n.toUtf8();
        dir.push_back(copy);
    }
    return Finish(out, dir);
}

// A given prolog replaces the XML declaration instead of following it. The body is inserted
// unescaped, so it must be well-formed and use the "w:" prefix declared here.
QByteArray BuildDocx(const QByteArray& bodyXml, const QByteArray& prolog) {
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray document =
        (prolog.isEmpty() ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") : prolog) +
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + bodyXml +
        "</w:body></w:document>";
    return BuildZip({{QStringLiteral("[Content_Types].xml"), types}, {QStringLiteral("word/document.xml"), document}});
}

}  // namespace qvtest
