#pragma once
// Excel 2007 workbooks (.xlsx) through libxlsxwriter.
#include <string>

#include "client/platform/spreadsheet/SheetData.h"

namespace qv::sheet {

constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;

Status WriteXlsx(const Workbook& book, const std::string& path);

}  // namespace qv::sheet
