#include "DatasetStream.h"

#include <nlohmann/json.hpp>

#include "Base64.h"
#include "TextForms.h"

namespace qv {

namespace {

// ---------------------------------------------------------------- writer

void appendEscaped(std::string& out, std::string_view s) {
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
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
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

void put2(std::string& s, int v) {
    s.push_back(static_cast<char>('0' + v / 10 % 10));
    s.push_back(static_cast<char>('0' + v % 10));
}

// Dates in the storage layout's compact form: "20071229", "20071229T103000",
// times "T103000"; milliseconds follow the seconds when there are any.
void appendDate(std::string& out, FieldType t, const DateTime& dt) {
    out.push_back('"');
    if (t != FieldType::Time) {
        int y, m, d;
        CivilFromDays(dt.dayNumber(), y, m, d);
        put2(out, y / 100);
        put2(out, y % 100);
        put2(out, m);
        put2(out, d);
    }
    if (t != FieldType::Date) {
        out.push_back('T');
        put2(out, dt.hour());
        put2(out, dt.minute());
        put2(out, dt.second());
        if (int ms = dt.msec(); ms != 0) {
            out.push_back('.');
            out.push_back(static_cast<char>('0' + ms / 100));
            put2(out, ms % 100);
        }
    }
    out.push_back('"');
}

void appendValue(std::string& out, const FieldDef& def, const Value& v) {
    switch (v.index()) {
        case 1: out += FormatInt(std::get<int64_t>(v)); break;
        case 2: out += FormatRoundTrip(std::get<double>(v)); break;
        case 3: out += std::get<bool>(v) ? "true" : "false"; break;
        case 4: appendEscaped(out, std::get<std::string>(v)); break;
        case 5: appendDate(out, def.type, std::get<DateTime>(v)); break;
        case 6: {
            out.push_back('"');
            out += Base64Encode(std::get<Blob>(v).bytes);
            out.push_back('"');
            break;
        }
        default: out += "null"; break;
    }
}

void appendRowValues(std::string& out, const std::vector<FieldDef>& defs, const std::vector<Value>& vals) {
    out.push_back('{');
    bool first = true;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i >= vals.size() || IsNull(vals[i])) continue;  // nulls are left out
        if (!first) out.push_back(',');
        first = false;
        appendEscaped(out, defs[i].name);
        out.push_back(':');
        appendValue(out, defs[i], vals[i]);
    }
    out.push_back('}');
}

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

// ---------------------------------------------------------------- reader

using json = nlohmann::json;

struct ReadError {
    std::string msg;
};

[[noreturn]] void fail(std::string msg) { throw ReadError{std::move(msg)}; }

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

bool readDigits(std::string_view s, size_t& pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        int d = digit(s[pos + i]);
        if (d < 0) return false;
        v = v * 10 + d;
    }
    pos += n;
    out = v;
    return true;
}

std::optional<DateTime> parseCompactDate(std::string_view s, FieldType t) {
    // Also accept the dashed text forms, which some writers produce.
    if (s.size() >= 10 && s[4] == '-') {
        if (auto d = ParseDateTime(s)) return d;
        return std::nullopt;
    }
    size_t pos = 0;
    int y = 1970, m = 1, d = 1, h = 0, n = 0, sec = 0, ms = 0;
    if (!s.empty() && s[0] != 'T') {
        if (!readDigits(s, pos, 4, y) || !readDigits(s, pos, 2, m) || !readDigits(s, pos, 2, d)) return std::nullopt;
    }
    if (pos < s.size()) {
        if (s[pos] != 'T') return std::nullopt;
        ++pos;
        if (!readDigits(s, pos, 2, h) || !readDigits(s, pos, 2, n) || !readDigits(s, pos, 2, sec)) return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] == '.') ++pos;
            size_t nd = s.size() - pos;
            if (nd < 1 || nd > 3 || !readDigits(s, pos, nd, ms)) return std::nullopt;
            for (size_t i = nd; i < 3; ++i) ms *= 10;
        }
    }
    if (t == FieldType::Time) {
        if (h > 23 || n > 59 || sec > 59) return std::nullopt;
        return DateTime{((h * 60LL + n) * 60LL + sec) * 1000LL + ms};
    }
    return DateTime::fromValidParts(y, m, d, h, n, sec, ms);
}

