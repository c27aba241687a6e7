// Reading the dataset stream: the rows go straight from the text into the
// table through the pull reader; no tree of the document is built and the
// text is never copied (a Base64 "datacontent" is decoded a block at a time as
// the reader needs it). Members the reader does not use are still read in
// full, so a stream broken anywhere is refused as a whole.
#include <cstring>

#include "Base64.h"
#include "DatasetStream.h"
#include "JsonPull.h"
#include "TextForms.h"

namespace qv {

namespace {

using json::Kind;

struct ReadError {
    std::string msg;
};
struct Base64Error {};

[[noreturn]] void fail(std::string msg) { throw ReadError{std::move(msg)}; }

// Input echoed in a message is cut short: a hostile stream could put megabytes there.
std::string shown(std::string_view s) {
    constexpr size_t kMax = 40;
    if (s.size() <= kMax) return std::string(s);
    size_t n = kMax;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // keep whole characters
    return std::string(s.substr(0, n)) + "…";
}

// ---------------------------------------------------------------- values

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
    if (s.size() >= 10 && s[4] == '-') return ParseDateTime(s);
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

void fromString(const FieldDef& def, std::string_view s, Value& out) {
    const FieldType t = def.type;
    if (IsTextType(t)) {
        out.emplace<std::string>(s);
        return;
    }
    if (IsFloatType(t)) {  // BCD values may travel as decimal text
        if (auto f = ParseFloat(s)) {
            out = *f;
            return;
        }
        badType(def);
    }
    if (IsDateType(t)) {
        auto d = parseCompactDate(s, t);
        if (!d) fail("字段“" + def.name + "”的日期“" + shown(s) + "”无效");
        out = t == FieldType::Date ? d->datePart() : *d;
        return;
    }
    if (t == FieldType::Blob) {
        auto bytes = Base64Decode(s);
        if (!bytes) fail("字段“" + def.name + "”的二进制内容无效");
        out.emplace<Blob>(Blob{std::move(*bytes)});
        return;
    }
    badType(def);
}

void fromNumber(const FieldDef& def, const json::Number& n, Value& out) {
    const FieldType t = def.type;
    if (IsIntegerType(t)) {
        if (n.form == json::Number::BigUnsigned) fail("字段“" + def.name + "”的整数超出范围");
        if (n.form != json::Number::Int) badType(def);
        const int64_t i = n.i;
        if ((t == FieldType::Int16 && (i < -32768 || i > 32767)) ||
            (t == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)))
            badType(def);
        out = i;
        return;
    }
    if (!IsFloatType(t)) badType(def);
    out = n.d;  // also a double written with all its digits, such as 9223372036854775808
}

// ---------------------------------------------------------------- structure

class StreamReader {
public:
    StreamReader(json::Reader& r, MemTable& table) : r_(r), table_(table) {}
    bool loading() const { return loading_; }

