#include "common/DatasetStream.h"

#include <nlohmann/json.hpp>

#include "common/Base64.h"
#include "common/TextForms.h"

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

[[noreturn]] void badType(const FieldDef& def) {
    fail("字段“" + def.name + "”的值类型不符（" + FieldTypeName(def.type) + "）");
}

Value fromInteger(const FieldDef& def, int64_t i) {
    const FieldType t = def.type;
    if (IsIntegerType(t)) {
        if ((t == FieldType::Int16 && (i < -32768 || i > 32767)) || (t == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)))
            badType(def);
        return i;
    }
    if (IsFloatType(t)) return static_cast<double>(i);
    badType(def);
}

Value fromFloat(const FieldDef& def, double d) {
    if (IsFloatType(def.type)) return d;
    badType(def);
}

Value fromBool(const FieldDef& def, bool b) {
    if (def.type == FieldType::Boolean) return b;
    badType(def);
}

Value fromString(const FieldDef& def, std::string& s) {
    const FieldType t = def.type;
    if (IsTextType(t)) return std::move(s);
    if (IsFloatType(t)) {  // BCD values may travel as decimal text
        if (auto f = ParseFloat(s)) return *f;
        badType(def);
    }
    if (IsDateType(t)) {
        auto d = parseCompactDate(s, t);
        if (!d) fail("字段“" + def.name + "”的日期“" + s + "”无效");
        if (t == FieldType::Date) return d->datePart();
        return *d;
    }
    if (t == FieldType::Blob) {
        auto bytes = Base64Decode(s);
        if (!bytes) fail("字段“" + def.name + "”的二进制内容无效");
        return Blob{std::move(*bytes)};
    }
    badType(def);
}

json& member(json& obj, const char* name, const std::string& context) {
    if (!obj.is_object()) fail(context + "不是对象");
    auto it = obj.find(name);
    if (it == obj.end()) fail(context + "缺少“" + name + "”");
    return *it;
}

std::vector<FieldDef> readColumns(json& t) {
    if (!t.is_object()) fail("TableList 的元素不是对象");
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
        for (const auto& e : defs)
            if (EqualsIgnoreCase(e.name, d.name)) fail("字段“" + d.name + "”重复");
        defs.push_back(std::move(d));
    }
    return defs;
}

// Reads the stream in one pass. Everything but the rows is kept as a small JSON
// tree; the rows (the bulk of a stream) go straight into the table, so a large
// result never exists twice in memory.
class StreamReader {
public:
    explicit StreamReader(MemTable& table) : table_(table) {}

    void finish() {
        json& fdbs = member(root_, "FDBS", "数据集");
        json& manager = member(fdbs, "Manager", "FDBS");
        json& tables = member(manager, "TableList", "Manager");
        if (!tables.is_array() || tables.empty()) fail("TableList 为空");
        if (!loading_) {
            // No RowList: a table with its columns and no rows.
            startTable(tables[0]);
        }
        table_.endLoad();
        loading_ = false;
    }
    bool loading() const { return loading_; }

    // ---- SAX interface ----
    bool null() { return scalar(Value{}, [&] { return json(nullptr); }); }
    bool boolean(bool b) {
        return scalarTyped([&](const FieldDef& d) { return fromBool(d, b); }, [&] { return json(b); });
    }
    bool number_integer(json::number_integer_t i) {
        return scalarTyped([&](const FieldDef& d) { return fromInteger(d, i); }, [&] { return json(i); });
    }
    bool number_unsigned(json::number_unsigned_t u) {
        if (u > static_cast<uint64_t>(INT64_MAX)) fail("整数超出范围");
        const int64_t i = static_cast<int64_t>(u);
        return scalarTyped([&](const FieldDef& d) { return fromInteger(d, i); }, [&] { return json(i); });
    }
    bool number_float(json::number_float_t f, const std::string&) {
        return scalarTyped([&](const FieldDef& d) { return fromFloat(d, f); }, [&] { return json(f); });
    }
    bool string(std::string& s) {
        if (inRows_ && skipDepth_ == 0 && rowLevel_ == 1 && key_ == "RowState") {
            rowState_ = s;
            return true;
        }
        return scalarTyped([&](const FieldDef& d) { return fromString(d, s); }, [&] { return json(std::move(s)); });
    }
    bool binary(json::binary_t&) { fail("不支持二进制 JSON"); }

