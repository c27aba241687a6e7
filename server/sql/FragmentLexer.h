#pragma once
// Tokens of the client's SQL fragments. Refuses at once what never belongs in a fragment:
// ";", comments, double-quoted or back-quoted names, control characters and any character
// outside the grammar.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Status.h"

namespace qv::sql {

struct Token {
    enum class Kind { End, Word, Name, Number, Text, Op, LParen, RParen, Comma, Dot, Star };
    Kind kind = Kind::End;
    // Word: a plain name, lower case (may be a keyword). Name: a bracketed name, lower case
    // (never a keyword). Number: the digits as written. Text: the literal's content with
    // doubled quotes undone. Op: = <> != < <= > >= + - /
    std::string text;
    std::size_t pos = 0;  // byte offset in the fragment
    bool isWord(std::string_view w) const { return kind == Kind::Word && text == w; }
    bool isOp(std::string_view o) const { return kind == Kind::Op && text == o; }
};

// Splits text into tokens ending with one End token. On error the Chinese description
// including the position, and no tokens.
Status Tokenize(std::string_view text, std::vector<Token>* tokens);

// "（第N个字符）" for a byte offset, counting characters, not bytes.
std::string PositionText(std::string_view text, std::size_t pos);

// Longest accepted name.
inline constexpr std::size_t kMaxNameLength = 128;

}  // namespace qv::sql
