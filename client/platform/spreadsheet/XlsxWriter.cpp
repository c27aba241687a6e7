/*
 * Checks the whole workbook against the sheet limits first, then builds it with libxlsxwriter at a
 * temporary path beside the target and renames the result over the target. An earlier file at that
 * path therefore stays as it was when a check or the writing fails. The first library error is
 * kept in one variable that ends the sheet, row and cell loops, yet the workbook is still closed,
 * since closing both writes the file and frees it. The thread's number locale and the format cache
 * serve the whole of that span.
 */
#include "client/platform/spreadsheet/XlsxWriter.h"

#include <xlsxwriter.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "client/platform/spreadsheet/SheetInternal.h"
#include "client/platform/spreadsheet/XlsWriter.h"

namespace qv::sheet {

namespace {

// libxlsxwriter prints its numbers (cells, widths, font sizes) with the C library, which
// follows LC_NUMERIC: under a comma-decimal locale it would write 12,5 where the format wants
// 12.5. The C conventions hold on this thread while a workbook is written, whatever the
// process's locale and without touching other threads.
class CNumbersOnThisThread {
public:
    // duplocale copies the process's locale and newlocale replaces just its numeric part. On
    // success newlocale takes over the copy; on failure the copy is still ours and is freed here.
    // If either call fails, own_ stays null and the thread keeps the locale it had.
    CNumbersOnThisThread() {
        if (const locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
            own_ = newlocale(LC_NUMERIC_MASK, "C", base);
            if (!own_) freelocale(base);
        }
        if (own_) previous_ = uselocale(own_);
    }
    // The thread goes back to its earlier locale before ours is freed: freeing a locale still in
    // use is undefined.
    ~CNumbersOnThisThread() {
        if (!own_) return;
        uselocale(previous_);
        freelocale(own_);
    }
    // A copy would restore and free the same locale twice.
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
    locale_t own_ = nullptr;
    // May be LC_GLOBAL_LOCALE, which uselocale returns for a thread without a locale of its own;
    // handing it back makes the thread follow the process again.
    locale_t previous_ = nullptr;
};

// Formats belong to the workbook; one per (bold, number format) pair in use.
class FormatCache {
public:
    FormatCache(lxw_workbook* wb, const std::string& font, int size) : wb_(wb), font_(font), size_(size) {}
    // Returns the format made earlier for the same pair, or makes one. Bold text and a bold date
    // give two formats however many cells use them. The pointers belong to the workbook and end
    // with workbook_close, so the cache must not be asked after that.
    lxw_format* get(bool bold, const std::string& numFormat) {
        auto key = std::make_pair(bold, numFormat);
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        format_set_font_name(f, font_.c_str());
        format_set_font_size(f, size_);
        if (bold) format_set_bold(f);
        // Without a number format the library's default, General, stays.
        if (!numFormat.empty()) format_set_num_format(f, numFormat.c_str());
        cache_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* wb_;
    std::string font_;
    int size_;
    std::map<std::pair<bool, std::string>, lxw_format*> cache_;
};

// The common failures get a sentence for the user; any other code falls back to the library's own
// English text.
std::string ErrorText(lxw_error e) {
    switch (e) {
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return "单元格文字超过32767个字符";
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: return "行数或列数超出 Excel 的范围";
        case LXW_ERROR_CREATING_XLSX_FILE: return "无法创建文件";
        case LXW_ERROR_CREATING_TMPFILE: return "无法创建临时文件";
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return "内存不足";
        default: return lxw_strerror(e);
    }
}

}  // namespace

Status WriteXlsx(const Workbook& book, const std::string& path) {
    if (book.sheets.empty()) return Status::Error("工作簿中没有工作表");
    for (const auto& sh : book.sheets) {
        // The limit itself is allowed: 1048576 rows pass and 1048577 are refused.
        if (sh.rows.size() > size_t(kXlsxMaxRows))
            return Status::Error("数据共" + std::to_string(sh.rows.size()) + "行，超过 Excel 工作表的最大行数");
        if (sh.columnCount() > kXlsxMaxColumns) return Status::Error("列数超过 Excel 工作表的最大列数");
        // Length is counted in UTF-16 units, as Excel does, so a character outside the basic
        // plane, such as an emoji, counts as two. The message counts from one: rows[0][2] is
        // reported as row 1, column 3.
        for (size_t r = 0; r < sh.rows.size(); ++r)
            for (size_t c = 0; c < sh.rows[r].size(); ++c)
                if (sh.rows[r][c].kind == CellKind::Text && Utf8ToUtf16(sh.rows[r][c].text).size() > size_t(kMaxCellChars))
                    return Status::Error("第" + std::to_string(r + 1) + "行第" + std::to_string(c + 1) + "列的文字超过" +
                                         std::to_string(kMaxCellChars) + "个字符，无法保存");
    }
    // libxlsxwriter creates the file only when it closes the workbook; a missing folder is told first.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // With an error code is_directory does not throw; a folder that cannot be queried counts as
    // missing. A bare file name has an empty parent and skips the check.
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return Status::Error("无法创建文件“" + path + "”：文件夹不存在");
    const std::string tmp = TemporaryPathBeside(path);
    // Must live until workbook_close below, because with constant_memory off the cells are held in
    // memory and their numbers are printed at closing.
    const CNumbersOnThisThread cNumbers;
    lxw_workbook_options opts{};
    opts.constant_memory = LXW_FALSE;
    opts.tmpdir = nullptr;
    // Lets the zip container grow past the 4 GB limits of the plain format.
    opts.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &opts);
    if (!wb) return Status::Error("无法创建文件“" + path + "”");
    // An empty font name or a size of zero or less takes the default, 宋体 at 11 points.
    FormatCache formats(wb, book.fontName.empty() ? std::string("宋体") : book.fontName,
                        book.fontSizePt > 0 ? book.fontSizePt : 11);
    lxw_error err = LXW_NO_ERROR;
    std::vector<std::string> used;
    for (size_t si = 0; si < book.sheets.size() && err == LXW_NO_ERROR; ++si) {
        const Sheet& sh = book.sheets[si];
        std::string name = SafeSheetName(sh.name, static_cast<int>(si));
        for (const auto& u : used)
            if (u == name) name += std::to_string(si + 1);
        used.push_back(name);
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        if (!ws) {
            err = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        for (size_t c = 0; c < sh.columnWidthsPx.size(); ++c) {
            // Turns pixels into the character units the library takes: 75 pixels give (75 - 5) / 7
            // = 10. Widths under 5 pixels would come out negative and are held at 0.
            const double chars = std::max(0.0, (sh.columnWidthsPx[c] - 5) / 7.0);
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), chars, nullptr);
        }
        for (size_t r = 0; r < sh.rows.size() && err == LXW_NO_ERROR; ++r) {
            for (size_t c = 0; c < sh.rows[r].size() && err == LXW_NO_ERROR; ++c) {
                const Cell& cell = sh.rows[r][c];
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                switch (cell.kind) {
                    case CellKind::Empty:
                        // An empty cell is written just when it is bold, to keep its format; other
                        // empty cells are left out of the file.
                        if (cell.bold) err = worksheet_write_blank(ws, row, col, formats.get(true, {}));
                        break;
                    case CellKind::Number:
                        // The format has no number for NaN or infinity, so these go in as text and
                        // without the cell's number format.
                        if (std::isfinite(cell.number))
                            err = worksheet_write_number(ws, row, col, cell.number, formats.get(cell.bold, cell.numberFormat));
                        else
                            err = worksheet_write_string(ws, row, col, CellText(cell).c_str(), formats.get(cell.bold, {}));
                        break;
                    case CellKind::Text:
                        // Empty text becomes a blank cell that still carries the font and bold.
                        err = cell.text.empty() ? worksheet_write_blank(ws, row, col, formats.get(cell.bold, {}))
                                                : worksheet_write_string(ws, row, col, cell.text.c_str(),
                                                                         formats.get(cell.bold, {}));
                        break;
                    case CellKind::Boolean:
                        err = worksheet_write_boolean(ws, row, col, cell.boolean ? 1 : 0, formats.get(cell.bold, {}));
                        break;
                    case CellKind::Date:
                    case CellKind::DateTime: {
                        // A date is stored as a day count with the time as its fraction, and the
                        // number format makes it look like a date: 45292.5 shows as 2024-01-01
                        // 12:00:00. The format follows from the kind; the cell's own numberFormat
                        // is not used here.
                        const double serial = ExcelSerial(cell.when);
                        // Excel has no days before 1900; such a date stays readable as text.
                        if (serial < 1)
                            err = worksheet_write_string(ws, row, col, CellText(cell).c_str(), formats.get(cell.bold, {}));
                        else
                            err = worksheet_write_number(ws, row, col, serial,
                                                         formats.get(cell.bold, cell.kind == CellKind::Date
                                                                                    ? "yyyy-mm-dd"
                                                                                    : "yyyy-mm-dd hh:mm:ss"));
                        break;
                    }
                }
            }
        }
    }
    // Runs after a failed cell too, or the workbook's memory would leak. Its error counts when
    // nothing failed earlier, so the message names the first cause.
    const lxw_error closeErr = workbook_close(wb);
    if (err == LXW_NO_ERROR) err = closeErr;
    if (err != LXW_NO_ERROR) {
        // The result is ignored: the file may not have been created at all.
        std::remove(tmp.c_str());
        return Status::Error("保存文件“" + path + "”失败：" + ErrorText(err));
    }
    // Last step, reached just with a completely written file.
    return RenameOver(tmp, path);
}

}  // namespace qv::sheet