Value readValue(const FieldDef& def, json& v) {
    if (v.is_null()) return Value{};
    const FieldType t = def.type;
    auto bad = [&]() -> Value { fail("字段“" + def.name + "”的值类型不符（" + FieldTypeName(t) + "）"); };
    if (IsIntegerType(t)) {
        if (v.is_number_integer()) {
            int64_t i = v.is_number_unsigned() ? static_cast<int64_t>(v.get<uint64_t>()) : v.get<int64_t>();
            if ((t == FieldType::Int16 && (i < -32768 || i > 32767)) || (t == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)))
                return bad();
            return i;
        }
        return bad();
    }
    if (IsFloatType(t)) {
        if (v.is_number()) return v.get<double>();
        if (v.is_string()) {  // BCD values may travel as decimal text
            if (auto f = ParseFloat(v.get_ref<const std::string&>())) return *f;
        }
        return bad();
    }
    if (t == FieldType::Boolean) {
        if (v.is_boolean()) return v.get<bool>();
        return bad();
    }
    if (!v.is_string()) return bad();
    std::string& s = v.get_ref<std::string&>();
    if (IsTextType(t)) return std::move(s);
    if (IsDateType(t)) {
        auto d = parseCompactDate(s, t);
        if (!d) fail("字段“" + def.name + "”的日期“" + s + "”无效");
        if (t == FieldType::Date) return d->datePart();
        return *d;
    }
    // Blob
    auto bytes = Base64Decode(s);
    if (!bytes) fail("字段“" + def.name + "”的二进制内容无效");
    return Blob{std::move(*bytes)};
}

std::vector<Value> readRowValues(const std::vector<FieldDef>& defs, json& obj, const char* what) {
    if (!obj.is_object()) fail(std::string("记录的“") + what + "”不是对象");
    std::vector<Value> vals(defs.size());
    if (obj.size() == defs.size()) {
        // Usual case: every column present; match by position first, by name otherwise.
        size_t i = 0;
        for (auto it = obj.begin(); it != obj.end(); ++it, ++i) {
            size_t idx = i;
            if (!EqualsIgnoreCase(defs[idx].name, it.key())) {
                idx = defs.size();
                for (size_t j = 0; j < defs.size(); ++j)
                    if (EqualsIgnoreCase(defs[j].name, it.key())) { idx = j; break; }
                if (idx == defs.size()) fail("记录含有未知字段“" + it.key() + "”");
            }
            vals[idx] = readValue(defs[idx], it.value());
        }
        return vals;
    }
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        size_t idx = defs.size();
        for (size_t j = 0; j < defs.size(); ++j)
            if (EqualsIgnoreCase(defs[j].name, it.key())) { idx = j; break; }
        if (idx == defs.size()) fail("记录含有未知字段“" + it.key() + "”");
        vals[idx] = readValue(defs[idx], it.value());
    }
    return vals;
}

json& member(json& obj, const char* name, const std::string& context) {
    if (!obj.is_object()) fail(context + "不是对象");
    auto it = obj.find(name);
    if (it == obj.end()) fail(context + "缺少“" + name + "”");
    return *it;
}

