// Reads the workbook stream out of a compound file before freexl sees
// anything: the chains it takes (FAT, directory, mini FAT, the workbook's and
// the mini stream's) are walked first, and a chain that loops, leaves the file
// or is shorter than its stream fails here with its own message.
#include <cstring>
#include <vector>

#include "client/platform/spreadsheet/ReaderInternal.h"

namespace qv::sheet {
namespace {

constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
constexpr size_t kMiniSector = 64;

uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t U16(const std::string& b, size_t at) {
    uint16_t v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
}

Status Broken(const std::string& what) { return Status::Error("文件的扇区链已损坏：" + what); }

struct Cfb {
    const std::string& b;
    size_t ss = 512;
    uint32_t sectors = 0;
    std::vector<uint32_t> fat;

    size_t at(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * ss; }

    // The chain from start in table t (each entry the next link), as a list.
    Status walk(const std::vector<uint32_t>& t, uint32_t start, uint32_t limit, const char* what,
                std::vector<uint32_t>* chain) const {
        std::vector<bool> seen(limit, false);
        for (uint32_t s = start; s != kEnd;) {
            if (s >= limit || s >= t.size()) return Broken(std::string(what) + "超出文件范围");
            if (seen[s]) return Broken(std::string(what) + "循环");
            seen[s] = true;
            chain->push_back(s);
            s = t[s];
        }
        return Status::Ok();
    }

    // The first size bytes of the sectors of a chain (each sector wholly inside the file).
    std::string gather(const std::string& from, const std::vector<uint32_t>& chain, size_t unit, size_t base,
                       uint32_t size) const {
        std::string out;
        out.reserve(size);
        for (uint32_t s : chain) {
            if (out.size() >= size) break;
            const size_t off = base + static_cast<size_t>(s) * unit;
            const size_t n = std::min<size_t>(unit, size - out.size());
            if (off + n > from.size()) return std::string();
            out.append(from, off, n);
        }
        return out;
    }
};

// The names freexl looks for, compared as the container compares names
// (without regard to the case of ASCII letters).
bool NameIs(const std::string& b, size_t entry, const char* name) {
    const size_t n = std::strlen(name);
    if (U16(b, entry + 0x40) != (n + 1) * 2) return false;
    for (size_t i = 0; i < n; ++i) {
        uint16_t c = U16(b, entry + 2 * i);
        if (c >= 'a' && c <= 'z') c = static_cast<uint16_t>(c - 32);
        char w = name[i];
        if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 32);
        if (c != static_cast<uint16_t>(w)) return false;
    }
    return true;
}

}  // namespace

Status ReadCompoundWorkbook(const std::string& b, CfbStream& workbook) {
    if (b.size() < 512) return Status::Error("文件被截断或已损坏");
    Cfb f{b, 512, 0, {}};
    const uint16_t shift = U16(b, 0x1E);
    if (shift != 9 && shift != 12) return Status::Error("文件头已损坏");
    f.ss = size_t{1} << shift;
    if (b.size() < f.ss) return Status::Error("文件被截断或已损坏");
    f.sectors = static_cast<uint32_t>((b.size() - f.ss + f.ss - 1) / f.ss);
    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const uint32_t s = U32(b, 0x4C + 4 * i);
        if (s == kFree) break;
        fatSectors.push_back(s);
    }
    uint32_t difat = U32(b, 0x44);
    for (uint32_t n = 0; difat != kEnd && difat != kFree; ++n) {
        if (difat >= f.sectors || n > f.sectors) return Broken("DIFAT");
        const size_t base = f.at(difat), per = f.ss / 4 - 1;
        for (size_t i = 0; i < per; ++i) {
            const uint32_t s = U32(b, base + 4 * i);
            if (s != kFree) fatSectors.push_back(s);
        }
        difat = U32(b, base + 4 * per);
    }
    if (fatSectors.size() > f.sectors) return Broken("FAT");
    for (uint32_t s : fatSectors) {
        if (s >= f.sectors || f.at(s) + f.ss > b.size()) return Broken("FAT超出文件范围");
        for (size_t i = 0; i < f.ss / 4; ++i) f.fat.push_back(U32(b, f.at(s) + 4 * i));
    }
    std::vector<uint32_t> dir;
    if (auto s = f.walk(f.fat, U32(b, 0x30), f.sectors, "目录", &dir); !s) return s;
    const uint32_t cutoff = U32(b, 0x38);
    std::vector<uint32_t> miniFatChain, miniFat;
    if (U32(b, 0x3C) != kEnd) {
        if (auto s = f.walk(f.fat, U32(b, 0x3C), f.sectors, "MiniFAT", &miniFatChain); !s) return s;
        for (uint32_t s : miniFatChain)
            for (size_t i = 0; i < f.ss / 4; ++i) miniFat.push_back(U32(b, f.at(s) + 4 * i));
    }
    // Only the workbook's stream (and the mini stream holding it) is walked and read: freexl
    // gets a container of our own around it, so the other streams never reach it.
    struct Entry {
        uint32_t start = kEnd, size = 0;
        bool seen = false;
    } book, book5, root;
    for (uint32_t d : dir) {
        for (size_t e = 0; e < f.ss / 128; ++e) {
            const size_t base = f.at(d) + e * 128;
            if (base + 128 > b.size()) return Status::Error("文件被截断或已损坏");
            const uint8_t type = static_cast<uint8_t>(b[base + 0x42]);
            Entry* keep = type == 5                                 ? &root
                          : type == 2 && NameIs(b, base, "Workbook") ? &book
                          : type == 2 && NameIs(b, base, "Book")     ? &book5
                                                                     : nullptr;
            if (keep && !keep->seen) *keep = Entry{U32(b, base + 0x74), U32(b, base + 0x78), true};
        }
    }
    const Entry& w = book.seen ? book : book5;
    if (!w.seen || w.size == 0) return Status::Error("文件中没有可读的工作簿");
    workbook.name = book.seen ? "Workbook" : "Book";
    std::vector<uint32_t> chain;
    if (w.size < cutoff) {
        if (!root.seen) return Broken("根存储");
        std::vector<uint32_t> rootChain;
        if (auto s = f.walk(f.fat, root.start, f.sectors, "根存储", &rootChain); !s) return s;
        if (auto s = f.walk(miniFat, w.start, static_cast<uint32_t>(miniFat.size()), "小数据流", &chain); !s) return s;
        if (static_cast<uint64_t>(chain.size()) * kMiniSector < w.size) return Broken("数据流比声明的短");
        const std::string ministream = f.gather(b, rootChain, f.ss, f.ss, root.size);
        workbook.data = f.gather(ministream, chain, kMiniSector, 0, w.size);
    } else {
        if (auto s = f.walk(f.fat, w.start, f.sectors, "数据流", &chain); !s) return s;
        if (static_cast<uint64_t>(chain.size()) * f.ss < w.size) return Broken("数据流比声明的短");
        workbook.data = f.gather(b, chain, f.ss, f.ss, w.size);
    }
    if (workbook.data.size() != w.size) return Status::Error("文件被截断或已损坏");
    return Status::Ok();
}

}  // namespace qv::sheet
