#pragma once
// Values of the dataset stream: the texts and numbers of a row turned into the
// column's type, with the refusals a reader gives for values that do not fit.
#include <string>
#include <string_view>

#include "common/JsonPull.h"
#include "common/MemTable.h"

namespace qv::stream {

// A stream that is JSON but not a dataset (or not this table's); says why.
struct FormatError {
    std::string msg;
};
[[noreturn]] void Fail(std::string msg);
[[noreturn]] void BadType(const FieldDef& def);

// Input echoed in a message is cut short: a hostile stream could put megabytes there.
std::string Shown(std::string_view s);

// A JSON string in a column: text as it is, decimal text for floats, the
// compact dates ("20071229", "20071229T103000.5", "T103000") or dashed ones,
// Base64 for blobs.
void FromString(const FieldDef& def, std::string_view s, Value& out);
// A JSON number in an integer (range-checked) or float column.
void FromNumber(const FieldDef& def, const json::Number& n, Value& out);

}  // namespace qv::stream
