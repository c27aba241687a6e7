/*
 * Finds the worksheets of an .xlsx package and turns the XML of each into typed cells, streaming
 * through SAX handlers without building a tree. The sheet list comes from joining the sheets in
 * the workbook part with the relationships part by id; each sheet's XML then goes through a state
 * machine that hands finished cells to a SheetBuilder. In every handler, attributes arrive before
 * the start_element they belong to, so they are parked, used and cleared there. Shared strings,
 * number formats and the date origin must be in the context before cells are read. Handlers report
 * errors by throwing, and the functions that run the parser turn them into a Status.
 */
#include "client/platform/spreadsheet/XlsxSheets.h"

#include <orcus/sax_parser.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "common/TextForms.h"

namespace qv::sheet {
namespace {

// Leaves the SAX callbacks, which return nothing, with a message for the user. It is caught before
// std::exception so that the text is not prefixed as file damage.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A handler that takes nothing: the parts of a workbook we read name only what they need.
struct Quiet : orcus::sax_handler {};

// xl/workbook.xml: the sheets' names and relationship ids, in order.
struct WorkbookList : Quiet {
    struct Entry {
        std::string name, id;
    };
    std::vector<Entry> sheets;
    std::string name, id;
    void attribute(const orcus::sax::parser_attribute& a) {
        // The sheet's name is a plain attribute while its relationship id is a namespaced one
        // (r:id), so the namespace decides which is taken.
        if (a.name == "name" && a.ns.empty()) name = a.value;
        else if (a.name == "id" && !a.ns.empty()) id = a.value;
    }
    void start_element(const orcus::sax::parser_element& e) {
        if (e.name == "sheet") {
            if (sheets.size() >= 4096) throw Stop("工作表过多");
            sheets.push_back({name, id});
        }
        // Cleared after every element, not just after sheets: others such as definedName also have
        // a name, which would otherwise pass to a following sheet that lacks one.
        name.clear();
        id.clear();
    }
};

// xl/_rels/workbook.xml.rels: where each relationship id points.
struct Relationships : Quiet {
    struct Entry {
        std::string id, type, target;
    };
    std::vector<Entry> list;
    Entry pending;
    void attribute(const orcus::sax::parser_attribute& a) {
        if (a.name == "Id") pending.id = a.value;
        else if (a.name == "Type") pending.type = a.value;
        else if (a.name == "Target") pending.target = a.value;
    }
    void start_element(const orcus::sax::parser_element& e) {
        if (e.name == "Relationship") {
            if (list.size() >= 100000) throw Stop("工作簿的关系过多");
            list.push_back(pending);
        }
        // A relationship that lacks an attribute gets an empty string, not the value of the one
        // before.
        pending = {};
    }
};

// Inflates one part and runs a handler over it. A missing part is an error only when required;
// otherwise the handler stays empty and the result is Ok.
template <class Handler>
Status ParsePart(zip::GuardedZip& zip, const std::string& name, Handler& handler, bool required) {
    const zip::ZipEntry* entry = zip.find(name);
    if (!entry) return required ? Status::Error("压缩包中没有" + name) : Status::Ok();
    std::string xml;
    if (auto r = zip.extract(*entry, xml); !r) return Status::Error(r.reason);
    try {
        // The parser calls the handler through its template type, so the methods of the derived
        // handlers hide the empty inherited ones without being virtual. Handler must be the
        // concrete type.
        orcus::sax_parser<Handler> parser(xml.data(), xml.size(), handler);
        parser.parse();
    } catch (const Stop& e) {
        return Status::Error(e.what());
    } catch (const std::exception& e) {
        return Status::Error(std::string("工作簿已损坏：") + e.what());
    }
    return Status::Ok();
}

// A target relative to xl/ (or absolute from the package root) as a zip entry name.
std::string PartPath(const std::string& target) {
    // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both end up as
    // "xl/worksheets/sheet1.xml", and "../other/s.xml" as "other/s.xml".
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : "xl/" + target;
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = path.find('/', at);
        const std::string piece = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (piece == "..") {
            // A ".." at the root has nothing to remove and is ignored, so the result never climbs
            // out of the package.
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// The size test comes first, as the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "B3" (or "$B$3") as 0-based row and column; false when it is no cell address.
bool CellAddress(std::string_view a, int64_t& row, int64_t& col) {
    size_t i = 0;
    if (i < a.size() && a[i] == '$') ++i;
    int64_t c = 0, r = 0;
    const size_t letters = i;
    while (i < a.size() && ((a[i] >= 'A' && a[i] <= 'Z') || (a[i] >= 'a' && a[i] <= 'z'))) {
        c = c * 26 + ((a[i] | 0x20) - 'a' + 1);
        // Keeps the next multiplication by 26 in range however many letters follow.
        if (c > 0x7FFFFFFF / 26) return false;
        ++i;
    }
    // Tested before the second "$" is skipped, so an address without a column, such as "$5", is
    // refused.
    if (i == letters) return false;
    if (i < a.size() && a[i] == '$') ++i;
    const size_t digits = i;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') {
        r = r * 10 + (a[i] - '0');
        if (r > 0x7FFFFFFF) return false;
        ++i;
    }
    if (i == digits || i != a.size() || r == 0) return false;
    // Written only on success: "AB12" gives row 11, column 27, and a refused address leaves the
    // caller's values alone.
    row = r - 1;
    col = c - 1;
    return true;
}

std::optional<double> Number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    // The file's "." whatever the reader's locale.
    return ParseFloat(s);
}

// Tracks its place in the XML with nested flags: a cell counts only inside a row, a row only
// inside sheetData. Text gathers while a cell is open, and the cell is built and stored at its end
// tag, when type, style and value are all known. The context and the builder are held by reference
// and must outlive it.
class CellReader : public Quiet {
public:
    CellReader(const XlsxCellContext& context, const ReadLimits& limits, SheetBuilder& sheet)
        : context_(context), sheet_(sheet), maxBytes_(4 * static_cast<size_t>(limits.maxCellChars) + 4),
          maxCellChars_(limits.maxCellChars) {}

