#pragma once
// The plain formats of a sheet: delimited text, an HTML table, and the
// Excel 2003 XML spreadsheet (which Excel and LibreOffice open as a workbook).
#include <string>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv::sheet {

// One line per row (CR LF), the cells' texts joined by the separator. A text
// holding the separator, a quote or a line break is quoted, quotes doubled,
// so it reads back as one cell. UTF-8 with a byte-order mark.
std::string DelimitedText(const Sheet& sheet, char separator = ',');
Status WriteDelimitedText(const Sheet& sheet, const std::string& path, char separator = ',');

std::string HtmlTable(const Sheet& sheet, const std::string& title);
Status WriteHtml(const Sheet& sheet, const std::string& path, const std::string& title);

std::string XmlSpreadsheet(const Workbook& book);
Status WriteXmlSpreadsheet(const Workbook& book, const std::string& path);

}  // namespace qv::sheet
