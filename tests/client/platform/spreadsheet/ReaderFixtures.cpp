/*
 * Builds the inputs of the spreadsheet reader tests in memory: a sample workbook with its expected
 * texts, and zip archives written byte by byte. For an archive, each entry is first deflated,
 * which also yields its checksum, and then all entries are laid out with their headers and central
 * directory. Because sizes are passed in separately from the data, an archive can claim a size
 * that its content does not have. The .xlsx builder wraps given sheet XML in the package parts
 * that lead a reader to it.
 */
#include "tests/client/platform/spreadsheet/ReaderFixtures.h"

#include <zlib.h>

#include "client/platform/spreadsheet/SheetReader.h"

using namespace qv;
using namespace qv::sheet;

namespace qvtest {
namespace {

// Zip fields are little-endian, so the low byte goes first; bits above 16 are dropped. Put32
// builds on this: 0x04034b50 comes out as 50 4B 03 04, the letters PK followed by 3 and 4.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Here data is already deflated, while crc belongs to the inflated content. The size field is what
// the headers will claim as the inflated size.
struct RawEntry {
    std::string name, data;
    uint32_t crc = 0, size = 0;
};

// Works in two modes: with zeros above 0 it compresses that many zero bytes and ignores the input
// string, otherwise it compresses the string. The checksum of the uncompressed bytes is returned
// through crc.
std::string Deflate(const std::string& in, size_t zeros, uint32_t& crc) {
    z_stream z{};
    // Negative window bits give a raw deflate stream. Zip entries need that, as they carry their
    // own checksum and have no zlib header or trailer.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    char buf[1 << 16];
    crc = crc32(0, nullptr, 0);
    auto pump = [&](const char* p, size_t n, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
        z.avail_in = static_cast<uInt>(n);
        // A completely filled output buffer means that deflate may have more to deliver, so it is
        // called again until it leaves room. Stopping earlier could lose compressed bytes.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    if (zeros) {
        const std::string chunk(1 << 20, '\0');
        // One 1 MiB block is fed repeatedly, so memory stays small however large the entry is. For
        // 2.5 MiB of zeros the rounds take 1, 1 and 0.5 MiB.
        for (size_t left = zeros; left;) {
            const size_t n = std::min(left, chunk.size());
            crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
            pump(chunk.data(), n, Z_NO_FLUSH);
            left -= n;
        }
        // No input is left, but the stream must still be finished: this flushes what deflate holds
        // back and writes the final block.
        pump(nullptr, 0, Z_FINISH);
    } else {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(in.data()), static_cast<uInt>(in.size()));
        pump(in.data(), in.size(), Z_FINISH);
    }
    deflateEnd(&z);
    return out;
}

// Writes local headers with their data into zip and collects the matching central directory
// records in dir, which follows after the last entry. The same crc, sizes and name go into both
// places and must stay in step. Field order and widths are fixed by the zip format, so adding or
// dropping one Put call shifts everything behind it.
std::string Assemble(const std::vector<RawEntry>& entries) {
    std::string zip, dir;
    for (const auto& e : entries) {
        // Taken before the header is appended, since the directory record must point at the start
        // of the local header, not at the data.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0);
        // Method 8 is deflate, so data must come from Deflate; plain bytes would not unpack.
        Put16(zip, 8);
        Put32(zip, 0);
        Put32(zip, e.crc);
        // The compressed size is always the real length, so the entry's data can be located even
        // when the inflated size on the next line is a false claim.
        Put32(zip, static_cast<uint32_t>(e.data.size()));
        Put32(zip, e.size);
        Put16(zip, static_cast<uint32_t>(e.name.size()));
        Put16(zip, 0);
        zip += e.name;
        zip += e.data;
        Put32(dir, 0x02014b50);
        Put16(dir, 20);
        Put16(dir, 20);
        Put16(dir, 0);
        Put16(dir, 8);
        Put32(dir, 0);
        Put32(dir, e.crc);
        Put32(dir, static_cast<uint32_t>(e.data.size()));
        Put32(dir, e.size);
        Put16(dir, static_cast<uint32_t>(e.name.size()));
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put16(dir, 0);
        Put32(dir, 0);
        Put32(dir, offset);
        dir += e.name;
    }
    // The end record needs the directory's start, so it is noted before the directory is appended.
    // Offsets are 32-bit and entry counts 16-bit, which limits an archive to under 4 GiB and 65535
    // entries.
    const uint32_t dirAt = static_cast<uint32_t>(zip.size());
    zip += dir;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(dir.size()));
    Put32(zip, dirAt);
    Put16(zip, 0);
    return zip;
}

}  // namespace

