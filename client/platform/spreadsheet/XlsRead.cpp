// .xls (BIFF8 and the BIFF5 files freexl reads) through freexl.
#include <freexl.h>
#include <unistd.h>

#include <cstdio>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "common/TextForms.h"

namespace qv::sheet {
namespace {

// Related codes share one sentence for the user; a code without a case of its own keeps its number
// in the text, so that it can still be looked up.
std::string FreexlReason(int rc) {
    switch (rc) {
        case FREEXL_FILE_NOT_FOUND: return "文件不存在或无法打开";
        case FREEXL_INSUFFICIENT_MEMORY: return "内存不足，工作簿过大";
        case FREEXL_INVALID_CFBF_HEADER:
        case FREEXL_CFBF_INVALID_SIGNATURE:
        case FREEXL_CFBF_INVALID_SECTOR_SIZE: return "文件头已损坏";
        case FREEXL_CFBF_READ_ERROR:
        case FREEXL_CFBF_SEEK_ERROR: return "文件被截断或已损坏";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "文件的扇区链已损坏";
        case FREEXL_BIFF_INVALID_BOF:
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "文件中没有可读的工作簿";
        case FREEXL_BIFF_INVALID_SST:
        case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "工作簿的字符串表已损坏";
        case FREEXL_UNSUPPORTED_CHARSET:
        case FREEXL_INVALID_CHARACTER: return "工作簿的字符集无法识别";
        case FREEXL_CRAFTED_FILE: return "文件已损坏（结构异常）";
        default: return "工作簿无法读取（错误" + std::to_string(rc) + "）";
    }
}

// Owns the freexl handle, so that each early return of ReadXlsFile closes it. It must not be
// copied: both copies would close the same handle.
struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

Cell CellOf(const FreeXL_CellValue& v) {
    switch (v.type) {
        case FREEXL_CELL_INT: return NumberCell(v.value.int_value);
        case FREEXL_CELL_DOUBLE: return NumberCell(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return TextCell(v.value.text_value ? v.value.text_value : "");
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
            const std::string t = v.value.text_value ? v.value.text_value : "";
            // freexl hands dates over as text. One that ParseDateTime does not accept stays a text
            // cell, so its content is kept.
            if (auto d = ParseDateTime(t)) return DateCell(*d, v.type == FREEXL_CELL_DATETIME);
            return TextCell(t);
        }
        case FREEXL_CELL_TIME: return TextCell(v.value.text_value ? v.value.text_value : "");
        default: return Cell{};
    }
}

}  // namespace

namespace {

// The cells read in freexl's place for its sheet i: freexl lists the workbook's worksheets in
// the order of their entries (other kinds of sheets left out, or counted when it has them all).
const XlsSheetOwnCells* OwnCellsOf(const XlsOwnCells& all, unsigned int i, unsigned int count) {
    // With the entries worksheet, chart, worksheet and a count of 2, i = 1 gives the third entry;
    // with a count of 3 the list is taken entry by entry and i = 1 gives the chart's. Null means
    // there is nothing to lay over freexl's cells.
    std::vector<const XlsSheetOwnCells*> worksheets;
    for (const auto& s : all)
        if (s.worksheet) worksheets.push_back(&s);
    if (worksheets.size() == count) return i < worksheets.size() ? worksheets[i] : nullptr;
    return i < all.size() ? &all[i] : nullptr;
}

// The first failure ends the reading. The book may then already hold the sheets finished before
// it, so a caller must not use it after an error.
Status ReadXlsFile(const std::string& path, const ReadLimits& limits, const XlsOwnCells& ownCells, Workbook& book) {
    Handle x;
    // Opening parses the whole workbook.
    int rc = freexl_open(path.c_str(), &x.h);
    if (rc != FREEXL_OK) return Status::Error(FreexlReason(rc));
    unsigned int count = 0;
    if ((rc = freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK)
        return Status::Error(FreexlReason(rc));
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if ((rc = freexl_get_worksheet_name(x.h, static_cast<unsigned short>(i), &name)) != FREEXL_OK)
            return Status::Error(FreexlReason(rc));
        // The dimensions and cell values read below are those of freexl's active sheet, so the
        // selection has to come first in each round.
        if ((rc = freexl_select_active_worksheet(x.h, static_cast<unsigned short>(i))) != FREEXL_OK)
            return Status::Error(FreexlReason(rc));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if ((rc = freexl_worksheet_dimensions(x.h, &rows, &cols)) != FREEXL_OK) return Status::Error(FreexlReason(rc));
        // Checked before the loops, so a sheet that declares too many rows or columns is refused
        // before a cell is read.
        if (auto s = CheckSheetSize(rows, cols, limits); !s) return s;
        SheetBuilder sheet(name ? name : "", limits);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if ((rc = freexl_get_cell_value(x.h, r, c, &v)) != FREEXL_OK) return Status::Error(FreexlReason(rc));
                if (auto s = sheet.put(r, c, CellOf(v)); !s) return s;
            }
        }
        // A formula's cached result, a boolean or an error replaces what freexl gave.
        if (const XlsSheetOwnCells* own = OwnCellsOf(ownCells, i, count))
            for (const XlsOwnCell& cell : own->cells)
                if (auto s = sheet.put(cell.row, cell.col, cell.cell); !s) return s;
        book.sheets.push_back(sheet.finish());
    }
    return Status::Ok();
}

}  // namespace

// Takes the workbook stream out of the compound file, checks its records while collecting
// ownCells, and wraps that one stream in a new compound file. The checks come first because freexl
// parses everything as soon as it opens the file.
Status ReadXlsBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book) {
    std::string clean;
    XlsOwnCells ownCells;
    {
        // The inner scope frees the extracted stream before freexl loads the workbook.
        CfbStream workbook;
        if (auto s = ReadCompoundWorkbook(bytes, workbook); !s) return s;
        if (auto s = CheckBiffStream(workbook.data, limits, &ownCells); !s) return s;
        if (auto s = BuildCompoundFile({std::move(workbook)}, clean); !s) return s;
    }
    // freexl reads only from a file: hand it a private one.
    char tmpl[] = "/tmp/qv-xls-XXXXXX";
    // mkstemp fills in the XXXXXX inside tmpl, so from here on tmpl is the real path.
    const int fd = mkstemp(tmpl);
    if (fd < 0) return Status::Error("无法建立临时文件");
    FILE* f = fdopen(fd, "wb");
    bool written = f && std::fwrite(clean.data(), 1, clean.size(), f) == clean.size();
    // fclose runs even after a short write, and its own failure counts, since buffered bytes may
    // be written only here. It closes fd as well, so the plain close is just for a failed fdopen.
    if (f) written = std::fclose(f) == 0 && written;
    else ::close(fd);
    const Status s = written ? ReadXlsFile(tmpl, limits, ownCells, book) : Status::Error("无法写入临时文件");
    // Removed whether the reading worked or not; s already holds the outcome.
    std::remove(tmpl);
    return s;
}

}  // namespace qv::sheet
