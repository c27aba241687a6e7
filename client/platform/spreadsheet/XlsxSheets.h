#pragma once
// The cells of .xlsx worksheets, read from their parts by our own pass: every
// cell type the format has (shared and inline strings with their rich runs,
// "str" texts, booleans, errors, numbers, ISO dates and numbers that are
// dates by their style). Not part of the library's interface.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "client/platform/zip/GuardedZip.h"

namespace qv::sheet {

// The shared string table, held in one buffer: a table of millions of short
// texts costs their bytes and one offset each.
class StringPool {
public:
    explicit StringPool(const ReadLimits& limits) : limits_(limits) {}
    // Fails when the table passes the cells or the text bytes a sheet may hold.
    Status add(std::string_view s);
    size_t size() const { return ends_.size(); }
    std::string_view at(size_t i) const {
        const size_t from = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(from, ends_[i] - from);
    }

private:
    const ReadLimits& limits_;
    std::string bytes_;
    std::vector<size_t> ends_;
};

struct XlsxSheetPart {
    std::string name;
    std::string path;  // inside the zip
};

// The worksheets of the workbook in its order, from xl/workbook.xml and its relationships.
Status ReadXlsxSheetList(zip::GuardedZip& zip, std::vector<XlsxSheetPart>& sheets);

struct XlsxCellContext {
    const StringPool* strings = nullptr;
    std::function<DateShape(size_t xf)> shapeOfXf;
    int64_t epochOffset = 25569;  // days from the workbook's day 0 to 1970-01-01
};

// The cells of one worksheet part into the sheet.
Status ReadXlsxSheetCells(std::string_view xml, const XlsxCellContext& context, const ReadLimits& limits,
                          SheetBuilder& sheet);

}  // namespace qv::sheet
