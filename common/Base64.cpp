#include "common/Base64.h"

#include <array>
#include <cstdint>

namespace qv {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr auto kTable = makeTable();
}  // namespace

std::string Base64Encode(std::string_view in) {
    std::string out;
    out.resize((in.size() + 2) / 3 * 4);
    size_t o = 0, i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    for (; i + 3 <= in.size(); i += 3) {
        uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = kAlphabet[v & 63];
    }
    const size_t rest = in.size() - i;
    if (rest == 1) {
        uint32_t v = p[i] << 16;
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = '=';
        out[o++] = '=';
    } else if (rest == 2) {
        uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out[o++] = kAlphabet[v >> 18];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = kAlphabet[(v >> 6) & 63];
        out[o++] = '=';
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view in) {
    // Line breaks are allowed anywhere; drop them first so the main loop works on whole quads.
    std::string stripped;
    if (in.find_first_of("\r\n") != std::string_view::npos) {
        stripped.reserve(in.size());
        for (char c : in)
            if (c != '\r' && c != '\n') stripped.push_back(c);
        in = stripped;
    }
    if (in.size() % 4 != 0) return std::nullopt;
    if (in.empty()) return std::string();
    size_t pad = 0;
    if (in.back() == '=') ++pad;
    if (in.size() >= 2 && in[in.size() - 2] == '=') ++pad;
    std::string out;
    out.resize(in.size() / 4 * 3 - pad);
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t full = in.size() / 4 - (pad ? 1 : 0);
    size_t o = 0;
    for (size_t q = 0; q < full; ++q, p += 4) {
        const int a = kTable[p[0]], b = kTable[p[1]], c = kTable[p[2]], d = kTable[p[3]];
        if ((a | b | c | d) < 0) return std::nullopt;
        const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
        out[o++] = static_cast<char>(v >> 16);
        out[o++] = static_cast<char>((v >> 8) & 0xFF);
        out[o++] = static_cast<char>(v & 0xFF);
    }
    if (pad) {
        const int a = kTable[p[0]], b = kTable[p[1]];
        if ((a | b) < 0) return std::nullopt;
        uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12);
        if (pad == 1) {
            const int c = kTable[p[2]];
            if (c < 0) return std::nullopt;
            v |= uint32_t(c) << 6;
        }
        out[o++] = static_cast<char>(v >> 16);
        if (pad == 1) out[o++] = static_cast<char>((v >> 8) & 0xFF);
    }
    return out;
}

}  // namespace qv
