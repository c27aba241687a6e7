#pragma once
// Mnemonic codes: the pinyin initials of a Chinese name ("东方3号楼" -> "DF3HL"),
// filled into the "namecode" fields so users can pick records by typing them.
#include <string>
#include <string_view>

namespace qv {

// Works on GB2312/GBK bytes: ASCII bytes are copied, a GB2312 hanzi becomes the
// capital initial of its reading ("[" for stroke and radical forms), and any
// other double-byte character is copied as its two bytes. The walk ends at the
// first zero byte, as for a C string.
std::string GetPYInitials(std::string_view gbk);

// The mnemonic code of a UTF-8 name: the name in GBK through GetPYInitials and
// back to UTF-8. A character GBK cannot hold has no initial and is left out.
// Empty for an empty name.
std::string MakeNameCode(std::string_view name);

}  // namespace qv