// Dropping trailing empties makes a blank last cell equal to an absent one. Empty rows stay as
// empty lists, so row numbers still match the sheet.
std::vector<std::vector<std::string>> Texts(const Sheet& sheet) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : sheet.rows) {
        std::vector<std::string> texts;
        for (const auto& c : row) texts.push_back(CellText(c));
        while (!texts.empty() && texts.back().empty()) texts.pop_back();
        out.push_back(texts);
    }
    return out;
}

// The two constants below spell out this book's texts, so a change to a cell here needs the same
// change there.
Workbook TwoSheetBook() {
    Workbook b;
    Sheet first;
    first.name = "业主";
    // The third heading is blank although the next row has an x under it, so a reader that skips
    // blanks would shift the later columns.
    first.rows.push_back({Cell::Str("*门牌号", true), Cell::Str("业主姓名", true), Cell::Blank(true),
                          Cell::Str("面积", true), Cell::Str("交房日期", true), Cell::Str("登记时间", true),
                          Cell::Str("已入住", true)});
    first.rows.push_back({Cell::Str("A-101"), Cell::Str("张三"), Cell::Str("x"), Cell::Num(12.5),
                          Cell::Day(DateTime::fromParts(2024, 3, 5)),
                          Cell::Moment(DateTime::fromParts(2024, 3, 5, 14, 30, 15)), Cell::Bool(true)});
    // An empty row between filled ones must survive as a row of its own.
    first.rows.push_back({});
    first.rows.push_back({Cell::Str("B-2"), Cell::Str("  空格  "), Cell::Blank(), Cell::Num(-0.25),
                          Cell::Day(DateTime::fromParts(1999, 12, 31)), Cell::Blank(), Cell::Bool(false)});
    Sheet second;
    second.name = "第二页";
    second.rows.push_back({Cell::Str("编号"), Cell::Str("名称")});
    // 1e15 must read back as its 16 digits, not in exponent form.
    second.rows.push_back({Cell::Num(1e15), Cell::Num(1234567.89)});
    b.sheets = {first, second};
    return b;
}

// A const at namespace scope is normally private to its source file; the extern declaration in the
// included header is what makes it visible to the tests.
const std::vector<std::vector<std::string>> kTwoSheetFirst = {
    {"*门牌号", "业主姓名", "", "面积", "交房日期", "登记时间", "已入住"},
    {"A-101", "张三", "x", "12.5", "2024-03-05", "2024-03-05 14:30:15", "TRUE"},
    {},
    {"B-2", "  空格  ", "", "-0.25", "1999-12-31", "", "FALSE"},
};
const std::vector<std::vector<std::string>> kTwoSheetSecond = {
    {"编号", "名称"},
    {"1000000000000000", "1234567.89"},
};

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<RawEntry> raw;
    for (const auto& [name, data] : entries) {
        RawEntry e;
        e.name = name;
        // Deflate sets the entry's crc through its reference parameter while returning the data.
        e.data = Deflate(data, 0, e.crc);
        e.size = static_cast<uint32_t>(data.size());
        raw.push_back(std::move(e));
    }
    return Assemble(raw);
}

// The archive also gets a stub xl/workbook.xml, placed first. With 100 MiB of zeros and a claimed
// size of 1000, the headers say 1000 while inflating yields the full 100 MiB, and the checksum is
// that of the real zeros.
std::string ZipOfZeros(const std::string& name, size_t zeros, uint32_t claimedSize) {
    RawEntry e;
    e.name = name;
    e.data = Deflate({}, zeros, e.crc);
    e.size = claimedSize;
    RawEntry wb;
    wb.name = "xl/workbook.xml";
    wb.data = Deflate("<workbook/>", 0, wb.crc);
    // The length of the stub text above; the two must change together.
    wb.size = 11;
    return Assemble({wb, e});
}

// Both arguments are pasted into the XML as they are, so callers must pass them already escaped,
// for example &amp; for an ampersand.
std::string XlsxWithSheetData(const std::string& sheetData, const std::vector<std::string>& sharedStrings) {
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + ns + "\">";
    // The position in the list is the index a cell uses: with one string, a cell of type "s" and
    // value 0 gets it.
    for (const auto& t : sharedStrings) sst += "<si><t>" + t + "</t></si>";
    sst += "</sst>";
    // A reader follows the relationships: the package's rId1 names the workbook, whose own rId1
    // names the sheet and rId2 the shared strings. Part names, ids and targets must therefore
    // agree across the entries.
    return ZipOf({
        {"xl/sharedStrings.xml", sst},
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                        "Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" +
                                rel + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
             rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + ns +
                                         "\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
    });
}

}  // namespace qvtest
