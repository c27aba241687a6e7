/*
 * Checks the Base64 encoder, the line-breaking encoder and both decoders against fixed vectors, a
 * slow reference decoder and each other. Random bytes are encoded, decoded back, then damaged in
 * one place, and the decoders must accept or refuse exactly as the reference does. The random
 * generators have fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "common/Base64.h"

using namespace qv;

TEST(Base64, KnownVectorsAndRoundTrip) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.plain), c.encoded);
        EXPECT_EQ(Base64Decode(c.encoded).value(), c.plain);
    }
    // The vectors above are C strings and cannot hold a zero byte, so this adds all 256 byte
    // values. 256 is 85 groups of three and one byte over, so the text also ends in "==".
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(Base64Decode(Base64Encode(all)).value(), all);
}

// The refused texts cover a space, lengths that are no multiple of four, padding before more data,
// a lone character with only 6 bits, and the URL-safe alphabet.
TEST(Base64, ReaderIgnoresLineBreaksOnly) {
    EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy").value(), "foobar");
    EXPECT_EQ(Base64Decode("Zm9v\nYg==\n").value(), "foob");
    for (const char* bad : {"Zm9v YmFy", "Zm9", "Zm9vY", "Zg=", "Zg==Zg==", "Zm9v!", "Z===", "-_8="})
        EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
}

namespace {
// Bit by bit, as the standard describes it: the reference for the fast paths.
std::optional<std::string> ReferenceDecode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are taken off. "Zg==" leaves end at 2, while "Z===" also stops at 2 and
    // fails on the '=' that remains, which is not in the alphabet.
    size_t end = text.size();
    while (end > 0 && end + 2 > text.size() && text[end - 1] == '=') --end;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < end; ++i) {
        const size_t v = alphabet.find(text[i]);
        if (v == std::string::npos) return std::nullopt;
        // Only the low count bits are still pending; older ones drop off the top. For "Zg==", 25
        // and then 32 give 1632 with 12 bits, and 1632 >> 4 is 102, the letter f. The 4 bits left
        // over are ignored, so "Zh==" decodes to f as well.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    if (end % 4 == 1) return std::nullopt;  // "x===" is not Base64
    return out;
}
}  // namespace

TEST(Base64, LongTextsAgreeWithAPlainDecoder) {
    std::mt19937 rng(5);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 400, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        std::string text = Base64Encode(bytes);
        ASSERT_EQ(Base64Decode(text).value(), bytes);
        // An empty text has no position to damage, and the modulo below would divide by zero.
        if (text.empty()) continue;
        // Any byte at any place: the decoder says what the reference says.
        const size_t at = rng() % text.size();
        text[at] = rng() % 2 ? alphabet[rng() % 64] : static_cast<char>(rng());
        if (text[at] == '\r' || text[at] == '\n') continue;  // line breaks are dropped, not decoded
        const auto ours = Base64Decode(text);
        const auto ref = ReferenceDecode(text);
        ASSERT_EQ(ours.has_value(), ref.has_value()) << text << " at " << at;
        if (ours) {
            EXPECT_EQ(*ours, *ref) << text;
        }
        std::string inPlace = text;
        ASSERT_EQ(Base64DecodeInPlace(inPlace), ours.has_value()) << text;
        if (ours) {
            EXPECT_EQ(inPlace, *ours) << text;
        }
    }
}

// In place, the bytes overwrite the text they come from, a line's breaks included: the wide
// path's stores must never overtake the characters still to be read.
TEST(Base64, DecodesWhereTheTextStands) {
    std::mt19937 rng(11);
    // 48 bytes make 64 characters and 57 make one full line of 76; the sizes lie on and around
    // such steps.
    for (size_t size : {0, 1, 2, 3, 47, 48, 49, 57, 200, 4096, 100003}) {
        std::string bytes(size, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        for (const std::string& text : {Base64Encode(bytes), Base64EncodeLines(bytes)}) {
            std::string t = text;
            ASSERT_TRUE(Base64DecodeInPlace(t)) << size;
            EXPECT_EQ(t, bytes) << size;
        }
    }
}

// 57 bytes fill a line, as 57 / 3 * 4 is 76, so 58 bytes need a second line of 4 characters.
TEST(Base64, LinesOf76CharactersWithCrLf) {
    struct Case {
        size_t bytes;
        std::vector<size_t> lines;  // lengths of the lines
    };
    for (const Case& c : std::vector<Case>{{0, {}}, {1, {4}}, {56, {76}}, {57, {76}}, {58, {76, 4}},
                                           {114, {76, 76}}, {115, {76, 76, 4}}}) {
        std::string bytes;
        for (size_t i = 0; i < c.bytes; ++i) bytes += static_cast<char>(i * 31 + 7);
        const std::string text = Base64EncodeLines(bytes);
        SCOPED_TRACE(c.bytes);
        std::vector<size_t> lines;
        // A break at the very end adds no empty line, so the count holds with or without one.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find("\r\n", at);
            lines.push_back((end == std::string::npos ? text.size() : end) - at);
            if (end == std::string::npos) break;
            at = end + 2;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(Base64Decode(text), bytes);
        std::string joined = text;
        std::erase(joined, '\r');
        std::erase(joined, '\n');
        EXPECT_EQ(joined, Base64Encode(bytes));
    }
}
