#include "Base64.h"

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
    std::string out;
    out.reserve(in.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0, quad = 0, pad = 0;
    for (unsigned char c : in) {
        if (c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++pad;
            ++quad;
            if (quad == 4) quad = 0;
            continue;
        }
        if (pad > 0) return std::nullopt;  // data after padding
        const int8_t v = kTable[c];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        quad = (quad + 1) % 4;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    if (quad != 0) return std::nullopt;  // not a whole number of quads
    if (pad > 2) return std::nullopt;
    // Leftover bits must be zero in canonical Base64; tolerate but drop them.
    return out;
}

}  // namespace qv
