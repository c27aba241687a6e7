#pragma once
// Workbooks and archives the reader tests build in memory.
#include <string>
#include <utility>
#include <vector>

#include "client/platform/spreadsheet/SheetData.h"

namespace qvtest {

// The text of every cell, row by row, trailing empty cells of a row dropped.
std::vector<std::vector<std::string>> Texts(const qv::sheet::Sheet& sheet);

// Two sheets with every cell kind and an empty heading cell.
qv::sheet::Workbook TwoSheetBook();
extern const std::vector<std::vector<std::string>> kTwoSheetFirst;
extern const std::vector<std::vector<std::string>> kTwoSheetSecond;

// A zip of the entries, deflated, with true sizes in its headers.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries);
// A zip with one entry of `zeros` zero bytes, deflated chunk by chunk (it never
// holds the inflated data), and the sizes the headers claim.
std::string ZipOfZeros(const std::string& name, size_t zeros, uint32_t claimedSize);
// A minimal .xlsx whose one sheet has the given <sheetData> content; cells of
// type "s" index sharedStrings.
std::string XlsxWithSheetData(const std::string& sheetData, const std::vector<std::string>& sharedStrings = {});

}  // namespace qvtest
