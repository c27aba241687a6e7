#include "Base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qv {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters for every 12-bit group, so three input bytes take two look-ups.
constexpr std::array<char, 2 * 4096> makePairs() {
    std::array<char, 2 * 4096> t{};
    for (int i = 0; i < 4096; ++i) {
        t[2 * i] = kAlphabet[i >> 6];
        t[2 * i + 1] = kAlphabet[i & 63];
    }
    return t;
}
constexpr auto kPairs = makePairs();

// One table per position in a quad holding the six bits already shifted into
// place; a character outside the alphabet sets bit 24, so one test per quad suffices.
constexpr uint32_t kBad = 1u << 24;
constexpr std::array<std::array<uint32_t, 256>, 4> makeDecode() {
    std::array<std::array<uint32_t, 256>, 4> t{};
    for (auto& row : t)
        for (auto& v : row) v = kBad;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(kAlphabet[i]);
        for (int k = 0; k < 4; ++k) t[k][c] = static_cast<uint32_t>(i) << (18 - 6 * k);
    }
    return t;
}
constexpr auto kDecode = makeDecode();

size_t encodedSize(size_t n) { return (n + 2) / 3 * 4; }

void encodeTo(char* o, std::string_view in) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3, o += 4) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        std::memcpy(o, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(o + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
    const size_t rest = in.size() - i;
    if (rest == 0) return;
    const uint32_t v = (uint32_t(p[i]) << 16) | (rest == 2 ? uint32_t(p[i + 1]) << 8 : 0);
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    o[3] = '=';
}
}  // namespace

std::string Base64Encode(std::string_view in) {
    std::string out;
    Base64Append(out, in);
    return out;
}

void Base64Append(std::string& out, std::string_view in) {
    const size_t at = out.size();
    out.resize(at + encodedSize(in.size()));
    encodeTo(out.data() + at, in);
}

std::optional<size_t> Base64DecodeGroups(std::string_view in, char* out) {
    if (in.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    if (!in.empty() && in.back() == '=') ++pad;
    if (in.size() >= 2 && in[in.size() - 2] == '=') ++pad;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t full = in.size() / 4 - (pad ? 1 : 0);
    char* o = out;
    for (size_t q = 0; q < full; ++q, p += 4, o += 3) {
        const uint32_t v = kDecode[0][p[0]] | kDecode[1][p[1]] | kDecode[2][p[2]] | kDecode[3][p[3]];
        if (v & kBad) return std::nullopt;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    if (pad) {
        uint32_t v = kDecode[0][p[0]] | kDecode[1][p[1]];
        if (pad == 1) v |= kDecode[2][p[2]];
        if (v & kBad) return std::nullopt;
        *o++ = static_cast<char>(v >> 16);
        if (pad == 1) *o++ = static_cast<char>(v >> 8);
    }
    return static_cast<size_t>(o - out);
}

std::optional<std::string> Base64Decode(std::string_view in) {
    // Line breaks are allowed anywhere; drop them first so the main loop works on whole quads.
    std::string stripped;
    if (!in.empty() && (std::memchr(in.data(), '\n', in.size()) || std::memchr(in.data(), '\r', in.size()))) {
        stripped.resize(in.size());
        size_t n = 0;
        for (char c : in)
            if (c != '\r' && c != '\n') stripped[n++] = c;
        stripped.resize(n);
        in = stripped;
    }
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.resize(in.size() / 4 * 3);
    const auto n = Base64DecodeGroups(in, out.data());
    if (!n) return std::nullopt;
    out.resize(*n);
    return out;
}

}  // namespace qv