void readTable(json& root, MemTable& table) {
    json& fdbs = member(root, "FDBS", "数据集");
    json& manager = member(fdbs, "Manager", "FDBS");
    json& tables = member(manager, "TableList", "Manager");
    if (!tables.is_array() || tables.empty()) fail("TableList 为空");
    json& t = tables[0];
    if (!t.is_object()) fail("TableList 的元素不是对象");
    std::string name;
    if (auto it = t.find("Name"); it != t.end() && it->is_string()) name = it->get<std::string>();
    json& cols = member(t, "ColumnList", "表");
    if (!cols.is_array()) fail("ColumnList 不是数组");
    std::vector<FieldDef> defs;
    defs.reserve(cols.size());
    for (auto& c : cols) {
        if (!c.is_object()) fail("ColumnList 的元素不是对象");
        FieldDef d;
        json& n = member(c, "Name", "字段定义");
        if (!n.is_string() || n.get_ref<const std::string&>().empty()) fail("字段名无效");
        d.name = n.get<std::string>();
        json& dt = member(c, "DataType", "字段“" + d.name + "”");
        if (!dt.is_string()) fail("字段“" + d.name + "”的类型无效");
        auto ft = FieldTypeFromName(dt.get_ref<const std::string&>());
        if (!ft) fail("字段“" + d.name + "”的类型“" + dt.get<std::string>() + "”未知");
        d.type = *ft;
        if (auto it = c.find("Size"); it != c.end() && it->is_number_integer()) d.size = it->get<int>();
        if (auto it = c.find("Precision"); it != c.end() && it->is_number_integer()) d.precision = it->get<int>();
        if (auto it = c.find("Scale"); it != c.end() && it->is_number_integer()) d.scale = it->get<int>();
        if (auto it = c.find("ReadOnly"); it != c.end() && it->is_boolean()) d.readOnly = it->get<bool>();
        if (auto it = c.find("AllowNull"); it == c.end() || !it->is_boolean() || !it->get<bool>()) {
            // Absent AllowNull means the column was declared NOT NULL; we keep it informative only.
        }
        for (const auto& e : defs)
            if (EqualsIgnoreCase(e.name, d.name)) fail("字段“" + d.name + "”重复");
        defs.push_back(std::move(d));
    }

    table.clearFields();
    for (auto& d : defs) table.addField(d);
    table.setName(name);
    table.beginLoad();
    auto rowsIt = t.find("RowList");
    if (rowsIt != t.end()) {
        if (!rowsIt->is_array()) fail("RowList 不是数组");
        for (auto& r : *rowsIt) {
            if (!r.is_object()) fail("RowList 的元素不是对象");
            RowState state = RowState::Unchanged;
            if (auto it = r.find("RowState"); it != r.end()) {
                if (!it->is_string()) fail("RowState 无效");
                const auto& s = it->get_ref<const std::string&>();
                if (s == "Inserted") state = RowState::Inserted;
                else if (s == "Modified") state = RowState::Modified;
                else if (s == "Deleted") state = RowState::Deleted;
                else if (s == "Unchanged") state = RowState::Unchanged;
                else fail("RowState“" + s + "”未知");
            }
            auto origIt = r.find("Original");
            auto curIt = r.find("Current");
            switch (state) {
                case RowState::Unchanged: {
                    json* src = origIt != r.end() ? &*origIt : (curIt != r.end() ? &*curIt : nullptr);
                    if (!src) fail("记录缺少“Original”");
                    table.loadRow(readRowValues(defs, *src, "Original"));
                    break;
                }
                case RowState::Inserted: {
                    if (curIt == r.end()) fail("新增记录缺少“Current”");
                    table.loadRow(readRowValues(defs, *curIt, "Current"), RowState::Inserted);
                    break;
                }
                case RowState::Modified: {
                    if (curIt == r.end() || origIt == r.end()) fail("修改记录缺少“Original”或“Current”");
                    auto orig = std::make_unique<std::vector<Value>>(readRowValues(defs, *origIt, "Original"));
                    table.loadRow(readRowValues(defs, *curIt, "Current"), RowState::Modified, std::move(orig));
                    break;
                }
                case RowState::Deleted: {
                    if (origIt == r.end()) fail("删除记录缺少“Original”");
                    auto vals = readRowValues(defs, *origIt, "Original");
                    auto orig = std::make_unique<std::vector<Value>>(vals);
                    table.loadRow(std::move(vals), RowState::Deleted, std::move(orig));
                    break;
                }
            }
        }
    }
    table.endLoad();
}

}  // namespace

