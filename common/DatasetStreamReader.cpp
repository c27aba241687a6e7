// Reading the dataset stream: the rows go straight from the text into the
// table through the pull reader; no tree of the document is built and the
// text is never copied (a Base64 "datacontent" is decoded a block at a time as
// the reader needs it). Members the reader does not use are still read in
// full, so a stream broken anywhere is refused as a whole.
#include <cstring>

#include "common/DatasetStream.h"
#include "common/DatasetStreamValues.h"
#include "common/JsonBase64Source.h"
#include "common/JsonPull.h"
#include "common/TextForms.h"

namespace qv {

namespace {

using json::Kind;
using stream::Fail;
using stream::Shown;

// Column names are short: a plain loop beats a call to memcmp.
inline bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One method for each level of the text, all pulling from r_ in document order. A method looks at
// peek() before it opens an object or list, and a member it has no use for must be skipped, or the
// next call would not stand at the next name. Fail does not return, so a method that comes back
// has read its level completely.
class StreamReader {
public:
    StreamReader(json::Reader& r, MemTable& table) : r_(r), table_(table) {}
    bool loading() const { return loading_; }

    void read() {
        if (r_.peek() != Kind::Object) Fail("数据集不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "FDBS") {
                r_.skip(1);
                continue;
            }
            if (seen) Fail("数据集含有多个“FDBS”");
            seen = true;
            readFdbs();
        }
        if (!seen) Fail("数据集缺少“FDBS”");
        // finish comes before endLoad so that an error at the end of the text still finds loading_
        // set and the load is aborted. Reaching this line means readTable has run startTable, so
        // endLoad has its beginLoad.
        r_.finish();
        table_.endLoad();
        loading_ = false;
    }

private:
    void readFdbs() {
        if (r_.peek() != Kind::Object) Fail("FDBS不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "Manager") {
                r_.skip(2);
                continue;
            }
            if (seen) Fail("FDBS含有多个“Manager”");
            seen = true;
            readManager();
        }
        if (!seen) Fail("FDBS缺少“Manager”");
    }

    void readManager() {
        if (r_.peek() != Kind::Object) Fail("Manager不是对象");
        bool seen = false;
        std::string_view k;
        r_.beginObject();
        while (r_.nextMember(k)) {
            if (k != "TableList") {
                r_.skip(3);
                continue;
            }
            if (seen) Fail("Manager含有多个“TableList”");
            seen = true;
            if (r_.peek() != Kind::Array) Fail("TableList 为空");
            size_t n = 0;
            r_.beginArray();
            while (r_.nextElement()) {
                if (n++ == 0) readTable();  // only the first table is ours
                else r_.skip(4);
            }
            if (n == 0) Fail("TableList 为空");
        }
        if (!seen) Fail("Manager缺少“TableList”");
    }

