/*
 * Pins two text helpers: QuoteSql, which doubles single quotes without adding any around the text,
 * and the conversion between UTF-8 and GBK. Expected GBK texts are written as bytes, so they do
 * not depend on the encoding of the source.
 */
#include <gtest/gtest.h>

#include "common/text/GbkText.h"
#include "common/text/SqlQuote.h"

namespace {

TEST(QuoteSql, DoublesEverySingleQuote) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain 文本", "plain 文本"},
        {"O'Neil's", "O''Neil''s"},
        {"''", "''''"},
        {"x' or '1'='1", "x'' or ''1''=''1"},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::QuoteSql(c.in), c.out) << c.in;
}

TEST(GbkText, ConvertsBothWays) {
    // The literal is split around the 3 because a hex escape runs on through every hex digit after
    // it.
    EXPECT_EQ(qv::Utf8ToGbk("东方3号楼"), "\xB6\xAB\xB7\xBD" "3" "\xBA\xC5\xC2\xA5");
    EXPECT_EQ(qv::GbkToUtf8("\xB6\xAB\xB7\xBD" "3" "\xBA\xC5\xC2\xA5"), "东方3号楼");
    EXPECT_EQ(qv::Utf8ToGbk(""), "");
}

TEST(GbkText, ReplacesWhatCannotBeConvertedByOneQuestionMarkPerCharacter) {
    EXPECT_EQ(qv::Utf8ToGbk("张😀三"), "\xD5\xC5?\xC8\xFD");
    EXPECT_EQ(qv::Utf8ToGbk("aกb"), "a?b");          // Thai has no GBK code
    EXPECT_EQ(qv::Utf8ToGbk("a\xFF" "b"), "a?b");     // malformed UTF-8
    // The two bytes left of a three-byte character count as one, so they give one question mark.
    EXPECT_EQ(qv::Utf8ToGbk("a\xE4\xB8"), "a?");      // cut-off sequence at the end
    EXPECT_EQ(qv::GbkToUtf8("a\xB6"), "a?");          // lead byte without its trail byte
}

}  // namespace
