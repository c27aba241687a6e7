/*
 * Writes a Workbook as an Excel 97-2003 file: a stream of BIFF8 records inside a compound file.
 * BuildBiff8Workbook first turns each sheet into a record stream of its own, gathering cell
 * formats, shared strings and sheet names on the way, then writes the workbook globals from them
 * and appends the sheets. The cell records already hold the indexes given out in the first pass,
 * so the globals must list formats and strings under the same numbers. BuildXls adds the container
 * and WriteXls saves the result.
 */
#include "client/platform/spreadsheet/XlsWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/SheetInternal.h"

namespace qv::sheet {

namespace {

// The most data bytes a BIFF8 record may hold, its 4-byte header not counted. Longer content goes
// on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;

void Add8(std::string& b, uint8_t v) { b.push_back(static_cast<char>(v)); }
// Low byte first, whatever the host's own order: 0x0809 goes out as 09 08.
void Add16(std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}
void Add32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void AddDouble(std::string& b, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}
// from and count are in UTF-16 units and must lie within s; a character outside the BMP takes two.
void AddChars(std::string& b, const std::u16string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) Add16(b, static_cast<uint16_t>(s[i]));
}
// Strings with an 8-bit or a 16-bit length, always stored as UTF-16.
void AddShortString(std::string& b, const std::u16string& s) {
    // The length is a single byte, so s may have at most 255 units. The option byte 0x01 after it
    // says that 16-bit characters follow.
    Add8(b, static_cast<uint8_t>(s.size()));
    Add8(b, 0x01);
    AddChars(b, s, 0, s.size());
}
void AddString(std::string& b, const std::u16string& s) {
    Add16(b, static_cast<uint16_t>(s.size()));
    Add8(b, 0x01);
    AddChars(b, s, 0, s.size());
}

// The header is the type and the data length, two bytes each. Nothing is split here, so data must
// already fit kMaxRecordData; the string table, which can outgrow that, is split in WriteSst.
void Record(std::string& out, uint16_t type, const std::string& data) {
    Add16(out, type);
    Add16(out, static_cast<uint16_t>(data.size()));
    out += data;
}

std::string Bof(uint16_t kind) {
    std::string d;
    Add16(d, 0x0600);  // BIFF8
    Add16(d, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    Add16(d, 0x0DBB);
    Add16(d, 0x07CC);
    Add32(d, 0x00000000);
    Add32(d, 0x00000006);
    return d;
}

// The body of the many records that hold one 16-bit value.
std::string U16(uint16_t v) {
    std::string d;
    Add16(d, v);
    return d;
}

// The formats and cell formats (XF records) the cells need, collected before writing.
struct Styles {
    std::map<std::string, uint16_t> formats;  // format code → index (custom ones from 164)
    std::map<std::pair<bool, uint16_t>, uint16_t> xfs;  // (bold, format) → XF index (from 16)
    // An empty code is format 0, General. A new code takes the next index, so the first two get
    // 164 and 165; BIFF keeps the lower numbers for built-in formats.
    uint16_t formatIndex(const std::string& code) {
        if (code.empty()) return 0;
        auto it = formats.find(code);
        if (it != formats.end()) return it->second;
        const auto idx = static_cast<uint16_t>(164 + formats.size());
        formats.emplace(code, idx);
        return idx;
    }
    uint16_t xf(bool bold, uint16_t fmt) {
        // XF 15 is the default cell format, which the globals write right after the style XFs 0 to
        // 14. Plain cells share it, and other pairs count on from 16.
        if (!bold && fmt == 0) return 15;
        auto key = std::make_pair(bold, fmt);
        auto it = xfs.find(key);
        if (it != xfs.end()) return it->second;
        const auto idx = static_cast<uint16_t>(16 + xfs.size());
        xfs.emplace(key, idx);
        return idx;
    }
};

const char* kDateFormat = "yyyy\\-mm\\-dd";
const char* kDateTimeFormat = "yyyy\\-mm\\-dd\\ hh:mm:ss";

// Adds to st what the cell needs, so it has to run for the cells before the globals are written.
// Text and empty cells use General and differ only by bold.
uint16_t CellXf(Styles& st, const Cell& c) {
    uint16_t fmt = 0;
    if (c.kind == CellKind::Number) fmt = st.formatIndex(c.numberFormat);
    else if (c.kind == CellKind::Boolean) fmt = st.formatIndex(kXlsBooleanFormat);
    else if (c.kind == CellKind::Date) fmt = st.formatIndex(kDateFormat);
    else if (c.kind == CellKind::DateTime) fmt = st.formatIndex(kDateTimeFormat);
    return st.xf(c.bold, fmt);
}

// Builds the 20-byte body of an XF record. It holds no index of its own: the place among the XF
// records is its number.
std::string Xf(uint16_t font, uint16_t fmt, bool style, uint8_t used) {
    std::string d;
    Add16(d, font);
    Add16(d, fmt);
    Add16(d, style ? 0xFFF5 : 0x0001);  // style XF with no parent; cell XF locked, parent 0
    Add8(d, 0x20);                      // bottom aligned, general
    Add8(d, 0);
    Add8(d, 0);
    Add8(d, used);
    Add32(d, 0);
    Add32(d, 0);
    Add16(d, 0x20C0);  // pattern colours: system foreground and background
    return d;
}

std::string Font(const std::u16string& name, int sizePt, bool bold) {
    std::string d;
    // Heights are in twentieths of a point: 11 pt gives 220.
    Add16(d, static_cast<uint16_t>(sizePt * 20));
    Add16(d, 0);
    Add16(d, 0x7FFF);  // automatic colour
    Add16(d, bold ? 700 : 400);
    Add16(d, 0);
    Add8(d, 0);
    Add8(d, 0);
    Add8(d, 134);  // GB2312 character set
    Add8(d, 0);
    AddShortString(d, name);
    return d;
}

// The shared string table with its CONTINUE records: a string's header never
// splits, its characters may, and each continuation repeats the option byte.
void WriteSst(std::string& out, const std::vector<std::u16string>& strings, uint32_t total) {
    // Strings per index bucket, at least 8 and growing with the table so that the buckets stay
    // few: 2000 strings give 2000 / 128 + 1 = 16 and so 125 buckets.
    const uint16_t dsst = static_cast<uint16_t>(std::max<size_t>(8, strings.size() / 128 + 1));
    std::vector<std::pair<uint32_t, uint16_t>> buckets;
    std::string rec;
    uint16_t type = 0x00FC;
    size_t recStart = out.size();
    Add32(rec, total);
    Add32(rec, static_cast<uint32_t>(strings.size()));
    // Closes the current record and starts a CONTINUE (0x003C). recStart is where the header of
    // the next record will go, which holds only while nothing else is added to out in between.
    auto flush = [&] {
        Record(out, type, rec);
        rec.clear();
        type = 0x003C;
        recStart = out.size();
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = strings[i];
        // Three bytes for length and options, and two more for the first character if there is
        // one, so that a header and the start of its text share a record.
        const size_t need = 3 + (s.empty() ? 0 : 2);
        if (kMaxRecordData - rec.size() < need) flush();
        // Notes the first string of each bucket: its position in the stream and its offset in the
        // record, both past the 4-byte record header. The very first string follows the two
        // counts, so its offset is 4 + 8 = 12. The position is right only because out holds the
        // stream from its first byte.
        if (i % dsst == 0)
            buckets.emplace_back(static_cast<uint32_t>(recStart + 4 + rec.size()), static_cast<uint16_t>(4 + rec.size()));
        Add16(rec, static_cast<uint16_t>(s.size()));
        Add8(rec, 0x01);
        size_t pos = 0;
        while (pos < s.size()) {
            // Counts whole characters; an odd byte left at the end of a record stays unused, so no
            // character is cut in two.
            size_t room = (kMaxRecordData - rec.size()) / 2;
            if (room == 0) {
                flush();
                Add8(rec, 0x01);
                // After the option byte 8223 bytes are left, room for 4111 characters.
                room = (kMaxRecordData - 1) / 2;
            }
            const size_t take = std::min(room, s.size() - pos);
            AddChars(rec, s, pos, take);
            pos += take;
        }
    }
    // A table without strings is still written, with just its two counts.
    if (!rec.empty() || type == 0x00FC) flush();
    std::string ext;
    Add16(ext, dsst);
    for (const auto& [ib, cb] : buckets) {
        Add32(ext, ib);
        Add16(ext, cb);
        Add16(ext, 0);
    }
    Record(out, 0x00FF, ext);
}

// A width of 75 px gives (75 - 5) / 7 = 10 characters, stored in 1/256 steps as 2560. The clamp
// turns 5 px or less into 0 and holds the top at 255 * 256 = 65280, which fits 16 bits.
uint16_t ColumnWidth256(int px) {
    // Excel's width unit is the digit width (about 7 pixels) plus 5 pixels of padding.
    const double chars = std::clamp((px - 5) / 7.0, 0.0, 255.0);
    return static_cast<uint16_t>(std::lround(chars * 256));
}

}  // namespace

// Works in two passes because the globals stand first in the stream but depend on the cells. Every
// error is found in the first pass, before anything goes into out, so out is empty after a
// failure.
Status BuildBiff8Workbook(const Workbook& book, std::string& out) {
    out.clear();
    if (book.sheets.empty()) return Status::Error("工作簿中没有工作表");
    Styles st;
    // The strings stand in order of first use, stringIndex finds their places by UTF-8 text, and
    // stringRefs counts the uses. Cells "A", "B", "A" give the indexes 0, 1, 0, with two strings
    // and three references.
    std::vector<std::u16string> strings;
    std::unordered_map<std::string, uint32_t> stringIndex;
    uint32_t stringRefs = 0;
    std::vector<std::u16string> sheetNames;

    // First pass: check limits, collect strings and formats, and build each sheet's cell records.
    std::vector<std::string> sheetStreams;
    for (size_t si = 0; si < book.sheets.size(); ++si) {
        const Sheet& sh = book.sheets[si];
        std::u16string nm = Utf8ToUtf16(SafeSheetName(sh.name, static_cast<int>(si)));
        for (const auto& other : sheetNames)
            if (other == nm) nm += Utf8ToUtf16(std::to_string(si + 1));
        sheetNames.push_back(nm);
        if (sh.rows.size() > size_t(kXlsMaxRows))
            return Status::Error("数据共" + std::to_string(sh.rows.size()) + "行，Excel2003 文件最多只能保存" +
                                 std::to_string(kXlsMaxRows) + "行，请改用 Excel2007 文件(*.xlsx)");
        const int cols = sh.columnCount();
        if (cols > kXlsMaxColumns)
            return Status::Error("数据共" + std::to_string(cols) + "列，Excel2003 文件最多只能保存" +
                                 std::to_string(kXlsMaxColumns) + "列，请改用 Excel2007 文件(*.xlsx)");
        std::string s;
        Record(s, 0x0809, Bof(0x0010));
        // One record per column, which is both the first and the last of its range, with the
        // default XF 15.
        for (size_t c = 0; c < sh.columnWidthsPx.size(); ++c) {
            std::string d;
            Add16(d, static_cast<uint16_t>(c));
            Add16(d, static_cast<uint16_t>(c));
            Add16(d, ColumnWidth256(sh.columnWidthsPx[c]));
            Add16(d, 15);
            Add16(d, 0);
            Add16(d, 0);
            Record(s, 0x007D, d);
        }
        // The used range: first row, one past the last row, then the same for columns. A sheet
        // without rows runs from 0 to 0.
        std::string dim;
        Add32(dim, 0);
        Add32(dim, static_cast<uint32_t>(sh.rows.size()));
        Add16(dim, 0);
        Add16(dim, static_cast<uint16_t>(cols));
        Add16(dim, 0);
        Record(s, 0x0200, dim);
        for (size_t r = 0; r < sh.rows.size(); ++r) {
            for (size_t c = 0; c < sh.rows[r].size(); ++c) {
                const Cell& cell = sh.rows[r][c];
                std::string d;
                Add16(d, static_cast<uint16_t>(r));
                Add16(d, static_cast<uint16_t>(c));
                // Values Excel cannot hold (infinities, days before 1900) stay readable as text.
                const bool representable =
                    (cell.kind != CellKind::Number || std::isfinite(cell.number)) &&
                    ((cell.kind != CellKind::Date && cell.kind != CellKind::DateTime) || ExcelSerial(cell.when) >= 1);
                Cell shown = cell;
                // Bold is kept. CellXf below gets this text cell, so no number or date format is
                // attached to it.
                if (!representable) shown = Cell::Str(CellText(cell), cell.bold);
                Add16(d, CellXf(st, shown));
                switch (shown.kind) {
                    case CellKind::Empty:
                        // This continue goes on to the next cell, so a plain empty cell writes
                        // nothing. A bold one becomes a BLANK record, which carries only its XF.
                        if (!shown.bold) continue;
                        Record(s, 0x0201, d);
                        break;
                    case CellKind::Number:
                        AddDouble(d, shown.number);
                        Record(s, 0x0203, d);
                        break;
                    case CellKind::Date:
                    case CellKind::DateTime:
                        // BIFF has no date type: the value is a day number, and only the format
                        // chosen by CellXf makes it show as a date.
                        AddDouble(d, ExcelSerial(shown.when));
                        Record(s, 0x0203, d);
                        break;
                    case CellKind::Boolean:
                        // LibreOffice gives a BOOLERR cell (and a formula =TRUE()) the General
                        // format and shows its cached 1 or 0; a 1 or 0 in this format shows
                        // TRUE/FALSE there and in Excel, as the .xlsx file's boolean cells do.
                        AddDouble(d, shown.boolean ? 1 : 0);
                        Record(s, 0x0203, d);
                        break;
                    case CellKind::Text: {
                        // An empty text becomes a BLANK record and takes no place in the string
                        // table.
                        if (shown.text.empty()) {
                            Record(s, 0x0201, d);
                            break;
                        }
                        std::u16string u = Utf8ToUtf16(shown.text);
                        // Measured in UTF-16 units, the same units the string's length field
                        // counts.
                        if (u.size() > size_t(kMaxCellChars))
                            return Status::Error("第" + std::to_string(r + 1) + "行第" + std::to_string(c + 1) +
                                                 "列的文字超过" + std::to_string(kMaxCellChars) + "个字符，无法保存");
                        // emplace leaves an existing entry alone, so it->second is the index from
                        // the first use. For a new text the index is the size before push_back,
                        // which is exactly the place it then gets.
                        auto [it, added] = stringIndex.emplace(shown.text, static_cast<uint32_t>(strings.size()));
                        if (added) strings.push_back(std::move(u));
                        ++stringRefs;
                        Add32(d, it->second);
                        Record(s, 0x00FD, d);
                        break;
                    }
                }
            }
        }
        std::string w2;
        Add16(w2, si == 0 ? 0x06B6 : 0x00B6);  // grid lines, headers, zeros, outline; the first sheet selected
        Add16(w2, 0);
        Add16(w2, 0);
        Add16(w2, 0x0040);
        Add16(w2, 0);
        Add16(w2, 0);
        Add16(w2, 0);
        Add32(w2, 0);
        Record(s, 0x023E, w2);
        Record(s, 0x000A, {});
        sheetStreams.push_back(std::move(s));
    }

    // Workbook globals.
    std::string& g = out;
    Record(g, 0x0809, Bof(0x0005));
    Record(g, 0x00E1, U16(1200));  // INTERFACEHDR
    Record(g, 0x00C1, U16(0));     // MMS
    Record(g, 0x00E2, {});         // INTERFACEEND
    {
        std::string wa;
        AddString(wa, u"quorvel");
        // The record has a fixed length of 112 bytes, filled up with spaces.
        wa.resize(112, ' ');
        Record(g, 0x005C, wa);  // WRITEACCESS
    }
    Record(g, 0x0042, U16(1200));  // CODEPAGE: UTF-16
    Record(g, 0x0161, U16(0));     // DSF
    {
        std::string tab;
        for (size_t i = 0; i < book.sheets.size(); ++i) Add16(tab, static_cast<uint16_t>(i + 1));
        Record(g, 0x013D, tab);  // TABID
    }
    Record(g, 0x009C, U16(14));  // FNGROUPCOUNT
    Record(g, 0x0019, U16(0));   // WINDOWPROTECT
    Record(g, 0x0012, U16(0));   // PROTECT
    Record(g, 0x0013, U16(0));   // PASSWORD
    Record(g, 0x01AF, U16(0));   // PROT4REV
    Record(g, 0x01BC, U16(0));   // PROT4REVPASS
    Record(g, 0x0040, U16(0));   // BACKUP
    Record(g, 0x008D, U16(0));   // HIDEOBJ
    {
        std::string w1;
        Add16(w1, 0x0000);
        Add16(w1, 0x0000);
        Add16(w1, 0x3A5C);
        Add16(w1, 0x23BE);
        Add16(w1, 0x0038);
        Add16(w1, 0);  // active sheet
        Add16(w1, 0);
        Add16(w1, 1);
        Add16(w1, 0x0258);
        Record(g, 0x003D, w1);  // WINDOW1
    }
    Record(g, 0x0022, U16(0));  // DATEMODE: 1900
    Record(g, 0x000E, U16(1));  // PRECISION
    Record(g, 0x01B7, U16(0));  // REFRESHALL
    Record(g, 0x00DA, U16(0));  // BOOKBOOL
    // Fonts 0-3 and 5 (index 4 does not exist in BIFF); bold cells use font 5.
    const std::u16string font = Utf8ToUtf16(book.fontName.empty() ? std::string("宋体") : book.fontName);
    const int size = book.fontSizePt > 0 ? book.fontSizePt : 11;
    for (int i = 0; i < 4; ++i) Record(g, 0x0031, Font(font, size, false));
    Record(g, 0x0031, Font(font, size, true));
    // A FORMAT record carries its own index, so the map's order by code does no harm here.
    for (const auto& [code, idx] : st.formats) {
        std::string d;
        Add16(d, idx);
        AddString(d, Utf8ToUtf16(code));
        Record(g, 0x041E, d);
    }
    // XF records are numbered by their place, so none may be added or moved here: fifteen style
    // XFs take 0 to 14, and the cell XF after them is the 15 used by plain cells and columns.
    Record(g, 0x00E0, Xf(0, 0, true, 0x00));
    for (int i = 1; i < 15; ++i) Record(g, 0x00E0, Xf(0, 0, true, 0xF4));
    Record(g, 0x00E0, Xf(0, 0, false, 0x00));
    std::vector<std::pair<uint16_t, std::pair<bool, uint16_t>>> cellXfs;
    for (const auto& [key, idx] : st.xfs) cellXfs.emplace_back(idx, key);
    // The map is ordered by bold and format. Sorting by index puts the records at 16, 17 and on,
    // as the cells refer to them; otherwise cells would show each other's formats.
    std::sort(cellXfs.begin(), cellXfs.end());
    for (const auto& [idx, key] : cellXfs) Record(g, 0x00E0, Xf(key.first ? 5 : 0, key.second, false, 0xFC));
    {
        std::string sty;
        Add16(sty, 0x8000);  // built-in style, XF 0
        Add8(sty, 0);        // Normal
        Add8(sty, 0xFF);
        Record(g, 0x0293, sty);
    }
    Record(g, 0x0160, U16(1));  // USESELFS
    std::vector<size_t> plyPos;
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        std::string d;
        Add32(d, 0);  // patched below
        Add8(d, 0);
        Add8(d, 0);
        AddShortString(d, sheetNames[i]);
        // The sheet's offset is the first field of the record, 4 bytes past the header, so its
        // place is noted before Record appends anything.
        plyPos.push_back(g.size() + 4);
        Record(g, 0x0085, d);  // BOUNDSHEET
    }
    {
        std::string ct;
        Add16(ct, 86);
        Add16(ct, 86);
        Record(g, 0x008C, ct);  // COUNTRY: China
    }
    WriteSst(g, strings, stringRefs);
    Record(g, 0x000A, {});

