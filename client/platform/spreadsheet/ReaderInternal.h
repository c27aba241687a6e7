#pragma once
// What the two format readers share; not part of the library's interface.
#include <map>
#include <string>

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
// Every sector chain of a compound file ends inside the file without a loop.
Status CheckCompoundFile(const std::string& bytes);
Status ReadXlsFile(const std::string& path, const ReadLimits& limits, Workbook& book);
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
