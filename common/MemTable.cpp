/*
 * Holds typed rows in memory behind a cursor, with editing, a change log, sorting, filtering and
 * notices to listeners. rows_ owns the records in storage order, logged deletions included, while
 * view_ holds raw pointers to the rows on show and cur_ is an index into view_, not rows_. A write
 * goes through Field, which converts the value to the field's type, and then into the row itself;
 * editBackup_ keeps the old values until post logs the change or cancel puts them back. Fields are
 * added while the table is closed; open, or beginLoad, loadRow and endLoad in that order, then
 * brings it to Browse. While updateDepth_ is above zero, listeners hear nothing.
 */
#include "common/MemTable.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "common/TextForms.h"

namespace qv {

// ---------------------------------------------------------------- types

bool IsTextType(FieldType t) {
    return t == FieldType::WideString || t == FieldType::AnsiString || t == FieldType::Memo ||
           t == FieldType::WideMemo;
}
bool IsIntegerType(FieldType t) {
    return t == FieldType::Int16 || t == FieldType::Int32 || t == FieldType::Int64;
}
// Currency and BCD count as floats because Convert stores all three as a double; Currency is also
// rounded there.
bool IsFloatType(FieldType t) {
    return t == FieldType::Float || t == FieldType::Currency || t == FieldType::BCD;
}
// These four share one stored form, a DateTime; Convert strips the part that a Date or a Time does
// not carry.
bool IsDateType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime || t == FieldType::TimeStamp;
}

namespace {
struct TypeName {
    FieldType type;
    const char* name;
};
// Used in both directions, so a type written by FieldTypeName reads back as the same type. The
// alias table below is for reading only: "SByte" becomes Int16 and is written again as "Int16".
constexpr TypeName kTypeNames[] = {
    {FieldType::Int16, "Int16"},         {FieldType::Int32, "Int32"},
    {FieldType::Int64, "Int64"},         {FieldType::Float, "Double"},
    {FieldType::Currency, "Currency"},   {FieldType::BCD, "FmtBCD"},
    {FieldType::WideString, "WideString"}, {FieldType::AnsiString, "AnsiString"},
    {FieldType::Memo, "Memo"},           {FieldType::WideMemo, "WideMemo"},
    {FieldType::Date, "Date"},           {FieldType::Time, "Time"},
    {FieldType::DateTime, "DateTime"},   {FieldType::TimeStamp, "DateTimeStamp"},
    {FieldType::Boolean, "Boolean"},     {FieldType::Blob, "Blob"},
};
// Names other writers use for types we hold in a wider form.
constexpr TypeName kTypeAliases[] = {
    {FieldType::Int16, "SByte"},   {FieldType::Int16, "Byte"},    {FieldType::Int32, "UInt16"},
    {FieldType::Int64, "UInt32"},  {FieldType::Int64, "UInt64"},  {FieldType::Float, "Single"},
    {FieldType::Float, "Extended"}, {FieldType::BCD, "BCD"},      {FieldType::Blob, "ByteString"},
    {FieldType::Blob, "HBlob"},    {FieldType::WideMemo, "XML"},  {FieldType::WideMemo, "HMemo"},
    {FieldType::WideMemo, "WideHMemo"},
};
}  // namespace

const char* FieldTypeName(FieldType t) {
    for (const auto& tn : kTypeNames)
        if (tn.type == t) return tn.name;
    // A type with no entry in the table is written as wide text.
    return "WideString";
}

// The match is exact, case included, unlike field names. The main names are tried first, then the
// aliases; nullopt leaves the unknown name to the caller.
std::optional<FieldType> FieldTypeFromName(std::string_view name) {
    for (const auto& tn : kTypeNames)
        if (name == tn.name) return tn.type;
    for (const auto& tn : kTypeAliases)
        if (name == tn.name) return tn.type;
    return std::nullopt;
}

// ---------------------------------------------------------------- value conversion

namespace {
// Marked noreturn so that the branches of Convert which end here need no return value of their
// own.
[[noreturn]] void convError(const FieldDef& def, const std::string& what) {
    throw MemTableError("字段“" + def.name + "”的值无效：" + what);
}

std::string valueAsDebugText(const Value& v) {
    // The cases follow the order of alternatives in Value: 0 null, 1 integer, 2 double, 3 bool, 4
    // text, 5 DateTime, 6 blob. ValueText, CompareValues and NumericValue use the same numbers, so
    // a reordered variant means changing all of them.
    switch (v.index()) {
        case 0: return "";
        case 1: return FormatInt(std::get<int64_t>(v));
        case 2: return FormatGeneral(std::get<double>(v));
        case 3: return FormatBool(std::get<bool>(v));
        case 4: return std::get<std::string>(v);
        case 5: return FormatDateTime(std::get<DateTime>(v));
        case 6: return "(blob)";
    }
    return "";
}

// Despite the name nothing is clamped: a value outside the type's range throws. For Int16, 32767
// passes and 32768 is an error. Int64 needs no test, since the argument already has that width.
int64_t clampIntForType(const FieldDef& def, int64_t i) {
    if (def.type == FieldType::Int16 && (i < -32768 || i > 32767)) convError(def, FormatInt(i));
    if (def.type == FieldType::Int32 && (i < INT32_MIN || i > INT32_MAX)) convError(def, FormatInt(i));
    return i;
}
}  // namespace

