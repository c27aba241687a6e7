#include <gtest/gtest.h>

#include <string>

#include "common/text/GbkText.h"
#include "common/text/Pinyin.h"

namespace {

// The GB2312 bytes of the character at zone/position.
std::string Gb(int zone, int position) {
    return {static_cast<char>(zone + 160), static_cast<char>(position + 160)};
}
std::string Gb(int code) { return Gb(code / 100, code % 100); }

TEST(GetPYInitials, CopiesAsciiUnchanged) {
    EXPECT_EQ(qv::GetPYInitials("Abc xyz 09,.;-'"), "Abc xyz 09,.;-'");
    EXPECT_EQ(qv::GetPYInitials(""), "");
}

TEST(GetPYInitials, Level1BoundariesGiveTheirLetterAndTheCodeBeforeThePreviousOne) {
    struct Boundary {
        char letter;
        int code;
    } table[] = {{'A', 1601}, {'B', 1637}, {'C', 1833}, {'D', 2078}, {'E', 2274}, {'F', 2302}, {'G', 2433},
                 {'H', 2594}, {'J', 2787}, {'K', 3106}, {'L', 3212}, {'M', 3472}, {'N', 3635}, {'O', 3722},
                 {'P', 3730}, {'Q', 3858}, {'R', 4027}, {'S', 4086}, {'T', 4390}, {'W', 4558}, {'X', 4684},
                 {'Y', 4925}, {'Z', 5249}};
    char previous = 0;
    for (const auto& b : table) {
        // Boundaries at position 1 have their predecessor at position 94 of the zone before.
        const int before = b.code % 100 == 1 ? (b.code / 100 - 1) * 100 + 94 : b.code - 1;
        EXPECT_EQ(qv::GetPYInitials(Gb(b.code)), std::string(1, b.letter)) << b.code;
        if (previous) {
            EXPECT_EQ(qv::GetPYInitials(Gb(before)), std::string(1, previous)) << before;
        }
        previous = b.letter;
    }
    EXPECT_EQ(qv::GetPYInitials(Gb(1636)), "A");
    EXPECT_EQ(qv::GetPYInitials(Gb(5589)), "Z");
}

TEST(GetPYInitials, Level2TableEdgesAndSamples) {
    struct Case {
        int zone, position;
        const char* letter;
    } cases[] = {
        {56, 1, "C"},  {56, 13, "["}, {56, 15, "["}, {56, 94, "G"}, {57, 1, "T"},  {64, 18, "S"},
        {64, 19, "Y"}, {64, 20, "C"}, {64, 21, "J"}, {74, 43, "C"}, {87, 1, "A"},  {87, 94, "Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::GetPYInitials(Gb(c.zone, c.position)), c.letter) << c.zone << "/" << c.position;
}

TEST(GetPYInitials, CopiesOtherDoubleByteCharactersAsTheirTwoBytes) {
    const std::string cases[] = {
        Gb(1, 3),            // 。 (symbols, zones 1 to 9)
        Gb(3, 12),           // ， full-width comma
        Gb(55, 90),          // empty tail of the last level-1 zone
        Gb(88, 1),           // past the level-2 table
        "\x81\x40",          // GBK extension with a trail byte below 128
    };
    for (const auto& bytes : cases) EXPECT_EQ(qv::GetPYInitials(bytes), bytes);
}

TEST(GetPYInitials, StopsAtZeroAndKeepsALoneTrailingLeadByte) {
    EXPECT_EQ(qv::GetPYInitials(std::string("ab\0cd", 5)), "ab");
    // A lead byte at the very end pairs with the terminating zero; nothing past it is read.
    EXPECT_EQ(qv::GetPYInitials("a\x81"), "a\x81");
}

TEST(MakeNameCode, GivesTheInitialsOfAName) {
    struct Case {
        const char* name;
        const char* code;
    } cases[] = {
        {"", ""},
        {"东方3号楼", "DF3HL"},
        {"ABc栋", "ABcD"},
        {"张三，李四", "ZS，LS"},   // full-width punctuation is kept as it is
        {"亍", "C"},               // level-2 table, zone 56 position 1
        {"张😀三", "ZS"},           // no GBK code, so no initial: left out
        {"欧阳𠀀娜", "OYN"},        // outside the basic plane
        {"问?号", "W?H"},           // a question mark of the name itself stays
    };
    for (const auto& c : cases) EXPECT_EQ(qv::MakeNameCode(c.name), c.code) << c.name;
}

TEST(MakeNameCode, Level2CharactersRoundTripThroughUtf8) {
    // The characters at the level-2 edges, written as UTF-8 the way editors give them.
    EXPECT_EQ(qv::MakeNameCode(qv::GbkToUtf8(Gb(56, 1) + Gb(64, 18) + Gb(74, 43) + Gb(87, 94))), "CSCZ");
}

}  // namespace