    // The first sheet starts right behind the globals and each next one behind its forerunner:
    // with 3000 bytes of globals and a first sheet of 500, the offsets are 3000 and 3500. Patching
    // keeps the length of g, and nothing may be added to it before the sheets are appended in this
    // same order.
    size_t offset = g.size();
    for (size_t i = 0; i < sheetStreams.size(); ++i) {
        for (int k = 0; k < 4; ++k) g[plyPos[i] + static_cast<size_t>(k)] = static_cast<char>((offset >> (8 * k)) & 0xFF);
        offset += sheetStreams[i].size();
    }
    for (const auto& s : sheetStreams) g += s;
    return Status::Ok();
}

Status BuildXls(const Workbook& book, std::string& out) {
    std::string stream;
    Status st = BuildBiff8Workbook(book, stream);
    if (!st) return st;
    // Excel finds BIFF8 content by the stream name "Workbook", so the name is part of the format.
    return BuildCompoundFile({CfbStream{"Workbook", std::move(stream)}}, out);
}

// The whole file is built in memory first, so a workbook that cannot be saved as .xls leaves the
// path untouched.
Status WriteXls(const Workbook& book, const std::string& path) {
    std::string bytes;
    Status st = BuildXls(book, bytes);
    if (!st) return st;
    return WriteFileAtomically(path, bytes);
}

}  // namespace qv::sheet
