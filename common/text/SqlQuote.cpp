/*
 * Doubles quotes in one pass over the bytes: a'b comes out as a''b.
 */
#include "common/text/SqlQuote.h"

namespace qv {

std::string QuoteSql(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out;
}

}  // namespace qv
