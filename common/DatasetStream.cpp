/*
 * Turns a table, or rows given one at a time, into JSON text and its Base64 form. Both share the
 * append helpers: a head that leaves the row list open, one object per row, and a tail that closes
 * what the head left open, so they must run in that order. writeDataset drives them for a MemTable
 * and calls a flush after each row, which either sizes the buffer or encodes and drops what has
 * gathered. DatacontentWriter keeps its place between addRow calls in json_, blocks_ and rows_
 * until finish joins the blocks.
 */
#include "common/DatasetStream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "common/Base64.h"
#include "common/JsonPull.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// The writer: one pass over the rows into one growing buffer, with no
// temporary strings per value. EncodeDatacontent turns the text into Base64 a
// block at a time while it is written, so the whole JSON never exists at once.

void appendEscaped(std::string& out, std::string_view s) {
    out.push_back('"');
    const char* p = s.data();
    const size_t n = s.size();
    // run marks the start of the bytes not yet copied and i the byte under test, so plain
    // stretches go out in one append. For a"b the quote at index 1 sends out a, sets run to 2 and
    // adds the escape; b follows after the loop.
    size_t run = 0, i = 0;
    while (i < n) {
        // Eight bytes are passed over at once when none of them ends the run; otherwise, and near
        // the end, bytes are tested singly. memcpy allows the load at any alignment.
        if (i + 8 <= n) {
            uint64_t x;
            std::memcpy(&x, p + i, 8);
            if (!json::EndsPlainRun(x)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(p + run, i - run);
        run = ++i;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(u, 6);
            }
        }
    }
    out.append(p + run, n - run);
    out.push_back('"');
}

void appendInt(std::string& out, int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendDouble(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += FormatRoundTrip(v);
        return;
    }
    char buf[32];
    // Without a precision to_chars writes the shortest text that reads back as the same double, 24
    // characters at most.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Writes the last two decimal digits of v, zero-filled (7 gives 07), and returns the place after
// them so calls can nest.
char* put2(char* o, int v) {
    o[0] = static_cast<char>('0' + v / 10 % 10);
    o[1] = static_cast<char>('0' + v % 10);
    return o + 2;
}

// Dates in the storage layout's compact form: "20071229", "20071229T103000",
// times "T103000"; milliseconds follow the seconds when there are any.
void appendDate(std::string& out, FieldType t, const DateTime& dt) {
    char buf[24];
    char* o = buf;
    *o++ = '"';
    if (t != FieldType::Time) {
        int y, m, d;
        CivilFromDays(dt.dayNumber(), y, m, d);
        o = put2(put2(put2(put2(o, y / 100), y % 100), m), d);
    }
    if (t != FieldType::Date) {
        // For 10:30:00.005 ms is 37800005: secs is 37800, giving 10, 30 and 00, and the remainder
        // 5 is written as 0 and 05, so a fraction has three digits.
        const int64_t ms = dt.timeOfDayMsecs();
        const int secs = static_cast<int>(ms / 1000);
        *o++ = 'T';
        o = put2(put2(put2(o, secs / 3600), secs / 60 % 60), secs % 60);
        if (const int frac = static_cast<int>(ms % 1000); frac != 0) {
            *o++ = '.';
            *o++ = static_cast<char>('0' + frac / 100);
            o = put2(o, frac % 100);
        }
    }
    *o++ = '"';
    out.append(buf, o);
}

void appendValue(std::string& out, const FieldDef& def, const Value& v) {
    // The case numbers are the positions of the types in the Value variant; reordering it means
    // changing them too, or std::get throws.
    switch (v.index()) {
        case 1: appendInt(out, std::get<int64_t>(v)); break;
        case 2: appendDouble(out, std::get<double>(v)); break;
        case 3: out += std::get<bool>(v) ? "true" : "false"; break;
        case 4: appendEscaped(out, std::get<std::string>(v)); break;
        case 5: appendDate(out, def.type, std::get<DateTime>(v)); break;
        case 6:
            out.push_back('"');
            Base64Append(out, std::get<Blob>(v).bytes);
            out.push_back('"');
            break;
        default: out += "null"; break;
    }
}

// index counts from 0, SourceID from 1. On the way back readColumn takes the name, type, size,
// precision, scale and read-only flag; required shows here as a missing AllowNull and is not read
// back.
void appendColumn(std::string& out, const FieldDef& f, int index) {
    out += "{\"class\":\"Column\",\"Name\":";
    appendEscaped(out, f.name);
    out += ",\"SourceName\":";
    appendEscaped(out, f.name);
    out += ",\"SourceID\":";
    out += FormatInt(index + 1);
    out += ",\"DataType\":\"";
    out += FieldTypeName(f.type);
    out += '"';
    if (IsTextType(f.type) && f.size > 0) {
        out += ",\"Size\":";
        out += FormatInt(f.size);
    }
    if (f.type == FieldType::BCD || f.type == FieldType::Currency) {
        out += ",\"Precision\":";
        // A precision of 0 or less is written as 19, and a Currency with scale 0 as scale 4; a BCD
        // keeps its scale, 0 included.
        out += FormatInt(f.precision > 0 ? f.precision : 19);
        out += ",\"Scale\":";
        out += FormatInt(f.type == FieldType::Currency && f.scale == 0 ? 4 : f.scale);
    }
    out += ",\"Searchable\":true";
    if (!f.required) out += ",\"AllowNull\":true";
    if (f.readOnly) out += ",\"ReadOnly\":true";
    out += ",\"Base\":true";
    if (!f.required) out += ",\"OAllowNull\":true";
    out += ",\"OInUpdate\":true,\"OInWhere\":true,\"OriginColName\":";
    appendEscaped(out, f.name);
    out += '}';
}

// The structure up to the opening of the row list.
void appendTableHead(std::string& out, const std::string& tableName, const std::vector<FieldDef>& defs) {
    out += "{\"FDBS\":{\"Version\":15,\"Manager\":{\"UpdatesRegistry\":true,\"TableList\":[{\"class\":\"Table\",\"Name\":";
    const std::string& name = tableName.empty() ? std::string("Table") : tableName;
    appendEscaped(out, name);
    out += ",\"SourceName\":";
    appendEscaped(out, name);
    out += ",\"SourceID\":1,\"TabID\":0,\"EnforceConstraints\":false,\"MinimumCapacity\":50,\"ColumnList\":[";
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i) out.push_back(',');
        appendColumn(out, defs[i], static_cast<int>(i));
    }
    out += "],\"ConstraintList\":[],\"ViewList\":[],\"RowList\":[";
}

