#pragma once
// The owners the import benchmarks import: row i of a sheet of 11 columns (code "B-000001" on),
// the CSV text LibreOffice turns into the workbook, and the areas and house types the rows
// name, written into a fresh account set first.
#include <QString>
#include <optional>
#include <string>

namespace qv::bench {

inline const char* const kAreas[] = {"测速东区", "测速西区", "测速南区", "测速北区", "测速中区"};
inline const char* const kTypes[] = {"测速住宅", "测速商铺", "测速车位"};

struct OwnerRow {
    std::string code, name, sex, phone, birthday, remark;
    int type = 0, area = 0;
    double marea = 0;
    int units = 1, floors = 1;
};

OwnerRow RowOf(int i);
// The heading and rows 1 to rows.
QString MakeCsv(int rows);
// The SQL that adds the areas and house types.
std::string SeedSql();
// The .xlsx of rows 1 to rows, made by LibreOffice in `dir`; nothing (and why on stderr) when
// LibreOffice is missing or made none.
std::optional<QString> OwnerWorkbook(int rows, const QString& dir);

}  // namespace qv::bench
