// Walks every record of a BIFF5/BIFF8 workbook stream before freexl parses
// it: freexl trusts the lengths inside records (a string running past its
// record makes it read past its own buffers), so each length it would follow
// is checked against the record that holds it.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <optional>
#include <unordered_set>
#include <vector>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "client/platform/spreadsheet/XlsWriter.h"

namespace qv::sheet {
namespace {

enum : uint16_t {
    kBof = 0x0809, kContinue = 0x003C, kSst = 0x00FC, kBoundSheet = 0x0085, kFormat = 0x041E, kFont = 0x0031,
    kLabel = 0x0204, kRString = 0x00D6, kString = 0x0207, kCodePage = 0x0042, kDateMode = 0x0022,
    kDimension = 0x0200, kXf = 0x00E0, kNumber = 0x0203, kRk = 0x027E, kLabelSst = 0x00FD, kBoolErr = 0x0205,
    kFormula = 0x0006, kBlank = 0x0201, kMulRk = 0x00BD, kMulBlank = 0x00BE, kEof = 0x000A,
};

constexpr uint16_t kGlobals = 0x0005, kWorksheet = 0x0010;  // the BOF's kinds of substream

bool IsCell(uint16_t type) {
    switch (type) {
        case kNumber: case kRk: case kLabelSst: case kLabel: case kRString: case kBoolErr: case kFormula:
        case kBlank: case kMulRk: case kMulBlank: return true;
        default: return false;
    }
}

Status Damaged(const char* what) { return Status::Error(std::string("工作簿的记录已损坏：") + what); }
const char* kPastRecord = "文字超出记录";

struct Record {
    uint16_t type = 0;
    size_t at = 0;  // offset of the header in the stream
    const unsigned char* data = nullptr;
    size_t size = 0;
    uint16_t u16(size_t i) const { return i + 2 <= size ? static_cast<uint16_t>(data[i] | data[i + 1] << 8) : 0; }
    uint8_t u8(size_t i) const { return i < size ? data[i] : 0; }
    size_t next() const { return at + 4 + size; }
};

// The record whose header starts at `at`, or nothing when the header or the
// record's data runs past the end of the stream.
std::optional<Record> RecordAt(const std::string& stream, size_t at) {
    if (at + 4 > stream.size()) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(stream.data()) + at;
    Record r;
    r.type = static_cast<uint16_t>(p[0] | p[1] << 8);
    r.size = static_cast<size_t>(p[2] | p[3] << 8);
    r.at = at;
    r.data = p + 4;
    if (r.next() > stream.size()) return std::nullopt;
    return r;
}

// Bytes of a record and the CONTINUE records right after it, read as the
// format splits them: a string's characters resume after a new flags byte.
// The stream's records were all found inside it before.
class Segments {
public:
    Segments(const std::string& stream, const Record& first, size_t skip) {
        parts_.push_back({first.data + skip, first.size - skip});
        for (auto r = RecordAt(stream, first.next()); r && r->type == kContinue; r = RecordAt(stream, r->next()))
            parts_.push_back({r->data, r->size});
    }
    bool bytes(size_t n, uint32_t* value = nullptr, std::string* raw = nullptr) {
        uint32_t v = 0;
        for (size_t k = 0; k < n; ++k) {
            if (!next()) return false;
            if (k < 4) v |= static_cast<uint32_t>(parts_[part_].p[off_]) << (8 * k);
            if (raw) raw->push_back(static_cast<char>(parts_[part_].p[off_]));
            ++off_;
        }
        if (value) *value = v;
        return true;
    }
    // cch characters of width 1 or 2 (by flags), plus the rich-text runs and extension the
    // flags announce; with text given, the characters go there.
    bool string(uint32_t cch, uint8_t flags, bool rich, std::u16string* text = nullptr) {
        uint32_t runs = 0, ext = 0;
        if (rich && (flags & 0x08) && !bytes(2, &runs)) return false;
        if (rich && (flags & 0x04) && !bytes(4, &ext)) return false;
        size_t width = (flags & 1) ? 2 : 1;
        while (cch > 0) {
            if (off_ >= parts_[part_].n) {
                if (part_ + 1 >= parts_.size()) return false;
                ++part_;
                off_ = 0;
                uint32_t f = 0;
                if (!bytes(1, &f)) return false;
                width = (f & 1) ? 2 : 1;
                continue;
            }
            const size_t take = std::min<size_t>(cch, (parts_[part_].n - off_) / width);
            if (take == 0) {  // half a character at the end of a part
                off_ = parts_[part_].n;
                continue;
            }
            if (text) {
                const unsigned char* p = parts_[part_].p + off_;
                for (size_t k = 0; k < take; ++k)
                    text->push_back(width == 2 ? static_cast<char16_t>(p[2 * k] | p[2 * k + 1] << 8)
                                               : static_cast<char16_t>(p[k]));
            }
            off_ += take * width;
            cch -= static_cast<uint32_t>(take);
        }
        return skip(static_cast<size_t>(runs) * 4) && skip(ext);
    }

private:
    struct Part {
        const unsigned char* p;
        size_t n;
    };
    bool next() {
        while (off_ >= parts_[part_].n) {
            if (part_ + 1 >= parts_.size()) return false;
            ++part_;
            off_ = 0;
        }
        return true;
    }
    bool skip(size_t n) {
        while (n > 0) {
            if (!next()) return false;
            const size_t take = std::min(n, parts_[part_].n - off_);
            off_ += take;
            n -= take;
        }
        return true;
    }
    std::vector<Part> parts_;
    size_t part_ = 0, off_ = 0;
};

// A string inside one record: its count of cntBytes at `at`, then (BIFF8) a flags byte.
bool StringFits(const Record& r, size_t at, size_t cntBytes, bool biff8) {
    if (at + cntBytes + (biff8 ? 1 : 0) > r.size) return false;
    const size_t cch = cntBytes == 1 ? r.u8(at) : r.u16(at);
    if (!biff8) return at + cntBytes + cch <= r.size;
    const uint8_t flags = r.u8(at + cntBytes);
    size_t need = at + cntBytes + 1 + cch * ((flags & 1) ? 2 : 1);
    if (flags & 0x08) need += 2;
    if (flags & 0x04) need += 4;
    return need <= r.size;
}

size_t MinimumSize(uint16_t type, bool biff8) {
    switch (type) {
        case kBof: return 4;
        case kCodePage: case kDateMode: return 2;
        case kDimension: return biff8 ? 14 : 10;
        case kXf: return biff8 ? 20 : 16;
        case kNumber: return 14;
        case kRk: case kLabelSst: return 10;
        case kBoolErr: return 8;
        case kFormula: return 20;
        case kBlank: case kMulRk: case kMulBlank: return 6;
        case kBoundSheet: return biff8 ? 8 : 7;
        case kFormat: return biff8 ? 5 : 3;
        case kFont: return biff8 ? 16 : 15;
        case kLabel: case kRString: return biff8 ? 9 : 8;
        case kString: return biff8 ? 3 : 2;
        case kSst: return 8;
        default: return 0;
    }
}

// "#DIV/0!" and the other error values by their codes.
std::string ErrorText(uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        default: return "#N/A";
    }
}

// Whether a BIFF8 formula's expression ends in a text: a text constant, a "&", or a
// function that gives text. Tokens it does not know end the walk with false.
bool GivesText(const Record& r) {
    static const uint16_t kTextFunctions[] = {13,  14,  30,  31,  48,  111, 112, 113, 114,
                                              115, 116, 118, 119, 120, 130, 162, 336};
    const size_t cce = r.u16(20);
    size_t at = 22;
    const size_t end = std::min(r.size, at + cce);
    bool text = false;
    while (at < end) {
        const uint8_t t = r.u8(at);
        const uint8_t base = t >= 0x20 ? static_cast<uint8_t>((t & 0x1F) | 0x20) : t;
        const bool before = text;
        text = false;
        size_t n = 0;
        switch (base) {
            case 0x01: case 0x02: n = 4; break;
            case 0x08: text = true; break;  // &
            case 0x17: {  // a text constant
                if (at + 2 >= end) return false;
                const size_t cch = r.u8(at + 1);
                n = 2 + cch * ((r.u8(at + 2) & 1) ? 2 : 1);
                text = true;
                break;
            }
            case 0x19: {  // attributes; CHOOSE carries its jump table
                if (at + 3 >= end) return false;
                n = 3;
                if (r.u8(at + 1) & 0x04) n += (static_cast<size_t>(r.u16(at + 2)) + 1) * 2;
                text = before;  // spaces and the like leave the value as it was
                break;
            }
            case 0x1C: case 0x1D: n = 1; break;
            case 0x1E: n = 2; break;
            case 0x1F: n = 8; break;
            case 0x20: n = 7; break;
            case 0x21: case 0x22: {
                const uint16_t id = static_cast<uint16_t>(r.u16(at + (base == 0x21 ? 1 : 2)) & 0x7FFF);
                n = base == 0x21 ? 2 : 3;
                for (uint16_t f : kTextFunctions) text = text || f == id;
                break;
            }
            case 0x23: case 0x24: case 0x2A: case 0x2C: n = 4; break;
            case 0x25: case 0x2B: case 0x2D: n = 8; break;
            case 0x26: case 0x27: case 0x28: n = 6; break;
            case 0x29: n = 2; break;
            case 0x39: case 0x3A: case 0x3C: n = 6; break;
            case 0x3B: case 0x3D: n = 10; break;
            default:
                if (t >= 0x03 && t <= 0x16) break;  // operators and parentheses
                return false;
        }
        at += 1 + n;
    }
    return text && at == end;
}

// The value of an RK number: a 30-bit integer or the top of a double, perhaps divided by 100.
double RkValue(uint32_t rk) {
    double v = 0;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100 : v;
}

// What the walk keeps of the globals to turn the cells freexl reads wrongly into
// cells: the number formats of the cell formats and the date system.
struct OwnCellSink {
    XlsOwnCells* out = nullptr;
    const ReadLimits* limits = nullptr;
    bool biff8 = true;
    uint16_t codePage = 1252;
    int64_t epochOffset = 25569;
    std::vector<uint16_t> xfFormat;
    std::unordered_map<uint16_t, std::string> formats;
    struct Entry {
        uint32_t offset;
        bool worksheet;
    };
    std::vector<Entry> entries;
    std::unordered_map<size_t, std::vector<XlsOwnCell>> byBof;
    std::unordered_map<size_t, uint64_t> textBytes;
    std::vector<XlsOwnCell>* current = nullptr;  // the worksheet being walked
    size_t currentBof = 0;
    bool pendingText = false;  // the last formula's text result follows in a STRING record

