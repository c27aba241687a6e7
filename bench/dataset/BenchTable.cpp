/*
 * Builds a table whose every value is computed from row, column and a variant number, compares two
 * tables cell by cell, and runs the simdjson anchors over a dataset's JSON text. Since nothing is
 * random, two runs with the same row count work on the same data. FillBenchTable takes its columns
 * from kindOf and its cells from valueOf, so type and value always agree. The anchors keep their
 * parsers in function statics, so they are meant for one thread at a time.
 */
#include "bench/dataset/BenchTable.h"

#include <simdjson.h>

#include <cstdlib>
#include <vector>

namespace qv::bench {

namespace {

// Ten kinds of columns, three times over; the last of each ten differs.
FieldType kindOf(int c) {
    static const FieldType kinds[10] = {FieldType::Int32,    FieldType::WideString, FieldType::Float,
                                        FieldType::Date,     FieldType::Boolean,    FieldType::DateTime,
                                        FieldType::WideMemo, FieldType::Int64,      FieldType::Currency,
                                        FieldType::Memo};
    // Tested before the table lookup, which would make both columns Memo; column 9 stays Memo.
    if (c == 19) return FieldType::Blob;
    if (c == 29) return FieldType::Time;
    return kinds[c % 10];
}

// The variant separates the current values of a modified row (1) from its originals (0). It also
// moves the nulls: row 0, column 0 is null for variant 0 and 1 for variant 1. Some kinds, such as
// Int64, Date and Blob, ignore it apart from that.
Value valueOf(int r, int c, int variant) {
    if ((r * 31 + c * 17 + variant) % 11 == 0) return Value{};  // nulls are left out of the stream
    switch (kindOf(c)) {
        case FieldType::Int32: return int64_t(r * 31 + c + variant);
        // The row is widened before the multiplication, as the product passes the 32-bit range
        // from row 2148 on.
        case FieldType::Int64: return int64_t(r) * 1000003 + c;
        case FieldType::WideString:
            return std::string("业主") + std::to_string(r) + "号楼" + std::to_string(c + variant);
        case FieldType::WideMemo:
            // Every third text needs escaping: quotes, a backslash, a line break, a tab.
            if (r % 3 == 0)
                return std::string("备注 \"第") + std::to_string(r) + "号\"\\A座\n\t" + std::to_string(variant);
            return std::string("物业费已缴 ") + std::to_string(r % 977);
        case FieldType::Memo: return std::string("Line ") + std::to_string(r) + (r % 5 == 0 ? "\r\nnext" : "");
        case FieldType::Float: return (r + 1) * 0.37 + c + variant;
        case FieldType::Currency: return (r % 100000) / 100.0 + variant;
        // Days stop at 28 so that every month has them: row 29 gives 2 June.
        case FieldType::Date: return DateTime::fromParts(2021, 1 + r % 12, 1 + r % 28);
        // The column serves as the minute, which stays below 60 with 30 columns. Only rows
        // divisible by 7 can carry milliseconds, so both forms occur.
        case FieldType::DateTime: return DateTime::fromParts(2021, 6, 26, r % 24, c, r % 60, r % 7 == 0 ? r % 1000 : 0);
        // Milliseconds since midnight without a date: row 25 with variant 0 is 01:25, that is 5100
        // s or 5100000.
        case FieldType::Time: return DateTime{((r % 24) * 3600LL + (r % 60) * 60 + variant) * 1000};
        case FieldType::Boolean: return (r + c + variant) % 2 == 0;
        case FieldType::Blob: {
            std::string bytes;
            // Lengths run from 24 to 47 bytes, and the values may include zero, so the content
            // must be handled by length and not as a C string.
            for (int i = 0; i < 24 + r % 24; ++i) bytes.push_back(static_cast<char>((r * 7 + i * 13) & 0xFF));
            return Blob{std::move(bytes)};
        }
        default: return Value{};
    }
}

std::vector<Value> rowOf(int r, int variant) {
    std::vector<Value> v(30);
    for (int c = 0; c < 30; ++c) v[c] = valueOf(r, c, variant);
    return v;
}

// ---- the copy anchor: every value out, keys only looked at

namespace od = simdjson::ondemand;

// Flattens nested objects and arrays into one list by recursion. On-Demand reads forward only, so
// each value has to be taken here before the loop moves to the next.
void copyOut(od::value v, std::vector<Value>& out) {
    switch (v.type().value()) {
        case od::json_type::object:
            for (auto member : v.get_object()) {
                od::field f;
                if (std::move(member).get(f)) std::abort();
                (void)f.key();
                copyOut(f.value(), out);
            }
            break;
        case od::json_type::array:
            for (auto element : v.get_array()) copyOut(element.value(), out);
            break;
        case od::json_type::number: {
            od::number n = v.get_number().value();
            // Whole numbers stay integers; as_double takes the rest, including unsigned ones too
            // large for int64_t.
            if (n.is_int64()) out.emplace_back(n.get_int64());
            else out.emplace_back(n.as_double());
            break;
        }
        // The view points into the parser's own buffer, so the text is copied to outlive it.
        case od::json_type::string: out.emplace_back(std::string(v.get_string().value())); break;
        case od::json_type::boolean: out.emplace_back(v.get_bool().value()); break;
        case od::json_type::null:
            (void)v.is_null().value();
            // A null adds an empty Value, so it counts in the total like any other value.
            out.emplace_back();
            break;
    }
}

}  // namespace

void FillBenchTable(MemTable& t, int rows) {
    t.clearFields();
    t.setName("bench");
    for (int c = 0; c < 30; ++c) {
        const FieldType k = kindOf(c);
        t.addField("col" + std::to_string(c), k, k == FieldType::WideString ? 50 : 0);
    }
    t.beginLoad();
    for (int r = 0; r < rows; ++r) {
        // The order decides where the divisors meet: row 0 and row 4850 (97 × 50) are deleted, row
        // 100 is inserted although it is divisible by 10, and row 10 is modified.
        if (r % 97 == 0) {
            t.loadRow(rowOf(r, 0), RowState::Deleted);
        } else if (r % 50 == 0) {
            t.loadRow(rowOf(r, 0), RowState::Inserted);
        } else if (r % 10 == 0) {
            // The current values come from variant 1 and the originals from variant 0, so the two
            // differ.
            t.loadRow(rowOf(r, 1), RowState::Modified, std::make_unique<std::vector<Value>>(rowOf(r, 0)));
        } else {
            t.loadRow(rowOf(r, 0));
        }
    }
    t.endLoad();
}

// The reason is written only when the result is false, and the pointer must not be null. Columns
// are compared by name and type, not by declared size.
bool SameTables(const MemTable& a, const MemTable& b, std::string* why) {
    if (a.fieldDefs().size() != b.fieldDefs().size()) return *why = "column count", false;
    for (size_t i = 0; i < a.fieldDefs().size(); ++i)
        if (a.fieldDefs()[i].name != b.fieldDefs()[i].name || a.fieldDefs()[i].type != b.fieldDefs()[i].type)
            return *why = "column " + std::to_string(i), false;
    if (a.allRows().size() != b.allRows().size()) return *why = "row count", false;
    for (size_t r = 0; r < a.allRows().size(); ++r) {
        const auto& x = *a.allRows()[r];
        const auto& y = *b.allRows()[r];
        // Whether both rows have originals is settled before either is dereferenced.
        if (x.state != y.state || x.cur != y.cur || (x.orig == nullptr) != (y.orig == nullptr) ||
            (x.orig && *x.orig != *y.orig))
            return *why = "row " + std::to_string(r), false;
    }
    return true;
}

size_t SimdjsonParse(const simdjson::padded_string& padded) {
    static simdjson::dom::parser parser;  // reused: the strongest form of the anchor
    simdjson::dom::element root = parser.parse(padded).value();
    return root.is_object() ? 1 : 0;
}

size_t SimdjsonParseAndCopy(const simdjson::padded_string& padded) {
    static od::parser parser;
    static std::vector<Value> values;
    // Clearing keeps the capacity, so later rounds do not pay for growing the vector.
    values.clear();
    od::document doc = parser.iterate(padded).value();
    // The outermost object is walked here because a document is not a value that copyOut could
    // take.
    for (auto member : doc.get_object()) {
        od::field f;
        if (std::move(member).get(f)) std::abort();
        copyOut(f.value(), values);
    }
    return values.size();
}

}  // namespace qv::bench
