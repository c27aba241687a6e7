/*
 * Turns the last error of a SQLite connection into a Chinese sentence. The primary result code is
 * tried first. An error whose code says too little is then told apart by the wording of SQLite's
 * English message, and whatever is left is reported with its extended code alone.
 */
#include "server/sql/SqlErrorText.h"

#include <string_view>

namespace qv::sql {

namespace {

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// What follows "no such column: " and the like: a name of the statement, never a value.
std::string NameAfter(std::string_view text, std::string_view head) {
    // The head is only measured here, so StartsWith must have matched before: "no such column:
    // abc" leaves "abc".
    std::string name(text.substr(head.size()));
    if (name.size() > 128) name.resize(128);
    // The cast keeps UTF-8 bytes above 0x7F, negative in a signed char, from being taken for
    // control characters.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return name;
}

}  // namespace

std::string SqliteErrorText(sqlite3* db) {
    if (!db) return "数据库未打开";
    const std::string_view msg = sqlite3_errmsg(db);
    // The low byte is the primary code, so SQLITE_BUSY_SNAPSHOT (517) is handled as SQLITE_BUSY
    // (5).
    switch (sqlite3_errcode(db) & 0xff) {
    case SQLITE_NOMEM: return "服务器内存不足，请稍后重试";
    case SQLITE_TOOBIG: return "数据过长，无法处理";
    case SQLITE_INTERRUPT: return "操作已中断";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据库正忙，请稍后重试";
    case SQLITE_FULL: return "服务器磁盘已满";
    case SQLITE_RANGE: return "参数个数不正确";
    case SQLITE_AUTH: return "语句不被允许";
    default: break;
    }
    if (StartsWith(msg, "no such column: ")) return "字段【" + NameAfter(msg, "no such column: ") + "】不存在";
    if (StartsWith(msg, "no such table: ")) return "表或视图【" + NameAfter(msg, "no such table: ") + "】不存在";
    if (StartsWith(msg, "no such function: ")) return "函数【" + NameAfter(msg, "no such function: ") + "】不存在";
    if (StartsWith(msg, "ambiguous column name: "))
        return "字段【" + NameAfter(msg, "ambiguous column name: ") + "】不明确，请加上表的别名";
    if (StartsWith(msg, "wrong number of arguments to function ")) return "函数的参数个数不正确";
    if (StartsWith(msg, "misuse of aggregate") || StartsWith(msg, "misuse of window function"))
        return "统计函数的用法不正确";
    if (StartsWith(msg, "integer overflow")) return "数值超出范围";
    // These phrases may stand anywhere in the message. They are searched after the heads above, so
    // a missing column named "too many" is still reported as a missing column.
    if (msg.find("too large") != std::string_view::npos || msg.find("too many") != std::string_view::npos ||
        msg.find("stack overflow") != std::string_view::npos || msg.find("too complex") != std::string_view::npos)
        return "查询条件过于复杂，请简化后重试";
    return "语句有误（数据库错误代码 " + std::to_string(sqlite3_extended_errcode(db)) + "）";
}

}  // namespace qv::sql