    DateShape shapeOfXf(uint16_t xf) const {
        if (xf >= xfFormat.size()) return {};
        const uint16_t id = xfFormat[xf];
        if (auto it = formats.find(id); it != formats.end()) return DateShapeOfFormat(it->second);
        return DateShapeOfBuiltIn(id);
    }
    bool booleanFormat(uint16_t xf) const {
        if (xf >= xfFormat.size()) return false;
        const auto it = formats.find(xfFormat[xf]);
        return it != formats.end() && it->second == kXlsBooleanFormat;
    }
    Status add(uint32_t row, uint32_t col, Cell cell) {
        if (!current) return Status::Ok();
        if (static_cast<int64_t>(current->size()) >= limits->maxCellsPerSheet) return TooManyCells(*limits);
        uint64_t& bytes = textBytes[currentBof];
        bytes += cell.text.size() + cell.display.size();
        if (bytes > limits->maxTextBytesPerSheet) return TooMuchText(*limits);
        current->push_back({row, col, std::move(cell)});
        return Status::Ok();
    }
    Status formula(const Record& r) {
        pendingText = false;
        const uint32_t row = r.u16(0), col = r.u16(2);
        const uint16_t xf = r.u16(4);
        const unsigned char* res = r.data + 6;
        if (res[6] == 0xFF && res[7] == 0xFF) {
            switch (res[0]) {
                case 0: pendingText = true; return add(row, col, TextCell(""));
                case 1: return add(row, col, BoolCell(res[2] != 0));
                case 2: return add(row, col, ErrorCell(ErrorText(res[2])));
                default: return Status::Ok();  // an empty text
            }
        }
        // A text formula whose file holds a number in place of its text (some programs save
        // no text results in .xls): its value is not in the file, so the cell is not guessed.
        if (biff8 && GivesText(r))
            return Status::Error("第" + std::to_string(row + 1) + "行第" + std::to_string(col + 1) +
                                 "列的公式没有在文件中保存计算结果，请在表格程序中打开后另存为.xlsx文件再导入");
        double v = 0;
        std::memcpy(&v, res, 8);
        if (!std::isfinite(v)) return Status::Ok();
        return add(row, col, SerialCell(v, shapeOfXf(xf), epochOffset));
    }
    // freexl gives a BOOLERR cell's byte as a number, the error codes too.
    Status boolErr(const Record& r) {
        const uint8_t value = r.u8(6);
        if (r.u8(7) == 0) return add(r.u16(0), r.u16(2), BoolCell(value != 0));
        return add(r.u16(0), r.u16(2), ErrorCell(ErrorText(value)));
    }
    // A number in the boolean format is how our writer keeps a boolean; a program
    // that saves the file again may turn it into an RK number.
    Status number(const Record& r) {
        const uint32_t row = r.u16(0);
        auto one = [&](uint32_t col, uint16_t xf, double v) {
            if (!booleanFormat(xf) || !std::isfinite(v)) return Status::Ok();
            return add(row, col, BoolCell(v != 0));
        };
        auto rkAt = [&](size_t at) {
            uint32_t rk = 0;
            std::memcpy(&rk, r.data + at, 4);
            return RkValue(rk);
        };
        if (r.type == kNumber) {
            double v = 0;
            std::memcpy(&v, r.data + 6, 8);
            return one(r.u16(2), r.u16(4), v);
        }
        if (r.type == kRk) return one(r.u16(2), r.u16(4), rkAt(6));
        // MULRK: the first column, then a format and a number for each column.
        const uint32_t first = r.u16(2);
        for (size_t k = 0; 4 + 6 * k + 6 <= r.size - 2; ++k)
            if (auto s = one(first + static_cast<uint32_t>(k), r.u16(4 + 6 * k), rkAt(4 + 6 * k + 2)); !s) return s;
        return Status::Ok();
    }
    void text(std::string t) {
        if (!pendingText || !current || current->empty()) return;
        pendingText = false;
        current->back().cell = TextCell(std::move(t));
    }
    void finish() {
        for (const auto& e : entries) {
            XlsSheetOwnCells sheet;
            sheet.worksheet = e.worksheet;
            if (auto it = byBof.find(e.offset); it != byBof.end()) sheet.cells = std::move(it->second);
            out->push_back(std::move(sheet));
        }
    }
};

}  // namespace