    bool start_object(std::size_t) {
        if (inRows_) {
            ++rowLevel_;
            if (skipDepth_ > 0 || rowLevel_ > 2) {
                if (rowLevel_ > 2 && skipDepth_ == 0) badType(defs_[fieldIdx_]);
                ++skipDepth_;
                return true;
            }
            if (rowLevel_ == 1) beginRow();
            else if (rowLevel_ == 2) {
                if (key_ == "Original") target_ = &orig_, hasOrig_ = true;
                else if (key_ == "Current") target_ = &cur_, hasCur_ = true;
                else { ++skipDepth_; return true; }
                target_->assign(defs_.size(), Value{});
                nextPos_ = 0;
            } else {
                fail("记录的成员不是对象");
            }
            return true;
        }
        json* p = add(json::object());
        stack_.push_back(p);
        path_.push_back(key_);
        return true;
    }
    bool end_object() {
        if (inRows_) {
            if (skipDepth_ > 0) { --skipDepth_; --rowLevel_; return true; }
            if (rowLevel_ == 1) endRow();
            else if (rowLevel_ == 2) target_ = nullptr;
            --rowLevel_;
            return true;
        }
        stack_.pop_back();
        path_.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        if (inRows_) {
            ++rowLevel_;
            if (skipDepth_ == 0 && rowLevel_ >= 3) badType(defs_[fieldIdx_]);
            if (skipDepth_ == 0 && rowLevel_ == 2 && (key_ == "Original" || key_ == "Current"))
                fail("记录的“" + key_ + "”不是对象");
            if (skipDepth_ == 0 && rowLevel_ == 1) fail("RowList 的元素不是对象");
            ++skipDepth_;
            return true;
        }
        // The row list of the first table goes straight into the table.
        if (key_ == "RowList" && stack_.size() == 5 && path_.size() == 5 && path_[1] == "FDBS" &&
            path_[2] == "Manager" && path_[3] == "TableList" && tableIndex() == 0) {
            startTable(*stack_.back());
            inRows_ = true;
            rowLevel_ = 0;
            return true;
        }
        json* p = add(json::array());
        stack_.push_back(p);
        path_.push_back(key_);
        return true;
    }
    bool end_array() {
        if (inRows_) {
            if (rowLevel_ == 0) { inRows_ = false; return true; }
            --skipDepth_;
            --rowLevel_;
            return true;
        }
        stack_.pop_back();
        path_.pop_back();
        return true;
    }
    bool key(std::string& k) {
        key_ = k;
        if (inRows_ && rowLevel_ == 2 && skipDepth_ == 0) fieldIdx_ = lookupField(k);
        return true;
    }
    bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& e) {
        fail(std::string("不是有效的 JSON（位置 ") + std::to_string(pos) + "）：" + e.what());
    }

