/*
 * Lays out named byte streams as one compound file in memory. BuildCompoundFile first checks and
 * pads the streams, then settles how many sectors each region takes, and only then fills the FAT
 * and links the directory tree. Bytes are written last, because the header, directory and DIFAT
 * all hold sector numbers that depend on the finished layout. The Put helpers and WriteEntry store
 * into a buffer that must already have its full size.
 */
#include "client/platform/spreadsheet/CompoundFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "client/platform/spreadsheet/SheetInternal.h"

namespace qv::sheet {

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kMiniCutoff = 4096;
// The values from here to kDifSect are markers stored in FAT slots in place of a next-sector
// number. kNoStream shares its bits with kFree but belongs to directory links.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// Shifting out one byte at a time gives little-endian output whatever the host's byte order.
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Division rounding up, so a partly filled unit still counts: Ceil(4097, 512) is 9, and Ceil(0,
// 512) is 0.
uint32_t Ceil(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

// One directory entry before it is serialised. left, right and child are indexes into the
// directory, not sector numbers. The root keeps the default start and size, as there is no mini
// stream for it to point to.
struct Entry {
    std::u16string name;
    uint8_t type = 0;  // 5 root, 2 stream
    uint8_t color = 1;  // 0 red, 1 black
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = kEndOfChain;
    uint32_t size = 0;
};

// The container's own order of names in a storage: shorter first, then by
// the upper-cased UTF-16 units.
bool NameLess(const std::u16string& a, const std::u16string& b) {
    // Length decides before any letter does, so "Zoo" sorts ahead of "Alpha".
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded; other units compare by their raw value.
        auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return up(a[i]) < up(b[i]);
    }
    return false;
}

// Fills one 128-byte slot at offset at. Bytes not set here, including the name's terminator, rely
// on the buffer being zeroed beforehand.
void WriteEntry(std::string& b, size_t at, const Entry& e) {
    for (size_t i = 0; i < e.name.size(); ++i) Put16(b, at + 2 * i, static_cast<uint16_t>(e.name[i]));
    // The length is in bytes and includes the terminator: "Workbook" gives (8 + 1) * 2 = 18, an
    // unused entry 0.
    Put16(b, at + 64, static_cast<uint16_t>(e.name.empty() ? 0 : (e.name.size() + 1) * 2));
    b[at + 66] = static_cast<char>(e.type);
    b[at + 67] = static_cast<char>(e.color);
    Put32(b, at + 68, e.left);
    Put32(b, at + 72, e.right);
    Put32(b, at + 76, e.child);
    Put32(b, at + 116, e.start);
    Put32(b, at + 120, e.size);
}

}  // namespace

// streams is a copy, so padding it leaves the caller's data alone. out is filled only after the
// last check, so an error leaves it empty.
Status BuildCompoundFile(std::vector<CfbStream> streams, std::string& out) {
    out.clear();
    std::vector<Entry> entries(1);
    entries[0].name = u"Root Entry";
    entries[0].type = 5;
    for (auto& s : streams) {
        Entry e;
        e.name = Utf8ToUtf16(s.name);
        // The name field is 64 bytes: 31 UTF-16 units plus the terminator.
        if (e.name.empty() || e.name.size() > 31)
            return Status::Error("文件内的数据流名称“" + s.name + "”无效");
        for (char16_t c : e.name)
            if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
                return Status::Error("文件内的数据流名称“" + s.name + "”无效");
        e.type = 2;
        if (s.data.size() > 0x7FFFFFFFu) return Status::Error("数据太大，无法保存为此格式");
        // A stream recorded below the cut-off would be looked for in the mini
        // stream, so the padding counts as part of the stream.
        if (s.data.size() < kMiniCutoff) s.data.resize(kMiniCutoff, '\0');
        e.size = static_cast<uint32_t>(s.data.size());
        entries.push_back(e);
    }

    // Sector layout: each stream's sectors, then the directory, then the FAT, then the DIFAT.
    uint32_t dataSectors = 0;
    std::vector<uint32_t> firstSector;
    for (const auto& s : streams) {
        firstSector.push_back(dataSectors);
        dataSectors += Ceil(s.data.size(), kSector);
    }
    // Four 128-byte entries fit in a sector; the root is counted too.
    const uint32_t dirSectors = Ceil(entries.size(), 4);
    uint32_t fatSectors = 1, difSectors = 0;
    // The FAT must also map its own sectors and the DIFAT's, so its size feeds back into the
    // total; repeat until nothing changes. With 127 data sectors and 1 directory sector, one FAT
    // sector makes 129, which needs 2; the total is then 130, which still needs 2.
    for (;;) {
        const uint64_t total = uint64_t(dataSectors) + dirSectors + fatSectors + difSectors;
        const uint32_t needFat = Ceil(total, 128);
        const uint32_t needDif = needFat > 109 ? Ceil(needFat - 109, 127) : 0;
        if (needFat == fatSectors && needDif == difSectors) break;
        fatSectors = needFat;
        difSectors = needDif;
    }
    const uint32_t dirStart = dataSectors;
    const uint32_t fatStart = dirStart + dirSectors;
    const uint32_t difStart = fatStart + fatSectors;
    const uint32_t totalSectors = difStart + difSectors;

    std::vector<uint32_t> fat(size_t(fatSectors) * 128, kFree);
    // Links a run of adjacent sectors: chain(3, 3) sets 3 to 4, 4 to 5 and 5 to the end marker.
    auto chain = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) fat[first + i] = (i + 1 < count) ? first + i + 1 : kEndOfChain;
    };
    for (size_t i = 0; i < streams.size(); ++i) {
        // Entry 0 is the root, so stream i is entry i + 1.
        entries[i + 1].start = firstSector[i];
        chain(firstSector[i], Ceil(streams[i].data.size(), kSector));
    }
    chain(dirStart, dirSectors);
    for (uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSect;
    for (uint32_t i = 0; i < difSectors; ++i) fat[difStart + i] = kDifSect;

    // The root's children as a balanced binary tree; the nodes of an unfilled
    // deepest level are red, so every path holds the same number of black nodes.
    std::vector<uint32_t> order;
    // Indexes are sorted rather than the entries, which keeps entry i + 1 matched to stream i.
    for (uint32_t i = 1; i < entries.size(); ++i) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return NameLess(entries[a].name, entries[b].name); });
    // After sorting, equal names are neighbours. "Book" and "BOOK" count as equal here.
    for (size_t i = 1; i < order.size(); ++i)
        if (!NameLess(entries[order[i - 1]].name, entries[order[i]].name))
            return Status::Error("文件内的数据流名称重复");
    int maxDepth = -1;
    std::vector<int> depth(entries.size(), 0);
    // The middle of the sorted range becomes the parent and each half a subtree; an empty range
    // gives kNoStream, which also covers a call with no streams.
    std::function<uint32_t(int, int, int)> build = [&](int lo, int hi, int d) -> uint32_t {
        if (lo > hi) return kNoStream;
        const int mid = (lo + hi) / 2;
        const uint32_t id = order[static_cast<size_t>(mid)];
        depth[id] = d;
        maxDepth = std::max(maxDepth, d);
        entries[id].left = build(lo, mid - 1, d + 1);
        entries[id].right = build(mid + 1, hi, d + 1);
        return id;
    };
    entries[0].child = build(0, static_cast<int>(order.size()) - 1, 0);
    // A full level at depth d holds 2^d nodes. Two streams put one node at depth 1 where two fit,
    // so it turns red; three fill that level and all stay black.
    const size_t fullLevel = maxDepth >= 0 ? (size_t(1) << maxDepth) : 0;
    size_t atDeepest = 0;
    for (uint32_t id : order) atDeepest += depth[id] == maxDepth ? 1 : 0;
    if (maxDepth > 0 && atDeepest < fullLevel)
        for (uint32_t id : order)
            if (depth[id] == maxDepth) entries[id].color = 0;

    out.assign(size_t(kSector) * (1 + totalSectors), '\0');
    // Header.
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<char>(sig[i]);
    Put16(out, 0x18, 0x003E);  // minor version
    Put16(out, 0x1A, 0x0003);  // major version 3
    Put16(out, 0x1C, 0xFFFE);  // little-endian
    Put16(out, 0x1E, 9);       // 512-byte sectors
    Put16(out, 0x20, 6);       // 64-byte mini sectors
    Put32(out, 0x2C, fatSectors);
    Put32(out, 0x30, dirStart);
    Put32(out, 0x38, kMiniCutoff);
    Put32(out, 0x3C, kEndOfChain);  // no mini FAT
    Put32(out, 0x40, 0);
    Put32(out, 0x44, difSectors ? difStart : kEndOfChain);
    Put32(out, 0x48, difSectors);
    // The reader stops at the first free slot, so the used ones must come first.
    for (uint32_t i = 0; i < 109; ++i) Put32(out, 0x4C + 4 * i, i < fatSectors ? fatStart + i : kFree);

    // The header takes the first 512 bytes, so sector 0 starts at offset 512.
    auto sectorAt = [&](uint32_t s) { return size_t(kSector) * (s + 1); };
    for (size_t i = 0; i < streams.size(); ++i)
        std::copy(streams[i].data.begin(), streams[i].data.end(), out.begin() + static_cast<long>(sectorAt(firstSector[i])));
    for (size_t i = 0; i < dirSectors * 4u; ++i) {
        const size_t at = sectorAt(dirStart) + 128 * i;
        if (i < entries.size()) {
            WriteEntry(out, at, entries[i]);
        } else {
            // Slots left over in the last directory sector are still written, since their links
            // must read kNoStream rather than 0, which would name the root.
            Entry empty;
            empty.type = 0;
            empty.color = 0;
            empty.start = 0;
            WriteEntry(out, at, empty);
        }
    }
    for (size_t i = 0; i < fat.size(); ++i) Put32(out, sectorAt(fatStart) + 4 * i, fat[i]);
    // DIFAT sectors: the FAT sectors after the first 109, 127 to a sector, then the next DIFAT sector.
    for (uint32_t d = 0; d < difSectors; ++d) {
        const size_t at = sectorAt(difStart + d);
        for (uint32_t k = 0; k < 127; ++k) {
            const uint32_t fatIndex = 109 + d * 127 + k;
            Put32(out, at + 4 * k, fatIndex < fatSectors ? fatStart + fatIndex : kFree);
        }
        Put32(out, at + 508, d + 1 < difSectors ? difStart + d + 1 : kEndOfChain);
    }
    return Status::Ok();
}

}  // namespace qv::sheet