// Every member name of a row, escaped once: ",\"name\":".
std::vector<std::string> rowKeys(const std::vector<FieldDef>& defs) {
    std::vector<std::string> keys(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        keys[i] = ",";
        appendEscaped(keys[i], defs[i].name);
        keys[i].push_back(':');
    }
    return keys;
}

// For columns a, b, c with values null, 5, null the row is {"b":5}, the leading comma of b's key
// being cut off. Surplus values are ignored and missing ones count as null.
void appendRowValues(std::string& out, const std::vector<std::string>& keys, const std::vector<FieldDef>& defs,
                     const Value* vals, size_t count) {
    out.push_back('{');
    const size_t n = std::min(defs.size(), count);
    size_t skipComma = 1;  // the first member has none
    for (size_t i = 0; i < n; ++i) {
        if (IsNull(vals[i])) continue;  // nulls are left out
        out.append(keys[i], skipComma);
        skipComma = 0;
        appendValue(out, defs[i], vals[i]);
    }
    out.push_back('}');
}

// The end of the row list and the journal of the changed rows (row numbers in change order).
void appendTableTail(std::string& out, const std::vector<size_t>& changedRows) {
    out += "]}],\"RelationList\":[],\"UpdatesJournal\":{\"Changes\":[";
    for (size_t i = 0; i < changedRows.size(); ++i) {
        if (i) out.push_back(',');
        out += "{\"TabID\":0,\"RowID\":";
        appendInt(out, static_cast<int64_t>(changedRows[i]));
        out.push_back('}');
    }
    // Closes Changes, UpdatesJournal, Manager, FDBS and the document; the brackets must match
    // those appendTableHead leaves open.
    out += "]}}}}";
}