// Brings a value to the one stored form of its field's type, or throws MemTableError naming the
// field. Null stays null for every type. Blank text becomes null for number, date and boolean
// fields, but stays as it is in text and blob fields, where an empty string is a value.
Value MemTable::Convert(const FieldDef& def, const Value& v) {
    if (IsNull(v)) return Value{};
    const FieldType t = def.type;
    if (IsIntegerType(t)) {
        if (auto p = std::get_if<int64_t>(&v)) return clampIntForType(def, *p);
        if (auto p = std::get_if<double>(&v)) {
            // Only whole numbers are taken: 3.0 becomes 3 and 3.5 throws. The 9.2e18 bound lies
            // just under the int64_t limit of about 9.223e18, so the cast below cannot overflow;
            // the finite test comes first to refuse NaN and infinities.
            if (!std::isfinite(*p) || *p != std::trunc(*p) || std::fabs(*p) > 9.2e18)
                convError(def, FormatGeneral(*p));
            return clampIntForType(def, static_cast<int64_t>(*p));
        }
        if (auto p = std::get_if<bool>(&v)) return int64_t(*p ? 1 : 0);
        if (auto p = std::get_if<std::string>(&v)) {
            if (Trim(*p).empty()) return Value{};
            auto i = ParseInt(*p);
            if (!i) convError(def, *p);
            return clampIntForType(def, *i);
        }
        convError(def, valueAsDebugText(v));
    }
    if (IsFloatType(t)) {
        double d;
        if (auto p = std::get_if<double>(&v)) d = *p;
        else if (auto p = std::get_if<int64_t>(&v)) d = static_cast<double>(*p);
        else if (auto p = std::get_if<bool>(&v)) d = *p ? 1 : 0;
        else if (auto p = std::get_if<std::string>(&v)) {
            if (Trim(*p).empty()) return Value{};
            auto f = ParseFloat(*p);
            if (!f) convError(def, *p);
            d = *f;
        } else convError(def, valueAsDebugText(v));
        // Applies to every source, parsed text included, so no NaN or infinity is stored and
        // comparisons between stored numbers stay well ordered.
        if (!std::isfinite(d)) convError(def, "非有限数");
        // For example 1.23456 is scaled to 12345.6, rounded to 12346 and stored as 1.2346.
        if (t == FieldType::Currency) d = std::round(d * 10000.0) / 10000.0;  // four fixed decimals
        return d;
    }
    if (IsTextType(t)) {
        if (auto p = std::get_if<std::string>(&v)) return *p;
        if (auto p = std::get_if<Blob>(&v)) return p->bytes;
        // Numbers, flags and dates are accepted in a text field and stored as their formatted
        // text.
        return valueAsDebugText(v);
    }
    if (IsDateType(t)) {
        DateTime dt;
        if (auto p = std::get_if<DateTime>(&v)) dt = *p;
        else if (auto p = std::get_if<std::string>(&v)) {
            if (Trim(*p).empty()) return Value{};
            // A Time field first tries the text as a time alone. If that fails it is read as a
            // full date-time and only the time of day is kept, so "08:30:00" and "2021-06-01
            // 08:30:00" can both give 30600000 milliseconds.
            std::optional<DateTime> parsed = t == FieldType::Time ? ParseTime(*p) : ParseDateTime(*p);
            if (!parsed && t == FieldType::Time) {
                if (auto full = ParseDateTime(*p)) parsed = DateTime{full->timeOfDayMsecs()};
            }
            if (!parsed) convError(def, *p);
            dt = *parsed;
        } else convError(def, valueAsDebugText(v));
        // Done for every source, so a DateTime passed in directly is trimmed as well. Two values
        // of the same day in a Date field therefore compare equal, whatever time they came with.
        if (t == FieldType::Date) dt = dt.datePart();
        if (t == FieldType::Time) dt = DateTime{dt.timeOfDayMsecs()};
        return dt;
    }
    if (t == FieldType::Boolean) {
        if (auto p = std::get_if<bool>(&v)) return *p;
        if (auto p = std::get_if<int64_t>(&v)) return *p != 0;
        if (auto p = std::get_if<double>(&v)) return *p != 0;
        if (auto p = std::get_if<std::string>(&v)) {
            if (Trim(*p).empty()) return Value{};
            auto b = ParseBool(*p);
            if (!b) convError(def, *p);
            return *b;
        }
        convError(def, valueAsDebugText(v));
    }
    // Blob
    if (auto p = std::get_if<Blob>(&v)) return *p;
    if (auto p = std::get_if<std::string>(&v)) return Blob{*p};
    convError(def, valueAsDebugText(v));
}

// The text shown for a value. The kind of the value picks the format; the field's type matters
// only for a DateTime, to choose between date, time and both. Null gives an empty string.
std::string MemTable::ValueText(const FieldDef& def, const Value& v) {
    switch (v.index()) {
        case 0: return "";
        case 1: return FormatInt(std::get<int64_t>(v));
        case 2: return FormatGeneral(std::get<double>(v));
        case 3: return FormatBool(std::get<bool>(v));
        case 4: return std::get<std::string>(v);
        case 5: {
            const DateTime& dt = std::get<DateTime>(v);
            if (def.type == FieldType::Date) return FormatDate(dt);
            if (def.type == FieldType::Time) return FormatTime(dt);
            // A date-time at midnight shows as its date: the receipt dates users type carry
            // no time, and "2021-06-01 00:00:00" in a grid reads as noise.
            if (dt.timeOfDayMsecs() == 0) return FormatDate(dt);
            return FormatDateTime(dt);
        }
        case 6: return std::get<Blob>(v).bytes;
    }
    return "";
}

