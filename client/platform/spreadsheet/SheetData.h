#pragma once
// A workbook as plain data: sheets of rows of typed cells. The writers
// (xlsx, xls, text, html, xml) all take this form, so a grid export and an
// import template are built once and written in any of the formats.
#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Status.h"

namespace qv::sheet {

enum class CellKind { Empty, Number, Text, Boolean, Date, DateTime };

struct Cell {
    CellKind kind = CellKind::Empty;
    double number = 0;          // Number
    std::string text;           // Text (UTF-8)
    bool boolean = false;       // Boolean
    DateTime when;              // Date, DateTime
    std::string numberFormat;   // Excel format code of a Number cell ("#,##0.00"); empty: General
    std::string display;        // the text as the screen showed it; the text formats write it when set
    bool bold = false;

    static Cell Blank(bool bold = false);
    static Cell Num(double v, std::string format = {}, std::string display = {});
    static Cell Str(std::string s, bool bold = false);
    static Cell Bool(bool b, std::string display = {});
    static Cell Day(DateTime d);       // shown yyyy-mm-dd
    static Cell Moment(DateTime d);    // shown yyyy-mm-dd hh:mm:ss
};

struct Sheet {
    std::string name = "Sheet1";
    std::vector<std::vector<Cell>> rows;
    std::vector<int> columnWidthsPx;  // optional, per column
    int columnCount() const;
};

struct Workbook {
    std::vector<Sheet> sheets;
    std::string fontName = "宋体";
    int fontSizePt = 11;
};

// The text a cell shows in the text formats: its display text when set,
// otherwise its value in the system's text forms.
std::string CellText(const Cell& c);
// Excel's serial day number (1900 date system) of a date and time.
double ExcelSerial(const DateTime& d);
// A sheet name Excel accepts: at most 31 characters, none of []:*?/\ ,
// not empty (falls back to "Sheet" + number).
std::string SafeSheetName(const std::string& name, int index);

// Writes bytes to a file through a temporary file in the same folder and a
// rename, so a failed write leaves neither a half file nor a lost old one.
Status WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace qv::sheet
