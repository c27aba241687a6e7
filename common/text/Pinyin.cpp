/*
 * Walks GBK bytes and turns each double-byte character into a zone and position, looked up by
 * range first and by direct index second; what neither table covers is copied through.
 * MakeNameCode wraps the walk in conversions from and to UTF-8.
 */
#include "common/text/Pinyin.h"

#include <iterator>

#include "common/text/GbkText.h"
#include "common/text/PinyinTables.h"

namespace qv {

using namespace pinyin_detail;

std::string GetPYInitials(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size());
    size_t i = 0;
    while (i < gbk.size()) {
        const int lead = static_cast<unsigned char>(gbk[i]);
        if (lead == 0) break;
        if (lead < 128) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // A lone lead byte at the end pairs with the terminating zero.
        const bool hasTrail = i + 1 < gbk.size();
        const int trail = hasTrail ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        i += 2;
        const int zone = lead - 160;
        const int position = trail >= 128 ? trail - 160 : trail + 96;
        const int code = zone * 100 + position;
        if (code >= kLevel1FirstCode && code <= kLevel1LastCode) {
            // Going backwards, the first start not above the code wins: 2211 passes E at 2274 and
            // stops at D, 2078.
            for (auto it = std::rbegin(kLevel1Boundaries); it != std::rend(kLevel1Boundaries); ++it) {
                if (it->firstCode <= code) {
                    out.push_back(it->letter);
                    break;
                }
            }
            continue;
        }
        // Counts 94 positions to a zone: zone 56, position 1 gives 5264 + 1 - 5265 = 0, and zone
        // 87, position 94 gives 3007, the last entry.
        const int index = zone * 94 + position - 5265;
        if (index >= 0 && index < kLevel2Count) {
            out.push_back(kLevel2Initials[index]);
            continue;
        }
        out.push_back(static_cast<char>(lead));
        if (hasTrail) out.push_back(static_cast<char>(trail));
    }
    return out;
}

std::string MakeNameCode(std::string_view name) {
    if (name.empty()) return {};
    return GbkToUtf8(GetPYInitials(Utf8ToGbkDroppingOthers(name)));
}

}  // namespace qv
