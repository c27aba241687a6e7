#pragma once
// Conversion between UTF-8 and GBK (code page 936), the encoding of the
// print templates, import workbooks and home page files offices already have. Both directions replace what they cannot
// convert by "?", one per character, as the Windows code-page conversion does.
#include <string>
#include <string_view>

namespace qv {

std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);
// The same conversion, leaving out what GBK cannot hold instead of writing "?".
std::string Utf8ToGbkDroppingOthers(std::string_view utf8);

}  // namespace qv