    void attribute(const orcus::sax::parser_attribute& a) {
        // An attribute from another namespace may share the name r, t or s and must not be taken
        // for the cell's own.
        if (!a.ns.empty()) return;
        if (a.name == "r") attrR_ = a.value;
        else if (a.name == "t") attrT_ = a.value;
        else if (a.name == "s") attrS_ = a.value;
    }
    void start_element(const orcus::sax::parser_element& e) {
        const std::string_view n = e.name;
        if (n == "sheetData") inData_ = true;
        else if (inData_ && n == "row") startRow();
        else if (inRow_ && n == "c") startCell();
        else if (inCell_ && n == "v") inV_ = true;
        else if (inCell_ && n == "f") hasFormula_ = true;
        else if (inCell_ && n == "is") inIs_ = true;
        else if (inIs_ && n == "rPh") inPhonetic_ = true;  // the reading aid above the text, not the text
        else if (inIs_ && n == "t") inT_ = true;
        // Whatever the element was, its attributes end here, so an element without r, t or s never
        // sees those of an earlier one.
        attrR_.clear();
        attrT_.clear();
        attrS_.clear();
    }
    void end_element(const orcus::sax::parser_element& e) {
        const std::string_view n = e.name;
        if (n == "sheetData") inData_ = false;
        else if (inRow_ && !inCell_ && n == "row") inRow_ = false;
        else if (inCell_ && n == "c") endCell();
        else if (inV_ && n == "v") inV_ = false;
        else if (inIs_ && n == "is") inIs_ = false;
        else if (inPhonetic_ && n == "rPh") inPhonetic_ = false;
        else if (inT_ && n == "t") inT_ = false;
    }
    void characters(std::string_view s, bool) {
        // Text may come in several pieces, so it is appended. In <f>A1+1</f><v>5</v> only "5" is
        // kept, since the formula sets no text flag; several t runs of an inline string are
        // joined.
        if (inV_) append(value_, s);
        else if (inT_ && !inPhonetic_) append(inline_, s);
    }

private:
    void append(std::string& to, std::string_view s) {
        // Checked before the copy, so neither buffer exceeds maxBytes_ even when the text comes in
        // many small pieces.
        if (to.size() + s.size() > maxBytes_)
            throw Stop("单元格的内容超过" + std::to_string(maxCellChars_) + "个字符");
        to.append(s);
    }
    void startRow() {
        inRow_ = true;
        // A row without a number follows the one before it; row_ starts at -1, so the first such
        // row is row 0. With r="5" it is row 4.
        int64_t r = row_ + 1;
        if (!attrR_.empty()) {
            const auto n = ParseInt(attrR_);
            if (!n || *n < 1 || *n > 0x7FFFFFFF) throw Stop("行号错误：" + attrR_);
            r = *n - 1;
        }
        row_ = r;
        // Makes the first cell without an address land in column 0.
        col_ = -1;
    }
    void startCell() {
        inCell_ = true;
        hasFormula_ = false;
        // Needed for each cell, also because cell() may have moved the old text out and left the
        // string in an unspecified state.
        value_.clear();
        inline_.clear();
        // Copied now, because a later <f t="shared"> inside the cell parks its own t in attrT_.
        type_ = attrT_;
        // A cell that names no style uses the first xf.
        xf_ = 0;
        if (!attrS_.empty()) {
            const auto n = ParseInt(attrS_);
            if (!n || *n < 0) throw Stop("单元格的格式错误：" + attrS_);
            xf_ = static_cast<size_t>(*n);
        }
        // The defaults put a cell without an address right after the previous one: after C5 comes
        // D5.
        int64_t r = row_, c = col_ + 1;
        if (!attrR_.empty() && !CellAddress(attrR_, r, c)) throw Stop("单元格地址错误：" + attrR_);
        // Kept apart from row_, so an address that names another row moves this cell only and does
        // not disturb the numbering of rows after it.
        cellRow_ = r;
        col_ = c;
    }
    void endCell() {
        // Drops the inner flags together, so nothing left open in this cell can collect text for
        // the next.
        inCell_ = inV_ = inIs_ = inT_ = inPhonetic_ = false;
        // The builder may refuse the cell; its message then travels out as a Stop.
        if (auto s = sheet_.put(cellRow_, col_, cell()); !s) throw Stop(s.message());
    }
    // Call it once per cell, as it moves the gathered text away. An empty value gives an empty
    // cell for shared strings, errors, booleans, dates and numbers.
    Cell cell() {
        if (type_ == "inlineStr") return TextCell(std::move(inline_));
        if (type_ == "s") {
            if (value_.empty()) return Cell{};
            const auto i = ParseInt(value_);
            // The sign is tested before the unsigned comparison. A pool of 3 strings accepts 0 to
            // 2.
            if (!i || *i < 0 || static_cast<uint64_t>(*i) >= context_.strings->size())
                throw Stop("共享字符串的序号超出范围");
            // A copy, since other cells may name the same pool entry.
            return TextCell(std::string(context_.strings->at(static_cast<size_t>(*i))));
        }
        if (type_ == "str") return TextCell(std::move(value_));
        if (type_ == "e") return value_.empty() ? Cell{} : ErrorCell(std::move(value_));
        if (type_ == "b") {
            if (value_.empty()) return Cell{};
            if (value_ == "1" || value_ == "true") return BoolCell(true);
            if (value_ == "0" || value_ == "false") return BoolCell(false);
            throw Stop("单元格的逻辑值无效：" + value_);
        }
        if (type_ == "d") return IsoDate();
        // An unknown type stops the import, so its value is not misread as a number. No type at
        // all means a number.
        if (!type_.empty() && type_ != "n") throw Stop("单元格的类型无法识别：" + type_);
        if (value_.empty()) return Cell{};  // a formula not yet calculated
        const auto v = Number(value_);
        if (!v) throw Stop("单元格的数值无效");
        return NumberOrDate(*v);
    }
    // "2024-03-05T14:30:15" (a fraction of a second and a zone are dropped).
    Cell IsoDate() {
        if (value_.empty()) return Cell{};
        std::string t = value_;
        // The search starts at 10, just past "2024-03-05"; for a shorter value it finds nothing.
        // "2024-03-05T14:30:15.250Z" loses the Z here, then ".250", and reaches ParseDateTime as
        // "2024-03-05 14:30:15".
        if (const size_t z = t.find_first_of("Z+", 10); z != std::string::npos) t.resize(z);
        if (const size_t dot = t.find('.'); dot != std::string::npos) t.resize(dot);
        const size_t tPos = t.find('T');
        if (tPos != std::string::npos) t[tPos] = ' ';
        const auto when = ParseDateTime(t);
        if (!when) throw Stop("单元格的日期无效");
        // Midnight counts as no time of day, so "2024-03-05T00:00:00" gives the same cell as
        // "2024-03-05".
        return DateCell(*when, tPos != std::string::npos && when->timeOfDayMsecs() != 0);
    }
    Cell NumberOrDate(double serial) {
        // The file stores dates as plain numbers, so only the format behind xf_ can tell them
        // apart. Without a lookup function the default shape is used.
        return SerialCell(serial, context_.shapeOfXf ? context_.shapeOfXf(xf_) : DateShape{}, context_.epochOffset);
    }