std::string WriteDatasetJson(const MemTable& table) {
    const auto& defs = table.fieldDefs();
    const auto& rows = table.allRows();
    std::string out;
    out.reserve(256 + defs.size() * 200 + rows.size() * (defs.size() * 16 + 32));
    out += "{\"FDBS\":{\"Version\":15,\"Manager\":{\"UpdatesRegistry\":true,\"TableList\":[{\"class\":\"Table\",\"Name\":";
    appendEscaped(out, table.name().empty() ? std::string("Table") : table.name());
    out += ",\"SourceName\":";
    appendEscaped(out, table.name().empty() ? std::string("Table") : table.name());
    out += ",\"SourceID\":1,\"TabID\":0,\"EnforceConstraints\":false,\"MinimumCapacity\":50,\"ColumnList\":[";
    for (size_t i = 0; i < defs.size(); ++i) {
        if (i) out.push_back(',');
        appendColumn(out, defs[i], static_cast<int>(i));
    }
    out += "],\"ConstraintList\":[],\"ViewList\":[],\"RowList\":[";
    std::vector<std::pair<uint64_t, size_t>> changes;
    // The row being inserted is not stored yet; an open edit is written as it stands.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = *rows[i];
        if (i) out.push_back(',');
        out += "{\"RowID\":";
        out += FormatInt(static_cast<int64_t>(i));
        switch (r.state) {
            case RowState::Unchanged:
                out += ",\"Original\":";
                appendRowValues(out, defs, r.cur);
                break;
            case RowState::Inserted:
                out += ",\"RowState\":\"Inserted\",\"Current\":";
                appendRowValues(out, defs, r.cur);
                break;
            case RowState::Modified:
                out += ",\"RowState\":\"Modified\",\"Original\":";
                appendRowValues(out, defs, r.orig ? *r.orig : r.cur);
                out += ",\"Current\":";
                appendRowValues(out, defs, r.cur);
                break;
            case RowState::Deleted:
                out += ",\"RowState\":\"Deleted\",\"Original\":";
                appendRowValues(out, defs, r.orig ? *r.orig : r.cur);
                break;
        }
        out.push_back('}');
        if (r.state != RowState::Unchanged) changes.emplace_back(r.seq, i);
    }
    out += "]}],\"RelationList\":[],\"UpdatesJournal\":{\"Changes\":[";
    std::sort(changes.begin(), changes.end());
    for (size_t i = 0; i < changes.size(); ++i) {
        if (i) out.push_back(',');
        out += "{\"TabID\":0,\"RowID\":";
        out += FormatInt(static_cast<int64_t>(changes[i].second));
        out.push_back('}');
    }
    out += "]}}}}";
    return out;
}

Status ReadDatasetJson(std::string_view text, MemTable& table) {
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        table.close();
        return Status::Error(std::string("数据集不是有效的 JSON：") + e.what());
    }
    try {
        readTable(root, table);
    } catch (const ReadError& e) {
        table.abortLoad();
        return Status::Error("数据集格式错误：" + e.msg);
    } catch (const std::exception& e) {
        table.abortLoad();
        return Status::Error(std::string("数据集格式错误：") + e.what());
    }
    return Status::Ok();
}

std::string EncodeDatacontent(const MemTable& table) { return Base64Encode(WriteDatasetJson(table)); }

Status DecodeDatacontent(std::string_view base64, MemTable& table) {
    auto bytes = Base64Decode(base64);
    if (!bytes) {
        table.close();
        return Status::Error("数据内容不是有效的 Base64 文本");
    }
    if (bytes->empty()) {
        table.close();
        return Status::Error("数据内容为空");
    }
    return ReadDatasetJson(*bytes, table);
}

}  // namespace qv
