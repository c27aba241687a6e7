#pragma once
// Reads an Excel workbook (.xls through freexl, .xlsx through liborcus) into
// the Workbook form of SheetData.h. The format follows the file's content (a
// compound file or a zip), never its name. Every cell keeps its kind and
// gives through CellText the text an import sends: text as it is, a whole
// number as its digits (no exponent), a fraction as the shortest text that
// reads back as the same number, dates "yyyy-mm-dd", date-times
// "yyyy-mm-dd hh:mm:ss", booleans "TRUE"/"FALSE", errors as Excel shows them
// ("#DIV/0!"), formulas by their cached result.
//
// Row 0 of each sheet is its heading row; blank rows inside a sheet are kept
// so that row numbers match the sheet, rows after the last non-empty cell are
// dropped. Rows keep only the cells the file holds. Every limit fails with
// its own message instead of reading on.
#include <cstdint>
#include <string>
#include <variant>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv::sheet {

struct ReadLimits {
    uint64_t maxFileBytes = 100ull * 1024 * 1024;
    int maxRows = 1048576;
    int maxColumns = 16384;
    int maxCellChars = 32767;
    // Cells of one sheet and the bytes of its texts (the shared string table
    // counts once more towards them): enough for 100 000 rows of 30 columns.
    int64_t maxCellsPerSheet = 4000000;
    uint64_t maxTextBytesPerSheet = 256ull * 1024 * 1024;
    uint64_t maxInflatedBytes = 500ull * 1024 * 1024;  // .xlsx, all parts together
    double maxInflateRatio = 200;                       // .xlsx, each part
};

struct ReadFailure {
    std::string reason;  // Chinese, shown after the caller's own sentence
};

using ReadResult = std::variant<Workbook, ReadFailure>;

ReadResult ReadWorkbook(const std::string& path, const ReadLimits& limits = {});
// The limits of an import: the defaults, with the cells and text bytes of a
// sheet taken from the [Other] section of the client's config.ini
// ("importmaxcells", "importmaxtextmb") when set there.
ReadLimits ImportReadLimits(const std::string& iniPath);
ReadResult ReadWorkbookBytes(const std::string& bytes, const ReadLimits& limits = {});

inline bool IsRead(const ReadResult& r) { return std::holds_alternative<Workbook>(r); }

// Column names of a sheet's heading row: the cell texts, an empty one named
// "F" + its 1-based column number.
std::vector<std::string> HeadingNames(const Sheet& sheet);

}  // namespace qv::sheet
