#pragma once
// What the two format readers share; not part of the library's interface.
#include <map>
#include <string>

#include "client/platform/spreadsheet/CompoundFile.h"
#include "client/platform/spreadsheet/SheetReader.h"

namespace qv::sheet {

// Collects one sheet's cells in any order and checks the limits as they come.
class SheetBuilder {
public:
    SheetBuilder(std::string name, const ReadLimits& limits) : limits_(limits) { sheet_.name = std::move(name); }
    // Fails when the cell lies outside the limits or its text is too long.
    Status put(int64_t row, int64_t col, Cell cell);
    // The cell put there before, or nothing.
    Cell* at(int64_t row, int64_t col);
    const std::string& name() const { return sheet_.name; }
    // The sheet with blank rows inside kept and trailing blank rows dropped.
    Sheet finish();

private:
    const ReadLimits& limits_;
    Sheet sheet_;
    int64_t cells_ = 0;
    uint64_t textBytes_ = 0;
};

Status TooManyCells(const ReadLimits& limits);
Status TooMuchText(const ReadLimits& limits);

Status CheckSheetSize(int64_t rows, int64_t cols, const ReadLimits& limits);
// The workbook stream of a compound file, once every chain it is read through
// was found to end inside the file without a loop.
Status ReadCompoundWorkbook(const std::string& bytes, CfbStream& workbook);
// The cells of an .xls file that freexl reads without their value or as
// another kind: formulas (freexl gives no value) by their cached results,
// BOOLERR cells (freexl gives their byte as a number) as booleans and errors,
// and numbers in the boolean format of our writer as booleans; per sheet entry
// of the workbook in its order.
struct XlsOwnCell {
    uint32_t row = 0, col = 0;
    Cell cell;
};
struct XlsSheetOwnCells {
    bool worksheet = false;  // the entry's kind: a worksheet, not a chart or module
    std::vector<XlsOwnCell> cells;
};
using XlsOwnCells = std::vector<XlsSheetOwnCells>;

// Every record of a BIFF5/BIFF8 stream lies inside the stream and every length
// inside a record that freexl follows stays inside that record; each worksheet
// has one size record within the limits, and its cells lie inside it. With
// ownCells given, the walk also collects the cells freexl reads wrongly.
Status CheckBiffStream(const std::string& stream, const ReadLimits& limits, XlsOwnCells* ownCells = nullptr);
// An .xls file's bytes: freexl reads only a container we wrote ourselves,
// around the workbook stream once it passed both checks above.
Status ReadXlsBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book);
Status ReadXlsxBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book);

// A number as the import sends it: a whole number in digits, a fraction in
// the shortest text that reads back as the same double.
std::string NumberText(double v);
Cell NumberCell(double v);
// "#DIV/0!" and the other error values, as text cells.
Cell ErrorCell(std::string text);
Cell TextCell(std::string s);
Cell BoolCell(bool b);
Cell DateCell(const DateTime& d, bool withTime);
// Number formats: whether a format code shows a date, a time, or both.
struct DateShape {
    bool date = false;
    bool time = false;
};
DateShape DateShapeOfFormat(const std::string& code);
DateShape DateShapeOfBuiltIn(int formatId);
// A number of days since the workbook's day 0 (epochOffset days before
// 1970-01-01): a date when its format shows one, otherwise the number.
Cell SerialCell(double serial, DateShape shape, int64_t epochOffset);

// Texts of BIFF records as UTF-8: UTF-16 code units, and 8-bit texts in the
// workbook's code page (Latin-1 when the code page is unknown).
std::string Utf16ToUtf8(const std::u16string& s);
std::string CodePageToUtf8(const std::string& s, uint16_t codePage);

}  // namespace qv::sheet
