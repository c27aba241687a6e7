/*
 * Turns a parsed value into the form its column stores, or refuses it with a message naming the
 * column. CoerceForColumn takes one branch per type family: Boolean and integer, float, date, then
 * text for the rest. Null passes in all of them, and blank text becomes null except in text
 * columns. CheckIncrement is the counterpart for steps added to a stored value, where there is no
 * final value to coerce.
 */
#include "server/methods/ValueCoercion.h"

#include <cmath>

#include "common/TextForms.h"
#include "common/Utf8.h"

namespace qv::server {

namespace {

// The column by the caption the user knows it by, or by its name where no caption is known.
std::string Label(const ColumnDef& c, std::string_view caption) {
    return caption.empty() ? "字段【" + c.name + "】" : "【" + std::string(caption) + "】";
}

Status Bad(const std::string& label, const std::string& why) { return Status::Error(label + why + "，请重新输入！"); }

// Expects a value that is not null; anything but a number is taken to be a string.
std::string NumberText(const sql::SqlValue& v) {
    if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return FormatGeneral(*d);
    return std::get<std::string>(v);
}

}  // namespace

Status CoerceForColumn(const ColumnDef& c, const sql::SqlValue& in, sql::SqlValue* out, std::string_view caption) {
    const std::string label = Label(c, caption);
    const auto bad = [&label](const std::string& why) { return Bad(label, why); };
    // Whether a column may be empty is not decided here; callers that need a value must test for
    // null themselves.
    if (sql::IsNull(in)) {
        *out = in;
        return Status::Ok();
    }
    const FieldType t = c.type;
    // Null when the input is a number; the branches below use it only after ruling out both number
    // types, or test it first.
    const auto* text = std::get_if<std::string>(&in);
    if (t == FieldType::Boolean || IsIntegerType(t)) {
        int64_t v = 0;
        if (auto i = std::get_if<int64_t>(&in)) {
            v = *i;
        } else if (auto d = std::get_if<double>(&in)) {
            // Tested first, since infinity or NaN has no integer form. For integers 2.0 becomes 2
            // and 2.5 is refused; the 9e18 limit keeps the cast within 64 bits. For a Boolean
            // anything but zero is 1, so 0.5 gives 1.
            if (!std::isfinite(*d)) return bad("的值不是有效的数值");
            if (t == FieldType::Boolean) v = *d != 0 ? 1 : 0;
            else if (*d != std::trunc(*d) || std::fabs(*d) > 9e18) return bad("应为整数");
            else v = static_cast<int64_t>(*d);
        } else {
            std::string_view s = Trim(*text);
            if (s.empty()) {
                *out = std::monostate{};
                return Status::Ok();
            }
            // Numbers are tried before words, so "5" for a Boolean is read as 5 and reduced to 1
            // below.
            if (auto i = ParseInt(s)) v = *i;
            else if (auto b = t == FieldType::Boolean ? ParseBool(s) : std::nullopt) v = *b ? 1 : 0;
            else return bad(t == FieldType::Boolean ? "应为1或0" : "应为整数");
        }
        // Integer columns marked as flags are reduced to 0 or 1 just like Booleans.
        if (t == FieldType::Boolean || c.flag) v = v != 0 ? 1 : 0;
        *out = v;
        return Status::Ok();
    }
    if (IsFloatType(t)) {
        double v = 0;
        if (auto i = std::get_if<int64_t>(&in)) v = static_cast<double>(*i);
        else if (auto d = std::get_if<double>(&in)) v = *d;
        else {
            std::string_view s = Trim(*text);
            if (s.empty()) {
                *out = std::monostate{};
                return Status::Ok();
            }
            auto f = ParseFloat(s);
            if (!f) return bad("应为数值");
            v = *f;
        }
        // Checked after all three sources have met, so a stored double and parsed text obey the
        // same rule.
        if (!std::isfinite(v)) return bad("的值不是有效的数值");
        *out = v;
        return Status::Ok();
    }
    if (IsDateType(t)) {
        // A number is turned to text and must then parse as a date like any other input. The
        // result is always written in the standard form, without the time for a pure date column.
        std::string s = text ? std::string(Trim(*text)) : NumberText(in);
        if (s.empty()) {
            *out = std::monostate{};
            return Status::Ok();
        }
        auto dt = ParseDateTime(s);
        if (!dt) return bad("应为日期（yyyy-mm-dd）");
        *out = t == FieldType::Date ? FormatDate(*dt) : FormatDateTime(*dt);
        return Status::Ok();
    }
    if (t == FieldType::Blob) return bad("不能这样保存");
    std::string s = text ? *text : NumberText(in);
    // Length is counted in characters, not bytes, and a size of 0 means no limit. Text is not
    // trimmed, so blanks count too.
    if (c.size > 0 && Utf8Length(s) > static_cast<size_t>(c.size))
        return bad("内容太长（最多" + std::to_string(c.size) + "个字符）");
    *out = std::move(s);
    return Status::Ok();
}

Status CheckIncrement(const ColumnDef& c, const sql::SqlValue& step) {
    const std::string label = Label(c, {});
    // Adding to a flag could leave the range of 0 and 1, so flags are refused although they are
    // integers.
    if (!(IsIntegerType(c.type) || IsFloatType(c.type)) || c.flag) return Bad(label, "不能累加");
    if (!std::holds_alternative<int64_t>(step) && !std::holds_alternative<double>(step)) return Bad(label, "只能加减数值");
    // The type of the step decides, not its value: 2.0 is refused for an integer column, while a
    // float column takes integer steps as well.
    if (IsIntegerType(c.type) && !std::holds_alternative<int64_t>(step)) return Bad(label, "只能加减整数");
    return Status::Ok();
}

}  // namespace qv::server