    // Rows are loaded as they are met, so ColumnList must stand before RowList; a text with the
    // rows first is refused. startTable fixes columns and name, and from then on loading_ sends a
    // further ColumnList or Name to skip, while a second list of rows fails.
    void readTable() {
        if (r_.peek() != Kind::Object) Fail("TableList 的元素不是对象");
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
                if (loading_) Fail("表含有多个“RowList”");
                if (!haveColumns) Fail("表缺少“ColumnList”");
                startTable();
                readRows();
            } else {
                r_.skip(5);  // members after the rows, and a RowList that is not a list, are not ours
            }
        }
        if (!loading_) {
            // No RowList: a table with its columns and no rows.
            if (!haveColumns) Fail("表缺少“ColumnList”");
            startTable();
        }
    }

    void readColumns() {
        if (r_.peek() != Kind::Array) Fail("ColumnList 不是数组");
        defs_.clear();
        r_.beginArray();
        while (r_.nextElement()) {
            if (r_.peek() != Kind::Object) Fail("ColumnList 的元素不是对象");
            defs_.push_back(readColumn());
            const FieldDef& d = defs_.back();
            // Names that differ just in case are refused too, because lookupField ignores case and
            // could not tell ID from id.
            for (size_t i = 0; i + 1 < defs_.size(); ++i)
                if (EqualsIgnoreCase(defs_[i].name, d.name)) Fail("字段“" + Shown(d.name) + "”重复");
        }
    }

    // Members may come in any order, so the flags record what was met and the checks wait until
    // the object has ended; the name is checked first because the later messages quote it.
    FieldDef readColumn() {
        FieldDef d;
        bool haveName = false, nameOk = false, haveType = false, typeOk = false;
        std::string typeName;
        // Size, Precision and Scale count when they are integers; anything else there is ignored.
        auto readInt = [&](int& to, const char* what) {
            if (r_.peek() != Kind::Number) return r_.skip(6);
            const json::Number n = r_.readNumber();
            // A number read as Float leaves the field as it was, while an integer outside 32 bits,
            // such as 3000000000, fails instead of being cut. BigUnsigned is tested before n.i is
            // used.
            if (n.form == json::Number::Float) return;
            if (n.form == json::Number::BigUnsigned || n.i < INT32_MIN || n.i > INT32_MAX)
                Fail(std::string("字段定义的“") + what + "”超出范围");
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
        if (!haveName) Fail("字段定义缺少“Name”");
        if (!nameOk || d.name.empty()) Fail("字段名无效");
        const std::string who = "字段“" + Shown(d.name) + "”";
        if (!haveType) Fail(who + "缺少“DataType”");
        if (!typeOk) Fail(who + "的类型无效");
        auto ft = FieldTypeFromName(typeName);
        if (!ft) Fail(who + "的类型“" + Shown(typeName) + "”未知");
        d.type = *ft;
        return d;
    }

    void startTable() {
        table_.clearFields();
        // Columns are added in the order of defs_, and that order must hold: the values of a row
        // are placed by their index in defs_.
        for (auto& d : defs_) table_.addField(d);
        if (haveName_) table_.setName(name_);
        table_.beginLoad();
        // Set after beginLoad, so that a failure up to there leads to close and not to abortLoad.
        loading_ = true;
    }

    void readRows() {
        r_.beginArray();
        while (r_.nextElement()) {
            if (r_.peek() != Kind::Object) Fail("RowList 的元素不是对象");
            readRow();
        }
    }

    void readRow() {
        // state_, orig_ and cur_ are reused from row to row. Without this clear a row lacking
        // RowState would take the state of the row before.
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
        if (r_.peek() != Kind::Object) Fail(std::string("记录的“") + which + "”不是对象");
        // Sets every column to null first: the writer leaves nulls out, so a name that does not
        // appear must end as null and not keep the value of an earlier row.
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
                else stream::FromString(def, r_.readString(), out);
                return;
            case Kind::Number: stream::FromNumber(def, r_.readNumber(), out); return;
            case Kind::Boolean: {
                const bool b = r_.readBool();
                if (def.type != FieldType::Boolean) stream::BadType(def);
                out = b;
                return;
            }
            case Kind::Null:
                r_.readNull();
                out = Value{};
                return;
            default: stream::BadType(def);  // an object or a list
        }
    }

    size_t lookupField(std::string_view k, size_t& next) const {
        // Writers keep column order, so the next column is nearly always the one.
        const size_t n = defs_.size();
        // The search starts one past the last match and wraps round: with 4 columns and next at 2
        // it tries 2, 3, 0, 1. next may equal n after the last column, and one subtraction then
        // brings it to 0. Columns left out as null cost one more step each.
        for (size_t step = 0; step < n; ++step) {
            size_t i = next + step;
            if (i >= n) i -= n;
            if (sameText(defs_[i].name, k) || EqualsIgnoreCase(defs_[i].name, k)) {
                next = i + 1;
                return i;
            }
        }
        Fail("记录含有未知字段“" + Shown(k) + "”");
    }

    void endRow(bool hasOrig, bool hasCur) {
        RowState state = RowState::Unchanged;
        if (state_.empty() || state_ == "Unchanged") state = RowState::Unchanged;
        else if (state_ == "Inserted") state = RowState::Inserted;
        else if (state_ == "Modified") state = RowState::Modified;
        else if (state_ == "Deleted") state = RowState::Deleted;
        else Fail("RowState“" + Shown(state_) + "”未知");
        switch (state) {
            case RowState::Unchanged:
                // An unchanged row may bring its values under either name; when both are there
                // Original is taken and Current dropped.
                if (!hasOrig && !hasCur) Fail("记录缺少“Original”");
                table_.loadRow(std::move(hasOrig ? orig_ : cur_));
                break;
            case RowState::Inserted:
                if (!hasCur) Fail("新增记录缺少“Current”");
                table_.loadRow(std::move(cur_), RowState::Inserted);
                break;
            case RowState::Modified:
                if (!hasCur || !hasOrig) Fail("修改记录缺少“Original”或“Current”");
                table_.loadRow(std::move(cur_), RowState::Modified,
                               std::make_unique<std::vector<Value>>(std::move(orig_)));
                break;
            case RowState::Deleted: {
                if (!hasOrig) Fail("删除记录缺少“Original”");
                // A deleted row is loaded with the same values as its current and its original
                // ones, so the copy has to be made before orig_ is moved away.
                auto o = std::make_unique<std::vector<Value>>(orig_);
                table_.loadRow(std::move(orig_), RowState::Deleted, std::move(o));
                break;
            }
        }
        // A moved-from vector holds unspecified contents, and a vector the state did not use is
        // still full; both are emptied before the next row.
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

// Runs the reader and turns the exceptions caught below into a status, with separate messages for
// format, JSON and Base64 errors. Others derived from std::exception, such as bad_alloc, come out
// with their own what text.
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
            // reader is gone by the time the outer handlers run, so its loading state is saved
            // here and the exception passed on.
            loading = reader.loading();
            throw;
        }
    } catch (const stream::FormatError& e) {
        msg = "数据集格式错误：" + e.msg;
    } catch (const json::JsonSyntaxError& e) {
        msg = "数据集格式错误：不是有效的 JSON（位置 " + std::to_string(e.offset) + "）：" + e.what;
    } catch (const json::Base64Error&) {
        msg = "数据内容不是有效的 Base64 文本";
    } catch (const std::exception& e) {
        msg = std::string("数据集格式错误：") + e.what();
    }
    // Before beginLoad there is no load to abort, so the table is just closed.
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
    // The emptiness test comes first because an empty view may have a null pointer, which memchr
    // must not be given.
    const bool breaks = !base64.empty() && (std::memchr(base64.data(), '\n', base64.size()) ||
                                            std::memchr(base64.data(), '\r', base64.size()));
    if (breaks) {
        stripped.reserve(base64.size());
        for (char c : base64)
            if (c != '\r' && c != '\n') stripped.push_back(c);
        // From here the view points into stripped, which is declared outside the block so that it
        // lives until readFrom returns.
        base64 = stripped;
    }
    // Tested after the line breaks are gone: 76 characters, CR LF and 4 more are 82, no multiple
    // of 4, but 80 without the break. No reader runs on this path, so the table has to be closed
    // here.
    if (base64.size() % 4 != 0) {
        table.close();
        return Status::Error("数据内容不是有效的 Base64 文本");
    }
    if (base64.empty()) {
        table.close();
        return Status::Error("数据内容为空");
    }
    json::Base64Source src(base64);
    return readFrom(src, table);
}

}  // namespace qv
