#pragma once
// Lookup tables behind GetPYInitials.
namespace qv::pinyin_detail {

// Level-1 characters (zones 16 to 55) are sorted by reading, so the first code
// of each initial letter is enough; searched from the last entry to the first.
struct Level1Boundary {
    char letter;
    int firstCode;  // zone * 100 + position
};
inline constexpr Level1Boundary kLevel1Boundaries[] = {
    {'A', 1601}, {'B', 1637}, {'C', 1833}, {'D', 2078}, {'E', 2274}, {'F', 2302},
    {'G', 2433}, {'H', 2594}, {'J', 2787}, {'K', 3106}, {'L', 3212}, {'M', 3472},
    {'N', 3635}, {'O', 3722}, {'P', 3730}, {'Q', 3858}, {'R', 4027}, {'S', 4086},
    {'T', 4390}, {'W', 4558}, {'X', 4684}, {'Y', 4925}, {'Z', 5249},
};
inline constexpr int kLevel1FirstCode = 1601;
inline constexpr int kLevel1LastCode = 5589;

// Level-2 characters (zones 56 to 87) are sorted by radical, so every one
// needs its own entry.
inline constexpr int kLevel2Count = 3008;
extern const char kLevel2Initials[kLevel2Count + 1];

}  // namespace qv::pinyin_detail
