/*
 * Turns the bytes of an .xls or .xlsx file into a Workbook and supplies what both format readers
 * share. ReadWorkbook() loads a file and passes it to ReadWorkbookBytes(), which picks the reader
 * from the leading bytes, not from the file name. SheetBuilder accepts cells in any order, keeps
 * running counts against the limits and gives up its sheet in finish(). The remaining functions
 * turn raw numbers, format codes and day serials into cells, most with their display text already
 * set, so CellText() returns that text unchanged.
 */
#include "client/platform/spreadsheet/SheetReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "common/TextForms.h"

namespace qv::sheet {
namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "价a" has four bytes and
// counts as 2.
int64_t CharCount(const std::string& s) {
    int64_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

// Formatting does not matter here: a bold cell without a value is still blank.
bool IsBlank(const Cell& c) { return c.kind == CellKind::Empty || (c.kind == CellKind::Text && c.text.empty()); }

enum class Format { Xls, Xlsx, Unknown };

// Only chooses a reader: any zip that starts with a local file header is taken as Xlsx, whatever
// it contains.
Format Sniff(const std::string& head) {
    static const char kCfb[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (head.size() >= 8 && std::memcmp(head.data(), kCfb, 8) == 0) return Format::Xls;
    if (head.size() >= 4 && std::memcmp(head.data(), "PK\x03\x04", 4) == 0) return Format::Xlsx;
    return Format::Unknown;
}

const char* kNotWorkbook = "文件不是Excel工作簿（.xls或.xlsx）";

std::string SizeLimitText(const ReadLimits& l) {
    return "文件超过" + std::to_string(l.maxFileBytes / (1024 * 1024)) + "MB";
}

}  // namespace

// Takes counts, not indexes, and a count equal to the limit passes; put() therefore adds 1 to its
// positions.
Status CheckSheetSize(int64_t rows, int64_t cols, const ReadLimits& limits) {
    if (rows > limits.maxRows) return Status::Error("工作表的行数超过" + std::to_string(limits.maxRows) + "行");
    if (cols > limits.maxColumns) return Status::Error("工作表的列数超过" + std::to_string(limits.maxColumns) + "列");
    return Status::Ok();
}

Status TooManyCells(const ReadLimits& limits) {
    return Status::Error("工作表的单元格超过" + std::to_string(limits.maxCellsPerSheet) + "个");
}

Status TooMuchText(const ReadLimits& limits) {
    const uint64_t b = limits.maxTextBytesPerSheet, mb = 1024 * 1024;
    // Limits that are not whole megabytes are shown in bytes, so the message never states a
    // rounded figure.
    return Status::Error("工作表的文字超过" + (b % mb == 0 ? std::to_string(b / mb) + "MB" : std::to_string(b) + "字节"));
}

// A blank cell must still lie inside the limits, but it is not stored and does not erase a cell
// put there earlier.
Status SheetBuilder::put(int64_t row, int64_t col, Cell cell) {
    if (row < 0 || col < 0) return Status::Error("单元格位置错误");
    if (auto s = CheckSheetSize(row + 1, col + 1, limits_); !s) return s;
    if (IsBlank(cell)) return Status::Ok();
    // Measured on the text the cell shows, in characters, while the sheet's text limit below
    // counts bytes.
    if (CharCount(CellText(cell)) > limits_.maxCellChars)
        return Status::Error("单元格的内容超过" + std::to_string(limits_.maxCellChars) + "个字符");
    auto& rows = sheet_.rows;
    // Rows skipped on the way are created empty, so a first cell in row 10 makes 11 rows and each
    // index stays the file's row number.
    if (rows.size() <= static_cast<size_t>(row)) rows.resize(static_cast<size_t>(row) + 1);
    auto& r = rows[static_cast<size_t>(row)];
    // A cell given again replaces the one before and is not counted twice.
    if (const Cell* old = r.find(static_cast<size_t>(col))) {
        textBytes_ -= old->text.size() + old->display.size();
        --cells_;
    }
    if (++cells_ > limits_.maxCellsPerSheet) return TooManyCells(limits_);
    // Both strings count: a number shown as "12.5" has no text but adds 4 bytes through its
    // display.
    textBytes_ += cell.text.size() + cell.display.size();
    if (textBytes_ > limits_.maxTextBytesPerSheet) return TooMuchText(limits_);
    r.set(static_cast<size_t>(col), std::move(cell));
    return Status::Ok();
}

// The pointer lasts until the next put(), which may move rows or cells. Changes made through it
// are not reflected in cells_ or textBytes_.
Cell* SheetBuilder::at(int64_t row, int64_t col) {
    if (row < 0 || col < 0 || static_cast<size_t>(row) >= sheet_.rows.size()) return nullptr;
    return sheet_.rows[static_cast<size_t>(row)].find(static_cast<size_t>(col));
}

// Works upwards from the last row and stops at the first one that keeps a cell, so blank rows
// above it stay and row numbers hold. The sheet is moved out, so call this once, after the last
// put().
Sheet SheetBuilder::finish() {
    auto& rows = sheet_.rows;
    while (!rows.empty()) {
        auto& r = rows.back();
        r.dropTrailing(IsBlank);
        if (!r.empty()) break;
        rows.pop_back();
    }
    return std::move(sheet_);
}

std::string NumberText(double v) {
    if (!std::isfinite(v)) return FormatGeneral(v);
    // Also catches negative zero, which would otherwise get a minus sign.
    if (v == 0) return "0";
    // The fewest significant digits that read back as the same double.
    const DecimalDigits shortest = DigitsOf(v, 0);
    // The exponent is the power of ten of the first digit: 3 for 1234.5, -2 for 0.05.
    const int exp = shortest.exponent;
    // Far outside what a sheet of fees and codes holds: the general form with its exponent.
    if (exp > 20 || exp < -9) return FormatGeneral(v);
    const std::string& digits = shortest.digits;
    std::string out = v < 0 ? "-" : "";
    // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the 5.
    if (exp < 0) return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    const size_t whole = static_cast<size_t>(exp) + 1;
    // 1200 has digits "12" and four whole places, so two zeros are added. 1234.5 has five digits
    // for four places and goes on to the split below.
    if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

// The display makes CellText() return the digits of NumberText() instead of the general number
// form.
Cell NumberCell(double v) {
    Cell c = Cell::Num(v);
    c.display = NumberText(v);
    return c;
}
Cell ErrorCell(std::string text) { return Cell::Str(std::move(text)); }
// The text is its own display: kept once.
Cell TextCell(std::string s) { return Cell::Str(std::move(s)); }
Cell BoolCell(bool b) { return Cell::Bool(b, b ? "TRUE" : "FALSE"); }
// One flag sets both the kind and the display, so the two always agree.
Cell DateCell(const DateTime& d, bool withTime) {
    Cell c = withTime ? Cell::Moment(d) : Cell::Day(d);
    c.display = withTime ? FormatDateTime(d) : FormatDate(d);
    return c;
}

// Scans the first section of the code and skips quoted text and escaped characters. An "m" may be
// a month or minutes, so it is only remembered and decides at the end if nothing else did: "mm:ss"
// is a time, "mmm" a date and "0.00" neither.
DateShape DateShapeOfFormat(const std::string& code) {
    DateShape shape;
    bool quoted = false, bracket = false;
    std::string section;
    for (size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        // Tested before everything else, so brackets, semicolons and letters inside quotes stay
        // plain text.
        if (quoted) {
            if (ch == '"') quoted = false;
            continue;
        }
        if (bracket) {
            if (ch == ']') bracket = false;
            // Elapsed time ("[h]:mm") is a time; colours and locales are not.
            else if (ch == 'h' || ch == 'H' || ch == 's' || ch == 'S') shape.time = true;
            continue;
        }
        if (ch == '"') quoted = true;
        else if (ch == '[') bracket = true;
        else if (ch == '\\' || ch == '_' || ch == '*') ++i;  // the next character is literal
        else if (ch == ';') break;  // only the first section decides
        else {
            // Folds A-Z to lower case. The bytes of characters such as 年 keep their high bit and
            // match none of the letters.
            const char lc = static_cast<char>(ch | 0x20);
            if (lc == 'y' || lc == 'd') shape.date = true;
            else if (lc == 'm') section += 'm';
            else if (lc == 'h' || lc == 's') shape.time = true;
        }
    }
    // "m" alone (no day, year or hour near it) still names a month.
    if (!shape.date && !shape.time && !section.empty()) shape.date = true;
    return shape;
}

// With an epochOffset of 25569, serial 45000.5 is day 19431 after 1970-01-01 plus 43,200 seconds:
// 2023-03-15 12:00.
Cell SerialCell(double serial, DateShape shape, int64_t epochOffset) {
    // A time alone stays a number of days; beyond 9999-12-31 the number stays too.
    if (!shape.date || serial < 0 || serial > 2958465) return NumberCell(serial);
    const int64_t day = static_cast<int64_t>(std::floor(serial));
    // Rounds to whole seconds, which hides the error of the binary fraction. A result of 86,400 is
    // fine, as adding it to the day gives the next midnight.
    const int64_t secs = std::llround((serial - static_cast<double>(day)) * 86400.0);
    const DateTime when{(day - epochOffset) * 86400000LL + secs * 1000LL};
    return DateCell(when, shape.time);
}

// Covers formats known by number alone. Id 14 is a date, 22 a date with time and 20 a time only,
// which SerialCell() leaves as a number; ids outside the ranges give neither.
DateShape DateShapeOfBuiltIn(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return {true, false};
    if (id == 22) return {true, true};
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33) return {false, true};
    return {};
}

// Makes one name for each column of the whole sheet, not just of row 0. If row 0 holds "A" and a
// later row reaches column 3, the names are "A", "F2", "F3". Equal headings are not made unique.
std::vector<std::string> HeadingNames(const Sheet& sheet) {
    std::vector<std::string> names;
    const int n = sheet.columnCount();
    for (int c = 0; c < n; ++c) {
        std::string t;
        if (!sheet.rows.empty() && c < static_cast<int>(sheet.rows[0].size())) t = CellText(sheet.rows[0][c]);
        names.push_back(t.empty() ? "F" + std::to_string(c + 1) : t);
    }
    return names;
}

// Repeats the size check for callers that bring their own bytes. When a reader fails, the partly
// filled book is dropped and only the message is returned.
ReadResult ReadWorkbookBytes(const std::string& bytes, const ReadLimits& limits) {
    if (bytes.size() > limits.maxFileBytes) return ReadFailure{SizeLimitText(limits)};
    Workbook book;
    Status s;
    switch (Sniff(bytes)) {
        case Format::Xlsx: s = ReadXlsxBytes(bytes, limits, book); break;
        case Format::Xls: s = ReadXlsBytes(bytes, limits, book); break;
        case Format::Unknown: return ReadFailure{kNotWorkbook};
    }
    if (!s) return ReadFailure{s.message()};
    return book;
}

ReadResult ReadWorkbook(const std::string& path, const ReadLimits& limits) {
    struct stat st {};
    // Refuses folders, pipes and devices, whose reported size says nothing about how much can be
    // read.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadFailure{"文件不存在或无法打开"};
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uint64_t>(st.st_size) > limits.maxFileBytes) return ReadFailure{SizeLimitText(limits)};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return ReadFailure{"文件无法打开：" + std::string(std::strerror(errno))};
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // If the file shrank after stat(), the zero bytes left at the end of the buffer are cut off;
    // if it grew, only the first st_size bytes are used.
    bytes.resize(got);
    return ReadWorkbookBytes(bytes, limits);
}

}  // namespace qv::sheet
