#pragma once
// The dataset stream: a MemTable written in the in-memory table JSON storage
// layout ({"FDBS":{"Version":15,"Manager":{"TableList":[…]}}}), and its Base64
// "datacontent" form that travels between client and server.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/MemTable.h"
#include "common/Status.h"

namespace qv {

// Writes the table (structure, every stored row with its state and original values).
std::string WriteDatasetJson(const MemTable& table);
// Replaces structure and rows of `table`. On any error the table is left closed
// with no rows and the status says what was wrong. The text must be strict JSON
// (RFC 8259, UTF-8); the rows go from it straight into the table.
Status ReadDatasetJson(std::string_view json, MemTable& table);

// "datacontent": Base64 of the JSON text. The decoder reads the text a block at
// a time as it goes; the decoded JSON never exists whole.
std::string EncodeDatacontent(const MemTable& table);
Status DecodeDatacontent(std::string_view base64, MemTable& table);

// "datacontent" of rows that arrive one at a time (a statement's), written as they come: the
// same text EncodeDatacontent gives for a table of these fields holding the rows unchanged,
// without the table (whose rows of a large result would cost more than the text).
class DatacontentWriter {
public:
    explicit DatacontentWriter(std::vector<FieldDef> fields, std::string tableName = {});
    // `count` values in field order (fewer: the rest are null).
    void addRow(const Value* values, size_t count);
    int64_t rows() const { return rows_; }
    // The Base64 text, with room for `spare` more bytes beyond it (for what its user wraps it
    // in); the writer is spent afterwards.
    std::string finish(size_t spare = 0);

private:
    void encodeWhole();

    std::vector<FieldDef> defs_;
    std::vector<std::string> keys_;
    std::string json_;
    // The Base64 text so far in blocks, joined once at the end: a text of unknown length grown
    // in one string would be copied again at every doubling.
    std::vector<std::string> blocks_;
    size_t encoded_ = 0;
    int64_t rows_ = 0;
};

}  // namespace qv
