#pragma once
// Excel 97-2003 workbooks (.xls): a BIFF8 Workbook stream in a compound file.
// Strings go to the shared string table; numbers and dates keep their type;
// booleans are the numbers 1 and 0 in kXlsBooleanFormat; bold cells and
// number formats get their own cell formats.
#include <string>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv::sheet {

constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kMaxCellChars = 32767;
// The number format of a boolean cell: TRUE for 1, FALSE for 0 in Excel and
// LibreOffice alike. The reader takes a number in it for a boolean.
constexpr const char* kXlsBooleanFormat = "\"TRUE\";\"TRUE\";\"FALSE\"";

// The Workbook stream alone (globals and one substream per sheet).
Status BuildBiff8Workbook(const Workbook& book, std::string& out);
// The whole .xls file.
Status BuildXls(const Workbook& book, std::string& out);
Status WriteXls(const Workbook& book, const std::string& path);

}  // namespace qv::sheet
