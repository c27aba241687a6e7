#pragma once
// User text inside the SQL fragments that lists send to the server.
#include <string>
#include <string_view>

namespace qv {

// Every single quote doubled, so the text stays one string literal.
std::string QuoteSql(std::string_view text);

}  // namespace qv
