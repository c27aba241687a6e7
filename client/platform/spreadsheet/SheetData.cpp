/*
 * Builds typed cells, stores them in sparse rows, turns cells, columns and dates into the forms
 * spreadsheets use, and saves finished bytes to disk. Row keeps entries_ sorted by column with one
 * entry per column; its lookups depend on that order and set() maintains it. Saving writes a
 * temporary file beside the target and renames it over the target as the last step, so the old
 * file stays in place until the new one is complete.
 */
#include "client/platform/spreadsheet/SheetData.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "common/TextForms.h"
#include "client/platform/spreadsheet/SheetInternal.h"

namespace qv::sheet {

// The kind stays Empty, so the cell carries formatting only.
Cell Cell::Blank(bool bold) {
    Cell c;
    c.bold = bold;
    return c;
}

Cell Cell::Num(double v, std::string format, std::string display) {
    Cell c;
    c.kind = CellKind::Number;
    c.number = v;
    c.numberFormat = std::move(format);
    c.display = std::move(display);
    return c;
}

Cell Cell::Str(std::string s, bool bold) {
    Cell c;
    c.kind = CellKind::Text;
    c.text = std::move(s);
    c.bold = bold;
    return c;
}

Cell Cell::Bool(bool b, std::string display) {
    Cell c;
    c.kind = CellKind::Boolean;
    c.boolean = b;
    c.display = std::move(display);
    return c;
}

// Day and Moment store the same value; only the kind decides whether CellText shows the time.
Cell Cell::Day(DateTime d) {
    Cell c;
    c.kind = CellKind::Date;
    c.when = d;
    return c;
}

Cell Cell::Moment(DateTime d) {
    Cell c;
    c.kind = CellKind::DateTime;
    c.when = d;
    return c;
}

// Empty cells get an entry too, so column i sits at place i and lookups can skip the search.
Row::Row(std::vector<Cell> cells) {
    entries_.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) entries_.push_back({static_cast<uint32_t>(i), std::move(cells[i])});
}

// A column without a cell yields one shared empty cell, which is static so that the reference
// outlives the call. A reference to a real cell lasts only until the row changes.
const Cell& Row::operator[](size_t col) const {
    static const Cell kNone;
    // A row built from a list holds column i at place i.
    if (col < entries_.size() && entries_[col].col == col) return entries_[col].cell;
    // Needed for rows with gaps: with cells in columns 0 and 16383 only, the second sits at place
    // 1, so the direct test above misses it.
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), col,
                                     [](const Entry& e, size_t c) { return e.col < c; });
    return it != entries_.end() && it->col == col ? it->cell : kNone;
}

// Same lookup as operator[], but nullptr tells a missing cell from one that is present and empty.
Cell* Row::find(size_t col) {
    if (col < entries_.size() && entries_[col].col == col) return &entries_[col].cell;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), col,
                                     [](const Entry& e, size_t c) { return e.col < c; });
    return it != entries_.end() && it->col == col ? &it->cell : nullptr;
}

void Row::set(size_t col, Cell cell) {
    // Cells arriving in column order are appended without a search; others are inserted at their
    // sorted place below.
    if (entries_.empty() || entries_.back().col < col) {
        entries_.push_back({static_cast<uint32_t>(col), std::move(cell)});
        return;
    }
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), col,
                                     [](const Entry& e, size_t c) { return e.col < c; });
    if (it != entries_.end() && it->col == col) it->cell = std::move(cell);
    else entries_.insert(it, {static_cast<uint32_t>(col), std::move(cell)});
}

// Widths count as well, so a sheet with three widths and no rows has three columns.
int Sheet::columnCount() const {
    size_t n = columnWidthsPx.size();
    for (const auto& r : rows) n = std::max(n, r.size());
    return static_cast<int>(n);
}

std::string CellText(const Cell& c) {
    if (!c.display.empty()) return c.display;
    switch (c.kind) {
        case CellKind::Empty: return "";
        case CellKind::Number: return FormatGeneral(c.number);
        case CellKind::Text: return c.text;
        case CellKind::Boolean: return FormatBool(c.boolean);
        case CellKind::Date: return FormatDate(c.when);
        case CellKind::DateTime: return FormatDateTime(c.when);
    }
    return "";
}

// The letters have no zero digit, hence the n - 1 in both steps. Column 27 starts with n = 28: 27
// % 26 gives 'B', then n = 1 gives 'A', so the result is "AB". A negative column gives an empty
// string.
std::string ColumnLetters(int column) {
    std::string out;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
    return out;
}

// The whole part counts days and the fraction is the share of the day: noon on 1970-01-01 is
// 25569.5.
double ExcelSerial(const DateTime& d) {
    // 1899-12-30 is day 0 of the 1900 date system as Excel counts it from March 1900 on.
    return static_cast<double>(d.dayNumber() + 25569) + static_cast<double>(d.timeOfDayMsecs()) / 86400000.0;
}

// Works on code points, so the cut never splits a UTF-8 character. Different names can come out
// equal; keeping them unique is up to the caller.
std::string SafeSheetName(const std::string& name, int index) {
    std::u32string in = DecodeUtf8(name), out;
    for (char32_t ch : in) {
        if (ch == '[' || ch == ']' || ch == ':' || ch == '*' || ch == '?' || ch == '/' || ch == '\\') continue;
        if (ch < 0x20) continue;
        out.push_back(ch);
        // The cut comes before the apostrophes are stripped, because it can leave one at the end.
        if (out.size() == 31) break;
    }
    // Excel refuses names that begin or end with an apostrophe.
    while (!out.empty() && out.front() == '\'') out.erase(out.begin());
    while (!out.empty() && out.back() == '\'') out.pop_back();
    // Reached when nothing usable is left: "[*]" at index 2 becomes "Sheet3".
    if (out.empty()) return "Sheet" + std::to_string(index + 1);
    return EncodeUtf8(out);
}

namespace {
std::string ReasonText(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return "没有写入权限";
        case ENOENT: return "文件夹不存在";
        case ENOSPC: return "磁盘空间不足";
        case EROFS: return "磁盘为只读";
        case EISDIR: return "同名的文件夹已存在";
        case ENAMETOOLONG: return "文件名太长";
        default: return std::strerror(err);
    }
}
std::atomic<unsigned> g_tmpCounter{0};
}  // namespace

// The process id separates running programs and the atomic counter separates calls and threads
// within one. Staying in the target's folder keeps the rename on one file system.
std::string TemporaryPathBeside(const std::string& path) {
    return path + ".qvtmp" + std::to_string(::getpid()) + "_" + std::to_string(++g_tmpCounter);
}

Status RenameOver(const std::string& tmp, const std::string& path) {
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved first, since remove() may overwrite errno.
        const int err = errno;
        std::remove(tmp.c_str());
        return Status::Error("无法保存文件“" + path + "”：" + ReasonText(err));
    }
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string tmp = TemporaryPathBeside(path);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return Status::Error("无法创建文件“" + path + "”：" + ReasonText(errno));
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The first error is kept as the likeliest cause. Flush and close are checked too, because
    // buffered data may reach the disk only then and a full disk shows up there.
    int err = wrote ? 0 : errno;
    if (std::fflush(f) != 0 && err == 0) err = errno;
    if (std::fclose(f) != 0 && err == 0) err = errno;
    if (!wrote || err != 0) {
        std::remove(tmp.c_str());
        // A short write can leave errno at 0; EIO then gives the message a reason.
        return Status::Error("写入文件“" + path + "”失败：" + ReasonText(err ? err : EIO));
    }
    return RenameOver(tmp, path);
}

}  // namespace qv::sheet
