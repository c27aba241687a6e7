/*
 * Hands values to SQLite in two ways: bound to the parameters of a prepared statement, or written
 * out as literal text. Both branch on the type held by the variant, with text as the last case.
 * Names that are SQLite keywords are bracketed here too.
 */
#include "server/sql/SqlValue.h"

#include <cmath>

#include "common/TextForms.h"

namespace qv::sql {

Status BindValue(sqlite3_stmt* stmt, int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt, index, *d);
    } else {
        const std::string& s = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value may be gone before the
        // statement runs.
        rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK)
        return Status::Error("参数绑定失败：第" + std::to_string(index) + "个参数" +
                             (rc == SQLITE_TOOBIG ? std::string("过长") : "（数据库错误代码 " + std::to_string(rc) + "）"));
    return Status::Ok();
}

Status BindValues(sqlite3_stmt* stmt, int first, const std::vector<SqlValue>& values) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        // With first = 3, the value at k = 1 goes to parameter 4. A failure stops the loop and
        // leaves the earlier parameters bound.
        Status s = BindValue(stmt, first + static_cast<int>(k), values[k]);
        if (!s) return s;
    }
    return Status::Ok();
}

std::string SqlLiteral(const SqlValue& value) {
    if (std::holds_alternative<std::monostate>(value)) return "NULL";
    // Negative numbers go in parentheses so that no "-" of ours can meet another one ("--").
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i < 0 ? "(" + std::to_string(*i) + ")" : std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) {
        // SQLite has no literal for NaN.
        if (!std::isfinite(*d)) return "NULL";
        // Keep it a real number for SQLite ("3" would read back as an integer).
        std::string t = FormatRoundTrip(*d);
        if (t.find_first_of(".eE") == std::string::npos) t += ".0";
        return *d < 0 ? "(" + t + ")" : t;
    }
    const std::string& s = std::get<std::string>(value);
    std::string r = "'";
    for (char c : s) {
        // A single quote would end the literal, so it is written twice.
        if (c == '\'') r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

std::string SqlIdent(const std::string& name) {
    // The check ignores case. Brackets have no escape for "]", which is why the name must have
    // been checked before.
    if (sqlite3_keyword_check(name.data(), static_cast<int>(name.size()))) return "[" + name + "]";
    return name;
}

}  // namespace qv::sql
