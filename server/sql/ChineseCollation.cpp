#include "server/sql/ChineseCollation.h"

#include <unicode/ucol.h>

#include <string>
#include <string_view>

namespace qv::sql {
namespace {

int ByteOrder(int lengthA, const void* a, int lengthB, const void* b) {
    const std::string_view x(static_cast<const char*>(a), static_cast<size_t>(lengthA));
    const std::string_view y(static_cast<const char*>(b), static_cast<size_t>(lengthB));
    const int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int Compare(void* arg, int lengthA, const void* a, int lengthB, const void* b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator*>(arg), static_cast<const char*>(a), lengthA,
                                                static_cast<const char*>(b), lengthB, &status);
    // Not valid UTF-8, or texts the collator holds equal that still differ (full and half width):
    // the bytes decide, so that the order stays total and fixed.
    if (U_FAILURE(status) || r == UCOL_EQUAL) return ByteOrder(lengthA, a, lengthB, b);
    return r == UCOL_LESS ? -1 : 1;
}

void Close(void* arg) { ucol_close(static_cast<UCollator*>(arg)); }

}  // namespace

Status RegisterChineseCollation(sqlite3* db) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("zh", &status);
    if (U_FAILURE(status) || !collator) {
        if (collator) ucol_close(collator);
        return Status::Error(std::string("中文排序规则无法加载：") + u_errorName(status));
    }
    const int rc = sqlite3_create_collation_v2(db, kChineseCollation, SQLITE_UTF8, collator, Compare, Close);
    if (rc != SQLITE_OK) {
        // On failure SQLite does not call Close.
        ucol_close(collator);
        return Status::Error(std::string("中文排序规则无法注册：") + sqlite3_errstr(rc));
    }
    return Status::Ok();
}

}  // namespace qv::sql