    void read() {
        if (r_.peek() != Kind::Object) fail("数据集不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "FDBS") {
                r_.skip(1);
                continue;
            }
            if (seen) fail("数据集含有多个“FDBS”");
            seen = true;
            readFdbs();
        }
        if (!seen) fail("数据集缺少“FDBS”");
        r_.finish();
        table_.endLoad();
        loading_ = false;
    }

private:
    void readFdbs() {
        if (r_.peek() != Kind::Object) fail("FDBS不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "Manager") {
                r_.skip(2);
                continue;
            }
            if (seen) fail("FDBS含有多个“Manager”");
            seen = true;
            readManager();
        }
        if (!seen) fail("FDBS缺少“Manager”");
    }

    void readManager() {
        if (r_.peek() != Kind::Object) fail("Manager不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "TableList") {
                r_.skip(3);
                continue;
            }
            if (seen) fail("Manager含有多个“TableList”");
            seen = true;
            if (r_.peek() != Kind::Array) fail("TableList 为空");
            size_t n = 0;
            r_.beginArray();
            while (r_.nextElement()) {
                if (n++ == 0) readTable();  // only the first table is ours
                else r_.skip(4);
            }
            if (n == 0) fail("TableList 为空");
        }
        if (!seen) fail("Manager缺少“TableList”");
    }

    void readTable() {
        if (r_.peek() != Kind::Object) fail("TableList 的元素不是对象");
        bool haveColumns = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k == "ColumnList" && !loading_) {
                readColumns();
                haveColumns = true;
            } else if (k == "Name" && !loading_ && r_.peek() == Kind::String) {
                r_.readString(name_);
                haveName_ = true;
            } else if (k == "RowList" && r_.peek() == Kind::Array) {
                if (loading_) fail("表含有多个“RowList”");
                if (!haveColumns) fail("表缺少“ColumnList”");
                startTable();
                readRows();
            } else {
                r_.skip(5);  // members after the rows, and a RowList that is not a list, are not ours
            }
        }
        if (!loading_) {
            // No RowList: a table with its columns and no rows.
            if (!haveColumns) fail("表缺少“ColumnList”");
            startTable();
        }
    }

    void readColumns() {
        if (r_.peek() != Kind::Array) fail("ColumnList 不是数组");
        defs_.clear();
        r_.beginArray();
        while (r_.nextElement()) {
            if (r_.peek() != Kind::Object) fail("ColumnList 的元素不是对象");
            defs_.push_back(readColumn());
            const FieldDef& d = defs_.back();
            for (size_t i = 0; i + 1 < defs_.size(); ++i)
                if (EqualsIgnoreCase(defs_[i].name, d.name)) fail("字段“" + shown(d.name) + "”重复");
        }
    }

    FieldDef readColumn() {
        FieldDef d;
        bool haveName = false, nameOk = false, haveType = false, typeOk = false;
        std::string typeName;
        // Size, Precision and Scale count when they are integers; anything else there is ignored.
        auto readInt = [&](int& to, const char* what) {
            if (r_.peek() != Kind::Number) return r_.skip(6);
            const json::Number n = r_.readNumber();
            if (n.form == json::Number::Float) return;
            if (n.form == json::Number::BigUnsigned || n.i < INT32_MIN || n.i > INT32_MAX)
                fail(std::string("字段定义的“") + what + "”超出范围");
            to = static_cast<int>(n.i);
        };
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k == "Name") {
                haveName = true;
                nameOk = r_.peek() == Kind::String;
                if (nameOk) r_.readString(d.name);
                else r_.skip(6);
            } else if (k == "DataType") {
                haveType = true;
                typeOk = r_.peek() == Kind::String;
                if (typeOk) r_.readString(typeName);
                else r_.skip(6);
            } else if (k == "Size") {
                readInt(d.size, "Size");
            } else if (k == "Precision") {
                readInt(d.precision, "Precision");
            } else if (k == "Scale") {
                readInt(d.scale, "Scale");
            } else if (k == "ReadOnly" && r_.peek() == Kind::Boolean) {
                d.readOnly = r_.readBool();
            } else {
                r_.skip(6);
            }
        }
        if (!haveName) fail("字段定义缺少“Name”");
        if (!nameOk || d.name.empty()) fail("字段名无效");
        const std::string who = "字段“" + shown(d.name) + "”";
        if (!haveType) fail(who + "缺少“DataType”");
        if (!typeOk) fail(who + "的类型无效");
        auto ft = FieldTypeFromName(typeName);
        if (!ft) fail(who + "的类型“" + shown(typeName) + "”未知");
        d.type = *ft;
        return d;
    }

    void startTable() {
        table_.clearFields();
        for (auto& d : defs_) table_.addField(d);
        if (haveName_) table_.setName(name_);
        table_.beginLoad();
        loading_ = true;
    }

    void readRows() {
        r_.beginArray();
        while (r_.nextElement()) {
            if (r_.peek() != Kind::Object) fail("RowList 的元素不是对象");
            readRow();
        }
    }

    void readRow() {
        state_.clear();
        bool hasOrig = false, hasCur = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k == "Original") {
                readValues(orig_, "Original");
                hasOrig = true;
            } else if (k == "Current") {
                readValues(cur_, "Current");
                hasCur = true;
            } else if (k == "RowState" && r_.peek() == Kind::String) {
                r_.readString(state_);
            } else {
                r_.skip(7);
            }
        }
        endRow(hasOrig, hasCur);
    }

    void readValues(std::vector<Value>& target, const char* which) {
        if (r_.peek() != Kind::Object) fail(std::string("记录的“") + which + "”不是对象");
        target.assign(defs_.size(), Value{});
        size_t next = 0;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            const size_t i = lookupField(k, next);  // before the value: the key lives in the reader's window
            readValue(defs_[i], target[i]);
        }
    }

    void readValue(const FieldDef& def, Value& out) {
        switch (r_.peek()) {
            case Kind::String:
                if (IsTextType(def.type)) r_.readString(out.emplace<std::string>());
                else fromString(def, r_.readString(), out);
                return;
            case Kind::Number: fromNumber(def, r_.readNumber(), out); return;
            case Kind::Boolean: {
                const bool b = r_.readBool();
                if (def.type != FieldType::Boolean) badType(def);
                out = b;
                return;
            }
            case Kind::Null:
                r_.readNull();
                out = Value{};
                return;
            default: badType(def);  // an object or a list
        }
    }

    size_t lookupField(std::string_view k, size_t& next) const {
        // Writers keep column order, so the next column is nearly always the one.
        const size_t n = defs_.size();
        for (size_t step = 0; step < n; ++step) {
            size_t i = next + step;
            if (i >= n) i -= n;
            if (EqualsIgnoreCase(defs_[i].name, k)) {
                next = i + 1;
                return i;
            }
        }
        fail("记录含有未知字段“" + shown(k) + "”");
    }

    void endRow(bool hasOrig, bool hasCur) {
        RowState state = RowState::Unchanged;
        if (state_.empty() || state_ == "Unchanged") state = RowState::Unchanged;
        else if (state_ == "Inserted") state = RowState::Inserted;
        else if (state_ == "Modified") state = RowState::Modified;
        else if (state_ == "Deleted") state = RowState::Deleted;
        else fail("RowState“" + shown(state_) + "”未知");
        switch (state) {
            case RowState::Unchanged:
                if (!hasOrig && !hasCur) fail("记录缺少“Original”");
                table_.loadRow(std::move(hasOrig ? orig_ : cur_));
                break;
            case RowState::Inserted:
                if (!hasCur) fail("新增记录缺少“Current”");
                table_.loadRow(std::move(cur_), RowState::Inserted);
                break;
            case RowState::Modified:
                if (!hasCur || !hasOrig) fail("修改记录缺少“Original”或“Current”");
                table_.loadRow(std::move(cur_), RowState::Modified, std::make_unique<std::vector<Value>>(std::move(orig_)));
                break;
            case RowState::Deleted: {
                if (!hasOrig) fail("删除记录缺少“Original”");
                auto o = std::make_unique<std::vector<Value>>(orig_);
                table_.loadRow(std::move(orig_), RowState::Deleted, std::move(o));
                break;
            }
        }
        orig_.clear();
        cur_.clear();
    }

    json::Reader& r_;
    MemTable& table_;
    bool loading_ = false;
    std::vector<FieldDef> defs_;
    std::string name_;
    bool haveName_ = false;
    std::string state_;
    std::vector<Value> orig_, cur_;
};