// A total order for sorting and matching: -1, 0 or 1. Nulls are equal to each other and come
// before all else, numbers and flags compare by amount, and values of the same other kind compare
// directly.
int MemTable::CompareValues(const Value& a, const Value& b) {
    const bool an = IsNull(a), bn = IsNull(b);
    if (an || bn) return an == bn ? 0 : (an ? -1 : 1);  // nulls first
    auto num = [](const Value& v, double& out) {
        if (auto p = std::get_if<int64_t>(&v)) { out = static_cast<double>(*p); return true; }
        if (auto p = std::get_if<double>(&v)) { out = *p; return true; }
        if (auto p = std::get_if<bool>(&v)) { out = *p ? 1 : 0; return true; }
        return false;
    };
    // Two integers are compared as integers because a double holds whole numbers exactly only up
    // to 2^53: 9007199254740993 and 9007199254740992 would come out equal through the numeric path
    // below.
    if (a.index() == 1 && b.index() == 1) {
        auto x = std::get<int64_t>(a), y = std::get<int64_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    double x, y;
    // Reached by mixed numeric kinds, so integer 1, double 1.0 and true are all equal.
    if (num(a, x) && num(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
    if (a.index() == 5 && b.index() == 5) {
        auto x2 = std::get<DateTime>(a).msecs, y2 = std::get<DateTime>(b).msecs;
        return x2 < y2 ? -1 : (x2 > y2 ? 1 : 0);
    }
    if (a.index() == 4 && b.index() == 4) {
        // Byte order of the stored text, with case significant and no locale rules; "B" sorts
        // before "a".
        int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.index() == 6 && b.index() == 6) {
        int c = std::get<Blob>(a).bytes.compare(std::get<Blob>(b).bytes);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Kinds that cannot be compared by content fall back to their place in the variant, so text
    // sorts before a DateTime. This keeps the answer consistent in both directions, which the sort
    // needs.
    return a.index() < b.index() ? -1 : (a.index() > b.index() ? 1 : 0);
}

// ---------------------------------------------------------------- Field

const FieldDef& Field::def() const { return t_->fields_.at(static_cast<size_t>(i_)); }
// A Field holds only the table and a field index and looks up the current row at each call, so it
// follows the cursor: after next() the same Field reads the next row.
const Value& Field::value() const { return t_->currentValue(i_); }

std::string Field::asString() const { return MemTable::ValueText(def(), value()); }

namespace {

// A number or flag value as T: a double rounds to a whole number, any
// number other than 0 is true.
template <class T, class N>
T FromNumber(N n) {
    // The flag test comes first so that 0.5 counts as true instead of being rounded. For integers
    // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if constexpr (std::is_same_v<T, bool>)
        return n != 0;
    else if constexpr (std::is_same_v<T, int64_t> && std::is_floating_point_v<N>)
        return static_cast<int64_t>(std::llround(n));
    else
        return static_cast<T>(n);
}

// A field's value as a number or flag: null as 0, the numeric kinds converted,
// a text parsed; a text that does not parse and any other kind are errors that
// name `kind`.
template <class T, class Parse>
T NumericValue(const Field& f, const char* kind, Parse parse) {
    // A DateTime or a blob reaches the default case and throws. Null gives zero or false, so
    // callers who must tell null from 0 have to look at value() itself.
    const Value& v = f.value();
    switch (v.index()) {
        case 0: return T{};
        case 1: return FromNumber<T>(std::get<int64_t>(v));
        case 2: return FromNumber<T>(std::get<double>(v));
        case 3: return FromNumber<T>(std::get<bool>(v));
        case 4: {
            const std::string& text = std::get<std::string>(v);
            if (auto parsed = parse(text)) return *parsed;
            throw MemTableError("“" + text + "”不是有效的" + kind);
        }
        default: throw MemTableError("字段“" + f.def().name + "”不能转换为" + kind);
    }
}

}  // namespace

int64_t Field::asInteger() const { return NumericValue<int64_t>(*this, "整数", ParseInt); }

double Field::asFloat() const { return NumericValue<double>(*this, "数值", ParseFloat); }

bool Field::asBoolean() const { return NumericValue<bool>(*this, "布尔值", ParseBool); }

// Null gives a default DateTime and text is parsed. Numbers and flags are not read as dates; they
// end in the throw together with text that does not parse.
DateTime Field::asDateTime() const {
    const Value& v = value();
    if (auto p = std::get_if<DateTime>(&v)) return *p;
    if (IsNull(v)) return DateTime{};
    if (auto p = std::get_if<std::string>(&v)) {
        if (auto d = ParseDateTime(*p)) return *d;
    }
    throw MemTableError("字段“" + def().name + "”不是有效的日期");
}

// Blobs and text come back byte for byte; other kinds as their display text.
std::string Field::asBytes() const {
    const Value& v = value();
    if (auto p = std::get_if<Blob>(&v)) return p->bytes;
    if (auto p = std::get_if<std::string>(&v)) return *p;
    return asString();
}

// The conversion runs before setCurrentValue is entered. A value that does not fit therefore
// throws without opening an edit or touching the row.
void Field::setValue(Value v) { t_->setCurrentValue(i_, MemTable::Convert(def(), v)); }

void Field::setString(std::string_view s) { setValue(Value{std::string(s)}); }

// ---------------------------------------------------------------- MemTable: structure

MemTable::MemTable() = default;
MemTable::MemTable(std::string name) : name_(std::move(name)) {}
MemTable::~MemTable() = default;

// Rows go first, because each row's values are laid out by field index and mean nothing without
// the definitions.
void MemTable::clearFields() {
    close();
    fields_.clear();
    notifyReset();
}

// Returns the new field's index. The table must be closed, since existing rows have one slot per
// field and would be a slot short. Names are unique without regard to case, because fieldIndex
// compares them that way.
int MemTable::addField(FieldDef def) {
    if (isOpen()) throw MemTableError("表已打开，不能再增加字段");
    if (def.name.empty()) throw MemTableError("字段名不能为空");
    if (fieldIndex(def.name) >= 0) throw MemTableError("字段“" + def.name + "”重复");
    fields_.push_back(std::move(def));
    return static_cast<int>(fields_.size()) - 1;
}

int MemTable::addField(std::string name, FieldType type, int size) {
    FieldDef d;
    d.name = std::move(name);
    d.type = type;
    d.size = size;
    return addField(std::move(d));
}

// A linear search ignoring case; -1 when there is no such field.
int MemTable::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (EqualsIgnoreCase(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

// An unknown field name is ignored without an error.
void MemTable::setReadOnly(std::string_view field, bool ro) {
    int i = fieldIndex(field);
    if (i >= 0) fields_[static_cast<size_t>(i)].readOnly = ro;
}

// ---------------------------------------------------------------- state

void MemTable::open() {
    // Opening an open table keeps its rows, its cursor and any edit in progress.
    if (isOpen()) return;
    rows_.clear();
    view_.clear();
    editRow_ = nullptr;
    state_ = TableState::Browse;
    setCurrent(-1);
    notifyReset();
}

void MemTable::close() {
    // The fields, sort keys and filter survive; rows and the change log stored in them do not. An
    // unfinished edit is dropped, not posted.
    rows_.clear();
    view_.clear();
    editRow_ = nullptr;
    state_ = TableState::Inactive;
    cur_ = -1;
    bof_ = eof_ = true;
    notifyReset();
}

// Like close, but leaves the table in Browse, ready for new rows. The rows are dropped without
// being logged as deletions.
void MemTable::emptyTable() {
    rows_.clear();
    view_.clear();
    editRow_ = nullptr;
    state_ = TableState::Browse;
    cur_ = -1;
    bof_ = eof_ = true;
    notifyReset();
}

void MemTable::requireOpen() const {
    if (!isOpen()) throw MemTableError("表“" + name_ + "”未打开");
}

void MemTable::requireBrowse() const {
    requireOpen();
    if (state_ != TableState::Browse) throw MemTableError("表“" + name_ + "”正在编辑");
}

// ---------------------------------------------------------------- navigation

void MemTable::setCurrent(int row) {
    if (view_.empty()) {
        cur_ = -1;
        bof_ = eof_ = true;
    } else {
        cur_ = std::clamp(row, 0, static_cast<int>(view_.size()) - 1);
    }
    for (auto* l : listeners_)
        if (updateDepth_ == 0) l->currentChanged(cur_);
}

void MemTable::first() {
    // Moving off a row posts its edit, here and in the other moves. If post throws, the cursor has
    // not moved and the edit stays open.
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
    setCurrent(0);
    bof_ = true;
    eof_ = view_.empty();
}

void MemTable::last() {
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
    setCurrent(static_cast<int>(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void MemTable::next() {
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
    // On the last row the cursor stays and only eof_ is set. With 3 rows, next() at index 2 leaves
    // cur_ at 2 and raises eof_, so a loop that runs until eof_ handles the last row before it
    // stops.
    if (view_.empty() || cur_ >= static_cast<int>(view_.size()) - 1) {
        eof_ = true;
        return;
    }
    setCurrent(cur_ + 1);
    bof_ = false;
    eof_ = false;
}

void MemTable::prior() {
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
    // The mirror of next(): on the first row only bof_ is raised. The test is made after post,
    // which may have rebuilt the view and changed cur_.
    if (view_.empty() || cur_ <= 0) {
        bof_ = true;
        return;
    }
    setCurrent(cur_ - 1);
    bof_ = false;
    eof_ = false;
}

// A row outside the view returns false before anything is posted, so a failed move leaves an open
// edit alone. Both end flags are cleared even when the target is the first or last row.
bool MemTable::moveTo(int row) {
    if (row < 0 || row >= static_cast<int>(view_.size())) return false;
    if (state_ == TableState::Edit || state_ == TableState::Insert) post();
    setCurrent(row);
    bof_ = eof_ = false;
    return true;
}

// Searches the rows on show, not filtered or deleted ones, and returns a view index or -1. An
// unknown field, lists of different length, or a value that does not convert all count as not
// found. With empty lists the first row matches.
int MemTable::findRow(const std::vector<std::string>& fields, const std::vector<Value>& values) const {
    if (fields.size() != values.size()) return -1;
    std::vector<int> idx;
    std::vector<Value> conv;
    for (size_t i = 0; i < fields.size(); ++i) {
        int fi = fieldIndex(fields[i]);
        if (fi < 0) return -1;
        idx.push_back(fi);
        try {
            // Converting once to the field's type lets "12" find integer 12, and keeps that work
            // out of the row loop.
            conv.push_back(Convert(fields_[static_cast<size_t>(fi)], values[i]));
        } catch (const MemTableError&) {
            return -1;
        }
    }
    for (size_t r = 0; r < view_.size(); ++r) {
        bool match = true;
        for (size_t i = 0; i < idx.size() && match; ++i)
            match = CompareValues(view_[r]->cur[static_cast<size_t>(idx[i])], conv[i]) == 0 &&
                    IsNull(view_[r]->cur[static_cast<size_t>(idx[i])]) == IsNull(conv[i]);
        if (match) return static_cast<int>(r);
    }
    return -1;
}

// Moves only on a match, so a failed search changes neither the cursor nor an open edit.
bool MemTable::locate(const std::vector<std::string>& fields, const std::vector<Value>& values) {
    int r = findRow(fields, values);
    if (r < 0) return false;
    return moveTo(r);
}

// ---------------------------------------------------------------- field access

Field MemTable::field(std::string_view name) {
    int i = fieldIndex(name);
    if (i < 0) throw MemTableError("字段“" + std::string(name) + "”不存在");
    return Field(this, i);
}

Field MemTable::field(int index) {
    if (index < 0 || index >= fieldCount()) throw MemTableError("字段序号越界");
    return Field(this, index);
}

// The variant for optional fields: a missing name gives nullopt where field() throws.
std::optional<Field> MemTable::findField(std::string_view name) {
    int i = fieldIndex(name);
    if (i < 0) return std::nullopt;
    return Field(this, i);
}

const Value& MemTable::currentValue(int field) const {
    // Static because a reference is returned. With no current row every field reads as null, so
    // asInteger() gives 0 and asString() an empty string.
    static const Value kNull;
    if (cur_ < 0 || cur_ >= static_cast<int>(view_.size())) return kNull;
    return view_[static_cast<size_t>(cur_)]->cur[static_cast<size_t>(field)];
}

void MemTable::setCurrentValue(int field, Value v) {
    requireOpen();
    // Writing in Browse starts an edit by itself, which throws when there is no current row. In
    // Edit or Insert the write joins the one already open.
    if (state_ == TableState::Browse) edit();
    if (!editRow_) throw MemTableError("没有当前记录");
    editRow_->cur[static_cast<size_t>(field)] = std::move(v);
    if (updateDepth_ == 0) notifyChanged(cur_);
}

// Indexes are checked by at(), so a wrong row or field throws std::out_of_range, not
// MemTableError.
const Value& MemTable::valueAt(int row, int field) const {
    return view_.at(static_cast<size_t>(row))->cur.at(static_cast<size_t>(field));
}

std::string MemTable::textAt(int row, int field) const {
    return ValueText(fields_.at(static_cast<size_t>(field)), valueAt(row, field));
}

RowState MemTable::rowStateAt(int row) const { return view_.at(static_cast<size_t>(row))->state; }

// ---------------------------------------------------------------- editing

MemTable::Row& MemTable::newRow() {
    auto r = std::make_unique<Row>();
    r->cur.resize(fields_.size());
    r->id = nextId_++;
    r->state = RowState::Inserted;
    rows_.push_back(std::move(r));
    return *rows_.back();
}

void MemTable::append() {
    requireOpen();
    if (state_ != TableState::Browse) post();
    Row& r = newRow();
    view_.push_back(&r);
    editRow_ = &r;
    editBackup_.clear();
    state_ = TableState::Insert;
    const int pos = static_cast<int>(view_.size()) - 1;
    // Listeners learn of the new row before the cursor moves to it; the other way round they would
    // be told of an index they do not know yet.
    notifyInserted(pos);
    setCurrent(pos);
    bof_ = eof_ = false;
}

void MemTable::insert() {
    requireOpen();
    if (state_ != TableState::Browse) post();
    Row& r = newRow();
    const int pos = cur_ < 0 ? 0 : cur_;
    // Only the view gets the row before the current one; in rows_ it sits at the end. A view
    // rebuilt without sort keys follows rows_, so the row then appears last among those shown.
    view_.insert(view_.begin() + pos, &r);
    editRow_ = &r;
    editBackup_.clear();
    state_ = TableState::Insert;
    notifyInserted(pos);
    setCurrent(pos);
    bof_ = eof_ = false;
}

// Calling it during an edit or insert does nothing, so the first backup is kept.
void MemTable::edit() {
    requireOpen();
    if (state_ == TableState::Edit || state_ == TableState::Insert) return;
    if (cur_ < 0) throw MemTableError("没有当前记录");
    editRow_ = view_[static_cast<size_t>(cur_)];
    // A full copy, since writes go straight into the row. cancel restores from it, and post
    // compares against it to see whether anything changed.
    editBackup_ = editRow_->cur;
    editBackupState_ = editRow_->state;
    editBackupHadOrig_ = editRow_->orig != nullptr;
    state_ = TableState::Edit;
}

// Ends an edit or insert and logs it. All checks come before the first state change, so a throw
// from beforePost or a missing required value leaves the edit open for correction. In Browse or on
// a closed table it does nothing.
void MemTable::post() {
    if (state_ != TableState::Edit && state_ != TableState::Insert) return;
    if (beforePost) beforePost(*this);  // may throw to refuse the post; the edit stays open
    // Required fields and text sizes are checked here, at post, so a window learns
    // of a bad value before any request leaves.
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].required && IsNull(editRow_->cur[i]))
            throw MemTableError("字段“" + fields_[i].name + "”必须有值");
    }
    Row* r = editRow_;
    if (state_ == TableState::Insert) {
        r->state = logChanges_ ? RowState::Inserted : RowState::Unchanged;
        r->seq = nextSeq_++;
    } else if (r->cur != editBackup_) {
        // Only the first change of an unchanged row is logged with its old values. A price edited
        // from 10 to 12 and then to 15 keeps 10 in orig, and an inserted row edited later stays a
        // plain insert. An edit that changed no value logs nothing.
        if (logChanges_ && r->state == RowState::Unchanged) {
            r->orig = std::make_unique<std::vector<Value>>(editBackup_);
            r->state = RowState::Modified;
            r->seq = nextSeq_++;
        }
    }
    // Cleared before the view is rebuilt, because rebuildView keeps editRow_ on show whatever the
    // filter says; the posted row must now pass the filter like the rest.
    state_ = TableState::Browse;
    editRow_ = nullptr;
    editBackup_.clear();
    // A sorted or filtered view places the posted row where it belongs.
    if (!sort_.empty() || filter_) resetAfterViewChange(r->id);
    else if (updateDepth_ == 0) notifyChanged(cur_);
    if (afterPost) afterPost(*this);
}

// Undoes the open insert or edit; in any other state it does nothing.
void MemTable::cancel() {
    if (state_ == TableState::Insert) {
        Row* r = editRow_;
        auto it = std::find(view_.begin(), view_.end(), r);
        int pos = it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
        // The pointer leaves the view before the row is freed on the next line, otherwise view_
        // would hold a dangling pointer.
        if (pos >= 0) view_.erase(it);
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [r](const auto& p) { return p.get() == r; }));
        editRow_ = nullptr;
        state_ = TableState::Browse;
        if (pos >= 0) notifyRemoved(pos);
        // The cursor goes to the row above: cancelling an append at index 5 lands on 4, and at
        // index 0 it stays there, or becomes -1 if the view is now empty.
        setCurrent(pos > 0 ? pos - 1 : 0);
        return;
    }
    if (state_ == TableState::Edit) {
        editRow_->cur = editBackup_;
        editRow_ = nullptr;
        editBackup_.clear();
        state_ = TableState::Browse;
        notifyChanged(cur_);
    }
}

// Deletes the current row. An unfinished insert is simply cancelled, and an unfinished edit is
// undone first so that the log records stored values, not half-typed ones.
void MemTable::remove() {
    requireOpen();
    if (state_ == TableState::Insert) {
        cancel();
        return;
    }
    if (state_ == TableState::Edit) cancel();
    if (cur_ < 0) throw MemTableError("没有当前记录");
    Row* r = view_[static_cast<size_t>(cur_)];
    const int pos = cur_;
    view_.erase(view_.begin() + pos);
    // With logging off, or for a row that was itself only a logged insert, nothing needs to be
    // remembered and the row is freed.
    if (!logChanges_ || r->state == RowState::Inserted) {
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [r](const auto& p) { return p.get() == r; }));
    } else {
        // A Modified row already has its oldest values in orig and keeps them. The row stays in
        // rows_, marked Deleted, until the log is merged or undone.
        if (r->state == RowState::Unchanged) r->orig = std::make_unique<std::vector<Value>>(r->cur);
        r->state = RowState::Deleted;
        r->seq = nextSeq_++;
    }
    notifyRemoved(pos);
    // The following row moves up into the gap. With 3 rows, removing index 1 leaves the cursor at
    // 1; removing index 2 puts it at 1, the new last row.
    setCurrent(pos >= static_cast<int>(view_.size()) ? pos - 1 : pos);
}

// Changes one cell as a complete edit: move, edit, set and post. An edit already open elsewhere is
// posted by the move.
void MemTable::setValueAt(int row, int fieldIdx, Value v) {
    if (!moveTo(row)) throw MemTableError("记录序号越界");
    edit();
    // If the value does not convert or post refuses it, the edit is undone before the error goes
    // on, so the table is not left in Edit.
    try {
        field(fieldIdx).setValue(std::move(v));
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

// ---------------------------------------------------------------- change log

bool MemTable::hasChanges() const {
    for (const auto& r : rows_)
        if (r->state != RowState::Unchanged && r.get() != (state_ == TableState::Insert ? editRow_ : nullptr))
            return true;
    return false;
}

int MemTable::changeCount() const {
    int n = 0;
    for (const auto& r : rows_)
        if (r->state != RowState::Unchanged && !(state_ == TableState::Insert && r.get() == editRow_)) ++n;
    return n;
}

// Accepts all changes as the new baseline, posting an open edit first. view_ needs no rebuild: the
// rows freed here are Deleted ones, which are no longer in it.
void MemTable::mergeChangeLog() {
    if (state_ != TableState::Browse) post();
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [](const auto& r) { return r->state == RowState::Deleted; }),
                rows_.end());
    for (auto& r : rows_) {
        r->state = RowState::Unchanged;
        r->orig.reset();
        r->seq = 0;
    }
}

// Returns to the last baseline: inserts are dropped, while modified and deleted rows get their
// orig values back and are shown again.
void MemTable::cancelUpdates() {
    if (state_ != TableState::Browse) cancel();
    // The id is read before the erase, because the current row may be one of the inserts about to
    // be freed. In that case no row matches it later and the cursor goes to the first one.
    const uint64_t keep = cur_ >= 0 ? view_[static_cast<size_t>(cur_)]->id : 0;
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [](const auto& r) { return r->state == RowState::Inserted; }),
                rows_.end());
    for (auto& r : rows_) {
        if (r->orig) r->cur = *r->orig;
        r->orig.reset();
        r->state = RowState::Unchanged;
        r->seq = 0;
    }
    resetAfterViewChange(keep);
}