    const XlsxCellContext& context_;
    SheetBuilder& sheet_;
    const size_t maxBytes_;
    const int maxCellChars_;
    std::string attrR_, attrT_, attrS_;
    bool inData_ = false, inRow_ = false, inCell_ = false, inV_ = false, inIs_ = false, inT_ = false,
         inPhonetic_ = false, hasFormula_ = false;
    // All 0-based; -1 means that nothing has been read yet, so that adding 1 gives the first
    // position.
    int64_t row_ = -1, col_ = -1, cellRow_ = 0;
    std::string type_, value_, inline_;
    size_t xf_ = 0;
};

}  // namespace

// Keeps all strings in one buffer and only their end offsets beside it: "ab", "" and "cde" give
// "abcde" with ends 2, 2, 5, and each string starts where the one before ends. Both limits are
// tested first, so a refused string leaves the pool unchanged.
Status StringPool::add(std::string_view s) {
    if (static_cast<int64_t>(ends_.size()) >= limits_.maxCellsPerSheet)
        return Status::Error("共享字符串超过" + std::to_string(limits_.maxCellsPerSheet) + "个");
    if (bytes_.size() + s.size() > limits_.maxTextBytesPerSheet) return TooMuchText(limits_);
    bytes_.append(s);
    ends_.push_back(bytes_.size());
    return Status::Ok();
}

// Lists the worksheets in workbook order. The relationships part may be absent; then no sheet can
// be resolved and the list stays empty without an error.
Status ReadXlsxSheetList(zip::GuardedZip& zip, std::vector<XlsxSheetPart>& sheets) {
    WorkbookList book;
    if (auto s = ParsePart(zip, "xl/workbook.xml", book, true); !s) return s;
    Relationships rels;
    if (auto s = ParsePart(zip, "xl/_rels/workbook.xml.rels", rels, false); !s) return s;
    for (const auto& entry : book.sheets) {
        // If an id occurs more than once, the last relationship with it wins.
        const Relationships::Entry* rel = nullptr;
        for (const auto& r : rels.list)
            if (r.id == entry.id) rel = &r;
        // Chart sheets and dialog sheets hold no cells to import.
        if (!rel || !EndsWith(rel->type, "/worksheet")) continue;
        const std::string path = PartPath(rel->target);
        // Checked here so that the caller can look up every listed path without testing for a
        // missing entry.
        if (!zip.find(path)) return Status::Error("压缩包中没有工作表“" + entry.name + "”（" + path + "）");
        sheets.push_back({entry.name, path});
    }
    return Status::Ok();
}

// Cells stored before an error stay in the builder, so the caller should drop it when this fails.
Status ReadXlsxSheetCells(std::string_view xml, const XlsxCellContext& context, const ReadLimits& limits,
                          SheetBuilder& sheet) {
    CellReader reader(context, limits, sheet);
    try {
        orcus::sax_parser<CellReader> parser(xml.data(), xml.size(), reader);
        parser.parse();
    } catch (const Stop& e) {
        return Status::Error(e.what());
    } catch (const std::bad_alloc&) {
        // Running out of memory gets its own message, as it says nothing about the file being
        // damaged.
        return Status::Error("内存不足，工作簿过大");
    } catch (const std::exception& e) {
        return Status::Error(std::string("工作簿已损坏：") + e.what());
    }
    return Status::Ok();
}

}  // namespace qv::sheet