private:
    size_t tableIndex() const {
        // stack_: root, FDBS, Manager, TableList array, table object
        return stack_[3]->size() - 1;
    }

    json* add(json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            stack_.reserve(16);
            return &root_;
        }
        json* top = stack_.back();
        if (top->is_array()) {
            top->push_back(std::move(v));
            return &top->back();
        }
        json& slot = (*top)[key_];
        slot = std::move(v);
        return &slot;
    }

    template <typename MakeJson>
    bool scalar(Value v, MakeJson&& make) {
        if (inRows_) {
            if (skipDepth_ > 0) return true;
            if (rowLevel_ == 2) (*target_)[fieldIdx_] = std::move(v);
            else if (rowLevel_ == 1 && (key_ == "Original" || key_ == "Current")) fail("记录的“" + key_ + "”不是对象");
            else if (rowLevel_ == 0) fail("RowList 的元素不是对象");
            return true;
        }
        add(make());
        return true;
    }
    template <typename Convert, typename MakeJson>
    bool scalarTyped(Convert&& conv, MakeJson&& make) {
        if (inRows_ && skipDepth_ == 0 && rowLevel_ == 2) {
            (*target_)[fieldIdx_] = conv(defs_[fieldIdx_]);
            return true;
        }
        return scalar(Value{}, make);
    }

    void startTable(json& t) {
        defs_ = readColumns(t);
        table_.clearFields();
        for (auto& d : defs_) table_.addField(d);
        if (auto it = t.find("Name"); it != t.end() && it->is_string()) table_.setName(it->get<std::string>());
        table_.beginLoad();
        loading_ = true;
    }

    size_t lookupField(const std::string& k) {
        // Writers keep column order, so the next column is nearly always the one.
        for (size_t n = 0; n < defs_.size(); ++n) {
            size_t i = (nextPos_ + n) % defs_.size();
            if (EqualsIgnoreCase(defs_[i].name, k)) {
                nextPos_ = i + 1;
                return i;
            }
        }
        fail("记录含有未知字段“" + k + "”");
    }

    void beginRow() {
        rowState_.clear();
        hasOrig_ = hasCur_ = false;
        target_ = nullptr;
    }

    void endRow() {
        RowState state = RowState::Unchanged;
        if (rowState_.empty() || rowState_ == "Unchanged") state = RowState::Unchanged;
        else if (rowState_ == "Inserted") state = RowState::Inserted;
        else if (rowState_ == "Modified") state = RowState::Modified;
        else if (rowState_ == "Deleted") state = RowState::Deleted;
        else fail("RowState“" + rowState_ + "”未知");
        switch (state) {
            case RowState::Unchanged:
                if (!hasOrig_ && !hasCur_) fail("记录缺少“Original”");
                table_.loadRow(std::move(hasOrig_ ? orig_ : cur_));
                break;
            case RowState::Inserted:
                if (!hasCur_) fail("新增记录缺少“Current”");
                table_.loadRow(std::move(cur_), RowState::Inserted);
                break;
            case RowState::Modified:
                if (!hasCur_ || !hasOrig_) fail("修改记录缺少“Original”或“Current”");
                table_.loadRow(std::move(cur_), RowState::Modified, std::make_unique<std::vector<Value>>(std::move(orig_)));
                break;
            case RowState::Deleted: {
                if (!hasOrig_) fail("删除记录缺少“Original”");
                auto o = std::make_unique<std::vector<Value>>(orig_);
                table_.loadRow(std::move(orig_), RowState::Deleted, std::move(o));
                break;
            }
        }
        orig_.clear();
        cur_.clear();
    }

    MemTable& table_;
    json root_;
    std::vector<json*> stack_;
    std::vector<std::string> path_{};
    std::string key_;
    bool loading_ = false;

    bool inRows_ = false;
    int rowLevel_ = 0;   // open containers inside RowList: 1 a row, 2 its Original or Current
    int skipDepth_ = 0;  // inside a member we ignore
    std::vector<FieldDef> defs_;
    size_t fieldIdx_ = 0, nextPos_ = 0;
    std::string rowState_;
    bool hasOrig_ = false, hasCur_ = false;
    std::vector<Value> orig_, cur_;
    std::vector<Value>* target_ = nullptr;
};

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
    StreamReader reader(table);
    try {
        if (!json::sax_parse(text.begin(), text.end(), &reader)) fail("不是有效的 JSON");
        reader.finish();
    } catch (const ReadError& e) {
        if (reader.loading()) table.abortLoad();
        else table.close();
        return Status::Error("数据集格式错误：" + e.msg);
    } catch (const std::exception& e) {
        if (reader.loading()) table.abortLoad();
        else table.close();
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