// Fills dest with just the changed rows, replacing its fields and rows. Deleted rows are copied
// too, though dest's view does not show them. A row still being inserted is left out.
void MemTable::copyChangeLogTo(MemTable& dest) const {
    dest.copyStructureFrom(*this);
    std::vector<const Row*> changed;
    for (const auto& r : rows_)
        if (r->state != RowState::Unchanged && !(state_ == TableState::Insert && r.get() == editRow_))
            changed.push_back(r.get());
    // Sorted by the order of the changes, not by storage. loadRow numbers the rows afresh as they
    // arrive, so dest keeps this order in its own log.
    std::stable_sort(changed.begin(), changed.end(), [](const Row* a, const Row* b) { return a->seq < b->seq; });
    dest.beginLoad();
    for (const Row* r : changed) {
        std::unique_ptr<std::vector<Value>> orig;
        if (r->orig) orig = std::make_unique<std::vector<Value>>(*r->orig);
        dest.loadRow(r->cur, r->state, std::move(orig));
    }
    dest.endLoad();
}

// ---------------------------------------------------------------- view

bool MemTable::rowVisible(const Row& r) const {
    if (r.state == RowState::Deleted) return false;
    if (filter_ && !filter_(*this, r)) return false;
    return true;
}

void MemTable::rebuildView() {
    view_.clear();
    view_.reserve(rows_.size());
    // The row being edited stays on show even if the filter rejects it, so it does not vanish
    // while it is typed into.
    for (auto& r : rows_)
        if (rowVisible(*r) || r.get() == editRow_) view_.push_back(r.get());
    if (!sort_.empty()) {
        // The first key that differs decides. Rows equal on every key keep their storage order
        // because the sort is stable. Nulls come first in ascending order and therefore last in
        // descending.
        std::stable_sort(view_.begin(), view_.end(), [this](const Row* a, const Row* b) {
            for (const auto& k : sort_) {
                int c = CompareValues(a->cur[static_cast<size_t>(k.field)], b->cur[static_cast<size_t>(k.field)]);
                if (c != 0) return k.descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
}

// Rebuilds the view and puts the cursor back on the row with keepId, wherever it now stands; if it
// is gone, on the first row. The reset notice precedes the cursor notice so that listeners have
// dropped their old indexes by then.
void MemTable::resetAfterViewChange(uint64_t keepId) {
    rebuildView();
    int pos = 0;
    for (size_t i = 0; i < view_.size(); ++i)
        if (view_[i]->id == keepId) { pos = static_cast<int>(i); break; }
    notifyReset();
    setCurrent(pos);
    bof_ = eof_ = view_.empty();
}

void MemTable::setFilter(RowFilter f) {
    if (state_ != TableState::Browse && isOpen()) post();
    // Taken after post, which can itself rebuild the view and move the cursor. An id is kept, not
    // an index, because the index changes with the view.
    const uint64_t keep = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[static_cast<size_t>(cur_)]->id : 0;
    filter_ = std::move(f);
    resetAfterViewChange(keep);
}

void MemTable::setSort(std::vector<SortKey> keys) {
    if (state_ != TableState::Browse && isOpen()) post();
    const uint64_t keep = cur_ >= 0 && cur_ < static_cast<int>(view_.size()) ? view_[static_cast<size_t>(cur_)]->id : 0;
    // All keys are checked before sort_ is replaced, so an error leaves the old order in force.
    for (const auto& k : keys)
        if (k.field < 0 || k.field >= fieldCount()) throw MemTableError("排序字段越界");
    sort_ = std::move(keys);
    // An empty key list returns the view to storage order.
    resetAfterViewChange(keep);
}

// Parses a comma-separated list of names, each with an optional direction. Unknown names and empty
// parts are skipped, and a text without usable names returns the view to storage order.
void MemTable::setSortText(std::string_view text) {
    std::vector<SortKey> keys;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string_view part = Trim(text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
        if (!part.empty()) {
            // "t.Price DESC" splits at the space into "t.Price" and "DESC", which sets desc; the
            // prefix up to the last dot is then cut, leaving "Price". A word other than desc means
            // ascending.
            size_t sp = part.find(' ');
            std::string_view name = part.substr(0, sp);
            bool desc = false;
            if (sp != std::string_view::npos) desc = EqualsIgnoreCase(Trim(part.substr(sp)), "desc");
            if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
            int fi = fieldIndex(name);
            if (fi >= 0) keys.push_back({fi, desc});
        }
        if (comma == std::string_view::npos) break;
        pos = comma + 1;
    }
    setSort(std::move(keys));
}

// ---------------------------------------------------------------- copying

void MemTable::copyStructureFrom(const MemTable& other) {
    if (&other == this) return;
    close();
    fields_ = other.fields_;
    // Sort keys are field indexes, so the old ones could point at the wrong field or past the end.
    sort_.clear();
    notifyReset();
}

// Copies the rows on show in other, in view order, so its filter and sort shape the result.
// Without append the fields are replaced too; with append they stay and values are matched by
// name.
void MemTable::copyFrom(const MemTable& other, bool append) {
    if (&other == this) return;
    std::vector<std::vector<Value>> src;
    src.reserve(other.view_.size());
    std::vector<int> map;  // other's field index for each of our fields
    if (!append) {
        copyStructureFrom(other);
        for (int i = 0; i < fieldCount(); ++i) map.push_back(i);
    } else {
        // A field that other lacks maps to -1 and stays null in the copied rows.
        for (const auto& f : fields_) map.push_back(other.fieldIndex(f.name));
    }
    for (const Row* r : other.view_) {
        // All rows are converted before the first one is added, so in append mode a value that
        // does not fit throws with this table's rows unchanged.
        std::vector<Value> vals(fields_.size());
        for (size_t i = 0; i < fields_.size(); ++i)
            if (map[i] >= 0) vals[i] = Convert(fields_[i], r->cur[static_cast<size_t>(map[i])]);
        src.push_back(std::move(vals));
    }
    if (!append) {
        beginLoad();
        for (auto& v : src) loadRow(std::move(v));
        endLoad();
        return;
    }
    if (!isOpen()) open();
    if (state_ != TableState::Browse) post();
    const uint64_t keep = cur_ >= 0 ? view_[static_cast<size_t>(cur_)]->id : 0;
    for (auto& v : src) {
        Row& r = newRow();
        r.cur = std::move(v);
        // Appended rows count as changes when logging is on. They skip beforePost, the required
        // check and afterPost, which run only in post.
        r.state = logChanges_ ? RowState::Inserted : RowState::Unchanged;
        r.seq = nextSeq_++;
    }
    resetAfterViewChange(keep);
}

// ---------------------------------------------------------------- bulk loading

void MemTable::beginLoad() {
    rows_.clear();
    view_.clear();
    editRow_ = nullptr;
    state_ = TableState::Inactive;
    cur_ = -1;
    ++updateDepth_;
}

// Adds a row to rows_ only; the view is built once in endLoad. Values must already have their
// stored form, as nothing is converted here. A short row is padded with nulls and a long one cut
// to the number of fields.
MemTable::Row& MemTable::loadRow(std::vector<Value> cur, RowState state, std::unique_ptr<std::vector<Value>> orig) {
    auto r = std::make_unique<Row>();
    r->cur = std::move(cur);
    r->cur.resize(fields_.size());
    r->state = state;
    r->orig = std::move(orig);
    // remove and cancelUpdates rely on Modified and Deleted rows having orig, so a missing one is
    // filled with the current values.
    if ((state == RowState::Modified || state == RowState::Deleted) && !r->orig)
        r->orig = std::make_unique<std::vector<Value>>(r->cur);
    if (r->orig) r->orig->resize(fields_.size());
    r->id = nextId_++;
    if (state != RowState::Unchanged) r->seq = nextSeq_++;
    rows_.push_back(std::move(r));
    return *rows_.back();
}

// Gives up a load: the count is lowered first so that the reset from close reaches the listeners.
void MemTable::abortLoad() {
    if (updateDepth_ > 0) --updateDepth_;
    close();
}

// Builds the view with the current filter and sort, then sends one reset for the whole load.
// Inside an outer beginUpdate even that waits for the matching endUpdate.
void MemTable::endLoad() {
    if (updateDepth_ > 0) --updateDepth_;
    state_ = TableState::Browse;
    rebuildView();
    notifyReset();
    setCurrent(0);
    bof_ = true;
    eof_ = view_.empty();
}

// ---------------------------------------------------------------- listeners

void MemTable::addListener(MemTableListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void MemTable::removeListener(MemTableListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

void MemTable::beginUpdate() { ++updateDepth_; }

void MemTable::endUpdate() {
    // Pairs may be nested. Only the outermost end reports, as one reset plus the cursor position
    // in place of the single notices held back. A surplus call has no effect.
    if (updateDepth_ > 0 && --updateDepth_ == 0) {
        notifyReset();
        setCurrent(cur_);
    }
}

void MemTable::notifyReset() {
    if (updateDepth_ > 0) return;
    // Works on a copy, as the notices below do, so a listener may add or remove listeners from its
    // callback without upsetting the loop. One removed midway is still called in this round.
    auto ls = listeners_;
    for (auto* l : ls) l->tableReset();
}
void MemTable::notifyInserted(int row) {
    if (updateDepth_ > 0) return;
    auto ls = listeners_;
    for (auto* l : ls) l->rowsInserted(row, row);
}
void MemTable::notifyRemoved(int row) {
    if (updateDepth_ > 0) return;
    auto ls = listeners_;
    for (auto* l : ls) l->rowsRemoved(row, row);
}
void MemTable::notifyChanged(int row) {
    // A negative row means there is no current record to report.
    if (updateDepth_ > 0 || row < 0) return;
    auto ls = listeners_;
    for (auto* l : ls) l->rowChanged(row);
}

}  // namespace qv