Status CheckBiffStream(const std::string& stream, const ReadLimits& limits, XlsOwnCells* ownCells) {
    // First every record's place (a sheet entry names the place of a BOF further on), then their contents.
    std::unordered_set<size_t> bofs;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        const auto r = RecordAt(stream, at);
        if (!r) return Damaged("记录超出数据流");
        if (r->type == kBof) bofs.insert(at);
        at = r->next();
    }
    const auto first = RecordAt(stream, 0);
    if (!first || first->type != kBof || first->size < 4) return Status::Error("文件中没有可读的工作簿");
    const uint16_t version = first->u16(0);
    if (version != 0x0600 && version != 0x0500) return Status::Error("文件中没有可读的工作簿");
    const bool biff8 = version == 0x0600;
    const size_t maxRecord = biff8 ? 8224 : 2080;
    OwnCellSink results;
    results.out = ownCells;
    results.limits = &limits;
    results.biff8 = biff8;

    // The substreams open at this record (a chart's may sit inside a worksheet's):
    // freexl sizes a sheet's cells by its one DIMENSIONS record, so each cell must lie inside it.
    struct Substream {
        uint16_t kind = 0;
        bool sized = false;
        uint32_t rows = 0, cols = 0;
        std::vector<bool> filled;  // rows x cols: a cell given twice makes freexl lose the first
    };
    std::vector<Substream> open;
    for (auto next = first; next; next = RecordAt(stream, next->next())) {
        const Record& r = *next;
        if (r.size > maxRecord) return Damaged("记录过长");
        if (r.size < MinimumSize(r.type, biff8)) return Damaged("记录过短");
        if (r.type == kBof) {
            // A chart inside a worksheet is as deep as substreams go; deeper is damage and
            // would keep a cell map open a level.
            if (open.size() >= 3) return Damaged("子数据流嵌套过深");
            open.push_back(Substream{r.u16(2), false, 0, 0, {}});
            // Worksheets follow the globals at the top level; a chart inside one is a level down.
            if (open.size() == 1 && open.back().kind == kWorksheet) {
                results.current = &results.byBof[r.at];
                results.currentBof = r.at;
            }
        }
        if (r.type == kEof && !open.empty()) {
            if (open.size() == 1) results.current = nullptr;
            open.pop_back();
        }
        Substream* sheet = !open.empty() && open.back().kind == kWorksheet ? &open.back() : nullptr;
        if (sheet && r.type == kDimension) {
            if (sheet->sized) return Damaged("工作表的尺寸记录重复");
            sheet->sized = true;
            uint32_t rows = r.u16(2);
            if (biff8) std::memcpy(&rows, r.data + 4, 4);
            sheet->rows = rows;
            sheet->cols = r.u16(biff8 ? 10 : 6);
            if (auto s = CheckSheetSize(sheet->rows, sheet->cols, limits); !s) return s;
            if (sheet->rows > (biff8 ? 65536u : 16384u) || sheet->cols > 256) return Damaged("工作表的尺寸超出格式的范围");
            sheet->filled.assign(static_cast<size_t>(sheet->rows) * sheet->cols, false);
        }
        if (sheet && IsCell(r.type)) {
            const bool many = r.type == kMulRk || r.type == kMulBlank;
            const uint32_t row = r.u16(0), first = r.u16(2), last = many ? r.u16(r.size - 2) : first;
            if (!sheet->sized || row >= sheet->rows || last >= sheet->cols || first > last)
                return Damaged("单元格在工作表范围之外");
            for (uint32_t col = first; col <= last; ++col) {
                auto cell = sheet->filled[static_cast<size_t>(row) * sheet->cols + col];
                if (cell) return Damaged("单元格重复");
                cell = true;
            }
            if (ownCells && open.size() == 1) {
                if (r.type == kFormula) {
                    if (auto s = results.formula(r); !s) return s;
                } else {
                    results.pendingText = false;  // a STRING record belongs to the formula right before it
                    Status s = Status::Ok();
                    if (r.type == kBoolErr) s = results.boolErr(r);
                    if (r.type == kNumber || r.type == kRk || r.type == kMulRk) s = results.number(r);
                    if (!s) return s;
                }
            }
        }
        if (ownCells && open.size() == 1 && open.back().kind == kGlobals) {
            if (r.type == kCodePage) results.codePage = r.u16(0);
            if (r.type == kDateMode && r.u16(0) == 1) results.epochOffset = 24107;  // day 0 is 1904-01-01
            if (r.type == kXf) results.xfFormat.push_back(r.u16(2));
            if (r.type == kFormat) {
                if (biff8) {
                    Segments seg(stream, r, 2);
                    uint32_t cch = 0, flags = 0;
                    std::u16string code;
                    if (seg.bytes(2, &cch) && seg.bytes(1, &flags) && seg.string(cch, static_cast<uint8_t>(flags), false, &code))
                        results.formats[r.u16(0)] = Utf16ToUtf8(code);
                } else if (3u + r.u8(2) <= r.size) {
                    results.formats[r.u16(0)] = std::string(reinterpret_cast<const char*>(r.data) + 3, r.u8(2));
                }
            }
            if (r.type == kBoundSheet) {
                uint32_t offset = 0;
                std::memcpy(&offset, r.data, 4);
                results.entries.push_back({offset, r.u8(5) == 0});
            }
        }
        switch (r.type) {
            case kBoundSheet: {
                uint32_t offset = 0;
                std::memcpy(&offset, r.data, 4);
                if (!bofs.count(offset)) return Damaged("工作表位置错误");
                if (!StringFits(r, 6, 1, biff8)) return Damaged(kPastRecord);
                break;
            }
            case kFormat:
                if (!StringFits(r, 2, biff8 ? 2 : 1, biff8)) return Damaged(kPastRecord);
                break;
            case kFont:
                if (!StringFits(r, 14, 1, biff8)) return Damaged(kPastRecord);
                break;
            case kLabel:
            case kRString:
                if (!StringFits(r, 6, 2, biff8)) return Damaged(kPastRecord);
                break;
            case kString: {
                // A long formula result may go on in CONTINUE records.
                Segments s(stream, r, 0);
                uint32_t cch = 0, flags = 0;
                if (!s.bytes(2, &cch) || (biff8 && !s.bytes(1, &flags))) return Damaged(kPastRecord);
                const bool wanted = ownCells && results.pendingText;
                std::u16string wide;
                std::string narrow;
                if (!(biff8 ? s.string(cch, static_cast<uint8_t>(flags), false, wanted ? &wide : nullptr)
                            : s.bytes(cch, nullptr, wanted ? &narrow : nullptr)))
                    return Damaged(kPastRecord);
                if (wanted) {
                    std::string t = biff8 ? Utf16ToUtf8(wide) : CodePageToUtf8(narrow, results.codePage);
                    if (t.size() > 4 * static_cast<size_t>(limits.maxCellChars) + 4)
                        return Status::Error("单元格的内容超过" + std::to_string(limits.maxCellChars) + "个字符");
                    results.text(std::move(t));
                }
                break;
            }
            case kSst: {
                uint32_t unique = 0;
                std::memcpy(&unique, r.data + 4, 4);
                Segments s(stream, r, 8);
                for (uint32_t n = 0; n < unique; ++n) {
                    uint32_t cch = 0, flags = 0;
                    if (!s.bytes(2, &cch) || !s.bytes(1, &flags) || !s.string(cch, static_cast<uint8_t>(flags), true))
                        return Status::Error("工作簿的字符串表已损坏");
                }
                break;
            }
            case kMulRk:
            case kMulBlank: {
                // The columns named first and last must match the cells the record holds.
                const size_t width = r.type == kMulRk ? 6 : 2;
                const uint16_t first = r.u16(2), last = r.u16(r.size - 2);
                if (last < first || (static_cast<size_t>(last - first) + 1) * width + 6 != r.size)
                    return Damaged("单元格记录与其列数不符");
                break;
            }
            default: break;
        }
    }
    if (ownCells) results.finish();
    return Status::Ok();
}

}  // namespace qv::sheet