// The rows of a table, written into `out`; `flush` (when given) is called
// whenever `out` has grown past a block and may take bytes off its front.
template <typename Flush>
void writeDataset(const MemTable& table, std::string& out, Flush&& flush) {
    const auto& defs = table.fieldDefs();
    const auto& rows = table.allRows();
    appendTableHead(out, table.name(), defs);
    const std::vector<std::string> keys = rowKeys(defs);
    auto appendValues = [&](const std::vector<Value>& vals) { appendRowValues(out, keys, defs, vals.data(), vals.size()); };

    // Sequence number and index of each changed row. Sorting the pairs gives the order of the
    // changes, not of the rows: row 0 with seq 9 and row 2 with seq 4 give 2, 0.
    std::vector<std::pair<uint64_t, size_t>> changes;
    // The row being inserted is not stored yet; an open edit is written as it stands.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = *rows[i];
        if (i) out.push_back(',');
        out += "{\"RowID\":";
        appendInt(out, static_cast<int64_t>(i));
        switch (r.state) {
            case RowState::Unchanged:
                out += ",\"Original\":";
                appendValues(r.cur);
                break;
            case RowState::Inserted:
                out += ",\"RowState\":\"Inserted\",\"Current\":";
                appendValues(r.cur);
                break;
            case RowState::Modified:
                out += ",\"RowState\":\"Modified\",\"Original\":";
                // Without saved original values the current ones stand in, so Original is present,
                // as the reader demands for this state.
                appendValues(r.orig ? *r.orig : r.cur);
                out += ",\"Current\":";
                appendValues(r.cur);
                break;
            case RowState::Deleted:
                out += ",\"RowState\":\"Deleted\",\"Original\":";
                appendValues(r.orig ? *r.orig : r.cur);
                break;
        }
        out.push_back('}');
        if (r.state != RowState::Unchanged) changes.emplace_back(r.seq, i);
        // Called after a finished row, so done is at least 1, and not after the tail: what is left
        // in out is the caller's to handle.
        flush(out, i + 1, rows.size());
    }
    std::sort(changes.begin(), changes.end());
    std::vector<size_t> changed;
    for (const auto& c : changes) changed.push_back(c.second);
    appendTableTail(out, changed);
}

constexpr size_t kBlock = 256 * 1024;

// The size of the whole text, guessed from the first block of rows.
size_t guessSize(size_t written, size_t done, size_t total) {
    const double perRow = static_cast<double>(written) / static_cast<double>(done);
    return static_cast<size_t>(perRow * static_cast<double>(total) * 1.05) + 4096;
}

}  // namespace

std::string WriteDatasetJson(const MemTable& table) {
    std::string out;
    out.reserve(kBlock + 64 * 1024);
    bool sized = false;
    writeDataset(table, out, [&](std::string& buf, size_t done, size_t total) {
        if (sized || buf.size() < kBlock) return;
        buf.reserve(guessSize(buf.size(), done, total));  // one move of the first block, not a doubling
        sized = true;
    });
    return out;
}

// keys_ is built from the member defs_, the parameter having been moved from; this relies on defs_
// being declared before keys_.
DatacontentWriter::DatacontentWriter(std::vector<FieldDef> fields, std::string tableName)
    : defs_(std::move(fields)), keys_(rowKeys(defs_)) {
    json_.reserve(kBlock + 64 * 1024);
    appendTableHead(json_, tableName, defs_);
}

void DatacontentWriter::addRow(const Value* values, size_t count) {
    // The comma depends on rows_, since encodeWhole may have cut json_ down to nothing. rows_ is
    // also the next RowID.
    if (rows_) json_.push_back(',');
    json_ += "{\"RowID\":";
    appendInt(json_, rows_++);
    json_ += ",\"Original\":";
    appendRowValues(json_, keys_, defs_, values, count);
    json_.push_back('}');
    if (json_.size() >= kBlock) encodeWhole();
}

void DatacontentWriter::encodeWhole() {
    // A block must end on a multiple of three, or padding would land inside the text: of 262145
    // bytes 262143 become 349524 characters and 2 stay in json_ for the next block.
    const size_t whole = json_.size() / 3 * 3;
    std::string block;
    block.reserve(whole / 3 * 4);
    Base64Append(block, std::string_view(json_).substr(0, whole));
    encoded_ += block.size();
    blocks_.push_back(std::move(block));
    json_.erase(0, whole);
}

std::string DatacontentWriter::finish(size_t spare) {
    appendTableTail(json_, {});
    std::string out;
    out.reserve(encoded_ + (json_.size() + 2) / 3 * 4 + spare);
    for (std::string& b : blocks_) {
        out += b;
        std::string().swap(b);
    }
    blocks_.clear();
    Base64Append(out, json_);
    json_.clear();
    return out;
}

std::string EncodeDatacontent(const MemTable& table) {
    // The text is written in blocks of about 256 KB, each encoded at once and dropped,
    // keeping the 0-2 bytes that do not make a whole group of three.
    std::string json, out;
    json.reserve(kBlock + 64 * 1024);
    bool sized = false;
    writeDataset(table, json, [&](std::string& buf, size_t done, size_t total) {
        if (buf.size() < kBlock) return;
        // The estimate is made on the first full block because buf.size() is the total written
        // just then; afterwards bytes have been erased.
        if (!sized) {
            out.reserve(guessSize(buf.size(), done, total) / 3 * 4);
            sized = true;
        }
        const size_t whole = buf.size() / 3 * 3;
        Base64Append(out, std::string_view(buf).substr(0, whole));
        buf.erase(0, whole);
    });
    // Encodes the remainder, tail included, or the whole text when it never filled a block.
    // Padding can arise only here.
    Base64Append(out, json);
    return out;
}

}  // namespace qv
