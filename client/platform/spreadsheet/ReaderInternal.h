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
};

Status CheckSheetSize(int64_t rows, int64_t cols, const ReadLimits& limits);
// The workbook stream of a compound file, once every chain it is read through
// was found to end inside the file without a loop.
Status ReadCompoundWorkbook(const std::string& bytes, CfbStream& workbook);
// Every record of a BIFF5/BIFF8 stream lies inside the stream and every length
// inside a record that freexl follows stays inside that record; each worksheet
// has one size record within the limits, and its cells lie inside it.
Status CheckBiffStream(const std::string& stream, const ReadLimits& limits);
// An .xls file's bytes: freexl reads only a container we wrote ourselves,
// around the workbook stream once it passed both checks above.
Status ReadXlsBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book);
Status ReadXlsxBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book);

Cell NumberCell(double v);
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

}  // namespace qv::sheet