// The JSON text of a "datacontent", decoded a block at a time as the reader
// asks for it. A character cut by a block's end waits for the next block.
class Base64Source final : public json::Source {
public:
    explicit Base64Source(std::string_view text) : text_(text), buf_(kGroups * 3 + 4, '\0') {}

    bool next(const char*& begin, const char*& end) override {
        std::memmove(buf_.data(), buf_.data() + cut_, carry_);
        if (pos_ == text_.size()) {
            if (carry_) throw json::JsonSyntaxError{emitted_, "不是有效的 UTF-8 文本"};
            return false;
        }
        const size_t take = std::min(kGroups * 4, text_.size() - pos_);
        const auto n = Base64DecodeGroups(text_.substr(pos_, take), buf_.data() + carry_);
        // Padding is only allowed at the very end.
        if (!n || (pos_ + take < text_.size() && text_[pos_ + take - 1] == '=')) throw Base64Error{};
        pos_ += take;
        const size_t total = carry_ + *n;
        const size_t cut = pos_ == text_.size() ? total : wholeCharacters(total);
        if (!json::ValidUtf8(std::string_view(buf_.data(), cut)))
            throw json::JsonSyntaxError{emitted_, "不是有效的 UTF-8 文本"};
        begin = buf_.data();
        end = begin + cut;
        carry_ = total - cut;
        cut_ = cut;
        emitted_ += cut;
        return true;
    }

private:
    static constexpr size_t kGroups = 32 * 1024;  // 128 KB of Base64 at a time

    // The length of buf_[0, n) without a last character that the block's end cut.
    size_t wholeCharacters(size_t n) const {
        size_t i = n, back = 0;
        while (i > 0 && back < 4 && (static_cast<unsigned char>(buf_[i - 1]) & 0xC0) == 0x80) --i, ++back;
        if (i == 0 || back == 4) return n;  // not UTF-8 anyway: the check refuses it
        const auto lead = static_cast<unsigned char>(buf_[i - 1]);
        const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        return i - 1 + len > n ? i - 1 : n;
    }

    std::string_view text_;
    std::string buf_;
    size_t pos_ = 0, carry_ = 0, cut_ = 0, emitted_ = 0;
};

Status readFrom(json::Source& src, MemTable& table) {
    std::string msg;
    bool loading = false;
    try {
        json::Reader r(src);
        StreamReader reader(r, table);
        try {
            reader.read();
            return Status::Ok();
        } catch (...) {
            loading = reader.loading();
            throw;
        }
    } catch (const ReadError& e) {
        msg = "数据集格式错误：" + e.msg;
    } catch (const json::JsonSyntaxError& e) {
        msg = "数据集格式错误：不是有效的 JSON（位置 " + std::to_string(e.offset) + "）：" + e.what;
    } catch (const Base64Error&) {
        msg = "数据内容不是有效的 Base64 文本";
    } catch (const std::exception& e) {
        msg = std::string("数据集格式错误：") + e.what();
    }
    if (loading) table.abortLoad();
    else table.close();
    return Status::Error(msg);
}

}  // namespace

Status ReadDatasetJson(std::string_view text, MemTable& table) {
    json::StringSource src(text);
    return readFrom(src, table);
}

Status DecodeDatacontent(std::string_view base64, MemTable& table) {
    // Line breaks may come in the text; the rare text that has them is read without them.
    std::string stripped;
    if (!base64.empty() && (std::memchr(base64.data(), '\n', base64.size()) || std::memchr(base64.data(), '\r', base64.size()))) {
        stripped.reserve(base64.size());
        for (char c : base64)
            if (c != '\r' && c != '\n') stripped.push_back(c);
        base64 = stripped;
    }
    if (base64.size() % 4 != 0) {
        table.close();
        return Status::Error("数据内容不是有效的 Base64 文本");
    }
    if (base64.empty()) {
        table.close();
        return Status::Error("数据内容为空");
    }
    Base64Source src(base64);
    return readFrom(src, table);
}

}  // namespace qv
