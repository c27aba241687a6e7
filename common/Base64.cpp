#include "common/Base64.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_BASE64_AVX2 1
// 32 characters to 24 bytes per step with AVX2 (Muła and Lemire's method: the
// class of each character from its two nibbles, then the offset that turns it
// into its six bits, then the bits packed). Stops before a block holding any
// character outside the alphabet ("=" included) and leaves it, and the last
// 48 characters, to the plain loop. Returns how many characters it decoded.
__attribute__((target("avx2"))) size_t decodeAvx2(const unsigned char* in, size_t n, char* out) {
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                           0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                             -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2f);
    const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9,
                                          8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1);
    size_t done = 0;
    // 48 left over: the 32-byte store of 24 bytes always has room in the output.
    while (n - done > 48) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(s, 4), mask2F);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, _mm256_and_si256(s, mask2F));
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        if (!_mm256_testz_si256(lo, hi)) break;
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(s, mask2F), hiNibbles));
        s = _mm256_add_epi8(s, roll);
        s = _mm256_maddubs_epi16(s, _mm256_set1_epi32(0x01400140));
        s = _mm256_madd_epi16(s, _mm256_set1_epi32(0x00011000));
        s = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(s, pack), lanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done / 4 * 3), s);
        done += 32;
    }
    return done;
}

bool haveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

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
    size_t full = in.size() / 4 - (pad ? 1 : 0);
    char* o = out;
#ifdef QV_BASE64_AVX2
    if (haveAvx2()) {
        const size_t done = decodeAvx2(p, in.size(), out);
        p += done;
        o += done / 4 * 3;
        full -= done / 4;
    }
#endif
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

namespace {
// Drops CR and LF where they stand; the length left.
size_t StripLineBreaks(char* text, size_t size) {
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
        if (text[i] != '\r' && text[i] != '\n') text[n++] = text[i];
    return n;
}
bool HasLineBreak(std::string_view in) {
    return !in.empty() && (std::memchr(in.data(), '\n', in.size()) || std::memchr(in.data(), '\r', in.size()));
}
}  // namespace

std::optional<std::string> Base64Decode(std::string_view in) {
    // Line breaks are allowed anywhere; drop them first so the main loop works on whole quads.
    std::string stripped;
    if (HasLineBreak(in)) {
        stripped.assign(in);
        stripped.resize(StripLineBreaks(stripped.data(), stripped.size()));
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

bool Base64DecodeInPlace(std::string& text) {
    if (HasLineBreak(text)) text.resize(StripLineBreaks(text.data(), text.size()));
    // Each group of four is read before its three bytes are written, never past what is read.
    const auto n = Base64DecodeGroups(text, text.data());
    if (!n) return false;
    text.resize(*n);
    return true;
}

std::string Base64EncodeLines(std::string_view bytes) {
    // 57 bytes make exactly one line of 76 characters.
    constexpr size_t kLineBytes = 57;
    std::string out;
    const size_t lines = (bytes.size() + kLineBytes - 1) / kLineBytes;
    out.reserve((bytes.size() + 2) / 3 * 4 + (lines ? (lines - 1) * 2 : 0));
    for (size_t at = 0; at < bytes.size(); at += kLineBytes) {
        if (at) out += "\r\n";
        Base64Append(out, bytes.substr(at, kLineBytes));
    }
    return out;
}

}  // namespace qv
