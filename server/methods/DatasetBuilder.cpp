/*
 * Turns the rows of a prepared SQLite statement into typed values, either loaded into a MemTable
 * (LoadRows) or written as datacontent text (EncodeRows). Both convert each cell through
 * ReadValue, which follows the declared column type whatever SQLite stored, so a cell comes out
 * the same on either path. Parameters must be bound beforehand, and the selected columns must
 * stand in the declared order, as only their number is checked.
 */
#include "server/methods/DatasetBuilder.h"

#include <cmath>

#include "common/DatasetStream.h"
#include "common/TextForms.h"
#include "server/sql/SqlErrorText.h"

namespace qv::server {

void AddColumns(MemTable& table, const std::vector<ColumnDef>& columns) {
    // Only wide strings carry a size; other types get 0.
    for (const auto& c : columns) table.addField(c.name, c.type, c.type == FieldType::WideString ? c.size : 0);
}

namespace {

constexpr size_t kReplyRoom = 1024;

std::string ColumnText(sqlite3_stmt* stmt, int i) {
    // The text is fetched before its byte count, because fetching may convert the cell and change
    // its length. Using the count keeps embedded zero bytes.
    const unsigned char* p = sqlite3_column_text(stmt, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
             : std::string();
}

Value ReadValue(sqlite3_stmt* stmt, int i, FieldType type) {
    // Asked before any text is fetched, since SQLite leaves the type undefined after a conversion.
    const int st = sqlite3_column_type(stmt, i);
    // Null gives an empty Value for every type; below, a cell that cannot be converted does too,
    // without an error.
    if (st == SQLITE_NULL) return Value{};
    if (IsIntegerType(type)) {
        if (st == SQLITE_INTEGER) return Value{static_cast<int64_t>(sqlite3_column_int64(stmt, i))};
        if (st == SQLITE_FLOAT) {
            double d = sqlite3_column_double(stmt, i);
            // Only whole numbers are taken: 5.0 gives 5, while 5.5 gives an empty Value and is not
            // rounded. The 9e18 bound stays under the 64-bit limit of about 9.22e18, so the cast
            // cannot overflow.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18) return Value{static_cast<int64_t>(d)};
            return Value{};
        }
        if (auto v = ParseInt(ColumnText(stmt, i))) return Value{*v};
        return Value{};
    }
    if (type == FieldType::Boolean) {
        if (st == SQLITE_INTEGER) return Value{sqlite3_column_int64(stmt, i) != 0};
        if (st == SQLITE_FLOAT) return Value{sqlite3_column_double(stmt, i) != 0};
        std::string t = ColumnText(stmt, i);
        // Text is tried as a boolean first, then as a whole number, where anything but 0 is true.
        if (auto b = ParseBool(t)) return Value{*b};
        if (auto n = ParseInt(t)) return Value{*n != 0};
        return Value{};
    }
    if (IsFloatType(type)) {
        if (st == SQLITE_INTEGER || st == SQLITE_FLOAT) {
            double d = sqlite3_column_double(stmt, i);
            return std::isfinite(d) ? Value{d} : Value{};
        }
        if (auto v = ParseFloat(ColumnText(stmt, i)); v && std::isfinite(*v)) return Value{*v};
        return Value{};
    }
    if (IsDateType(type)) {
        std::string t = ColumnText(stmt, i);
        auto dt = ParseDateTime(t);
        if (!dt) return Value{};
        // A Date column drops the time of day; the other date types keep it.
        return Value{type == FieldType::Date ? dt->datePart() : *dt};
    }
    if (type == FieldType::Blob) {
        const void* p = sqlite3_column_blob(stmt, i);
        int n = sqlite3_column_bytes(stmt, i);
        // SQLite returns a null pointer for a zero-length blob; it becomes an empty Blob, distinct
        // from the empty Value of a null cell.
        return Value{Blob{std::string(static_cast<const char*>(p), p ? static_cast<size_t>(n) : 0)}};
    }
    return Value{ColumnText(stmt, i)};
}

}  // namespace

Status LoadRows(sqlite3_stmt* stmt, MemTable& table, int64_t* rowCount) {
    const int n = table.fieldCount();
    // Checked before beginLoad, so a mismatch leaves the table untouched.
    if (sqlite3_column_count(stmt) != n) return Status::Error("结果列数与数据集不符");
    std::vector<FieldType> types;
    for (const auto& f : table.fieldDefs()) types.push_back(f.type);
    table.beginLoad();
    int64_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<Value> values;
        values.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) values.push_back(ReadValue(stmt, i, types[static_cast<size_t>(i)]));
        table.loadRow(std::move(values));
        ++rows;
    }
    // The loop stops on any code but a row, so only SQLITE_DONE means all rows were read. On
    // failure the load is aborted and rowCount stays unset.
    if (rc != SQLITE_DONE) {
        table.abortLoad();
        return Status::Error("读取数据失败：" + sql::SqliteErrorText(sqlite3_db_handle(stmt)));
    }
    table.endLoad();
    if (rowCount) *rowCount = rows;
    return Status::Ok();
}

Status EncodeRows(sqlite3_stmt* stmt, const std::vector<ColumnDef>& columns, std::string* datacontent,
                  int64_t* rowCount) {
    const int n = static_cast<int>(columns.size());
    if (sqlite3_column_count(stmt) != n) return Status::Error("结果列数与数据集不符");
    // This table never holds rows; it only supplies the field definitions the writer needs.
    MemTable shape;
    AddColumns(shape, columns);
    DatacontentWriter writer(shape.fieldDefs());
    // One buffer serves all rows, each slot being overwritten per row, so the result is never
    // gathered as a table.
    std::vector<Value> values(static_cast<size_t>(n));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = ReadValue(stmt, i, columns[static_cast<size_t>(i)].type);
        writer.addRow(values.data(), values.size());
    }
    // A failed read returns before datacontent is assigned, so the caller never gets part of a
    // result.
    if (rc != SQLITE_DONE) return Status::Error("读取数据失败：" + sql::SqliteErrorText(sqlite3_db_handle(stmt)));
    if (rowCount) *rowCount = writer.rows();
    // Room for the reply around the text, which is then built in the text's own buffer.
    *datacontent = writer.finish(kReplyRoom);
    return Status::Ok();
}

}  // namespace qv::server
