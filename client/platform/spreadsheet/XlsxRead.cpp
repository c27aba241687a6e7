// .xlsx: liborcus reads the workbook's shared strings, number formats and
// date system into our own import factory; the cells of each worksheet are
// read by our own pass over its part (XlsxSheets.cpp), which knows every cell
// type of the format and checks the limits on every cell. The zip is inflated
// once by the guarded reader first, so neither meets a part that inflates
// beyond the limits.
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "client/platform/spreadsheet/XlsxSheets.h"
#include "client/platform/zip/GuardedZip.h"

namespace qv::sheet {
namespace {

namespace ss = orcus::spreadsheet;
namespace si = orcus::spreadsheet::iface;

// Carries a message out of the liborcus callbacks, whose signatures leave no room for a Status.
// ReadXlsxBytes catches it ahead of std::exception and returns the text unchanged.
struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bridges the two error styles: a failed Status from our own helpers becomes a Stop that unwinds
// through the parser.
void Check(const Status& s) {
    if (!s) throw Stop(s.message());
}

// Resolves a cell's style index to a date shape in two steps: xf position to numFmtId, then
// numFmtId to format code. The setters only park values; a commit call stores them.
struct Styles final : si::import_styles {
    std::map<size_t, std::string> codes;  // numFmtId → code
    std::vector<size_t> xfFormat;         // cell xf → numFmtId
    // Values parked between a setter and its commit. A pendingXfFormat of 0 stands for an xf that
    // names no number format.
    size_t pendingId = 0, pendingXfFormat = 0;
    std::string pendingCode;

    // Codes defined in the file win over the built-in ids. With xfFormat {0, 14, 164} and a code
    // stored for 164, xf 2 is judged by that code, while xf 1 falls through to the built-in rule
    // for 14. An xf past the end gets the default shape instead of an error.
    DateShape shapeOfXf(size_t xf) const {
        if (xf >= xfFormat.size()) return {};
        const size_t id = xfFormat[xf];
        if (auto it = codes.find(id); it != codes.end()) return DateShapeOfFormat(it->second);
        return DateShapeOfBuiltIn(static_cast<int>(id));
    }

    void set_number_format_identifier(size_t id) override { pendingId = id; }
    void set_number_format_code(std::string_view s) override { pendingCode = s; }
    size_t commit_number_format() override {
        // Keyed by the file's own id, since xfFormat holds those ids and shapeOfXf looks codes up
        // by them. A repeated id replaces the earlier code.
        codes[pendingId] = pendingCode;
        pendingCode.clear();
        return codes.size() - 1;
    }
    void set_xf_number_format(size_t index) override { pendingXfFormat = index; }
    size_t commit_cell_xf() override {
        // The position in this vector is the index that cells use in their s attribute, so every
        // cell xf must push exactly one entry, even one without a number format.
        xfFormat.push_back(pendingXfFormat);
        // Without this reset, the next xf that sets no number format would inherit this one's.
        pendingXfFormat = 0;
        return xfFormat.size() - 1;
    }
    // Style xfs go through the same set_xf_number_format setter as cell xfs. Their value is
    // dropped and not pushed, because an extra entry in xfFormat would shift every later cell's
    // format.
    size_t commit_cell_style_xf() override {
        pendingXfFormat = 0;
        return 0;
    }
    size_t commit_dxf() override {
        // The parked value must not leak into the next cell xf here either.
        pendingXfFormat = 0;
        return 0;
    }

    // Fonts, fills, borders, protection and named styles do not matter to an import.
    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return 0; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }
};

// Collects the shared strings in file order. Cells refer to them by position, so the order of the
// pool is part of the data.
struct Strings final : si::import_shared_strings {
    explicit Strings(const ReadLimits& l) : pool(l), limits(&l) {}
    StringPool pool;
    // The text runs of one rich string, gathered until commit_segments.
    std::string segments;
    const ReadLimits* limits = nullptr;

    // Every call makes a new entry, even for an empty or repeated text: skipping or merging one
    // would move the index of all strings after it.
    size_t push(std::string_view s) {
        Check(pool.add(s));
        return pool.size() - 1;
    }
    size_t append(std::string_view s) override { return push(s); }
    size_t add(std::string_view s) override { return push(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override {
        // Bounds the buffer before it grows. A UTF-8 character takes at most 4 bytes, so text
        // within the character limit never trips this check; a limit of 32767 characters allows
        // 131072 bytes.
        if (segments.size() + s.size() > 4u * static_cast<size_t>(limits->maxCellChars) + 4) throw Stop(
            "单元格的内容超过" + std::to_string(limits->maxCellChars) + "个字符");
        segments.append(s);
    }
    size_t commit_segments() override {
        // The runs become one pool entry, so a rich string takes a single index like a plain one,
        // and its fonts are dropped.
        const size_t i = push(segments);
        // The next rich string must start empty, or it would carry this text in front of its own.
        segments.clear();
        return i;
    }
};

struct Settings final : si::import_global_settings {
    // Subtracting it from a date serial gives days since 1970-01-01: 45356 - 25569 = 19787, which
    // is 2024-03-05. This value holds unless the workbook sets another origin.
    int64_t epochOffset = 25569;  // days from 1899-12-30 to 1970-01-01
    ss::formula_grammar_t grammar = ss::formula_grammar_t::xlsx;
    void set_origin_date(int year, int month, int day) override {
        // The origin lies before 1970, so its day number is negative and the sign is turned. An
        // origin of 1904-01-01 gives 24107, which is 1462 less than the default.
        epochOffset = -DaysFromCivil(year, month, day);
    }
    void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar; }
    void set_character_set(orcus::character_set_t) override {}
};

// Cell addresses of the sheets ("B3", "$B$3") and ranges ("A1:F6").
struct Resolver final : si::import_reference_resolver {
    ss::src_address_t resolve_address(std::string_view a) override {
        size_t i = 0;
        auto skipDollar = [&] {
            if (i < a.size() && a[i] == '$') ++i;
        };
        skipDollar();
        int64_t col = 0, row = 0;
        const size_t lettersAt = i;
        while (i < a.size() && ((a[i] >= 'A' && a[i] <= 'Z') || (a[i] >= 'a' && a[i] <= 'z'))) {
            // Letters count in base 26 with A as 1 and no zero digit: "AB" is 1 * 26 + 2 = 28.
            // Setting bit 0x20 turns an upper-case ASCII letter into lower case, so both cases
            // give the same number.
            col = col * 26 + ((a[i] | 0x20) - 'a' + 1);
            // Tested on every letter, so col cannot overflow however long the run of letters is.
            if (col > 0x7FFF) throw Stop("工作表的列数超过16384列");
            ++i;
        }
        skipDollar();
        const size_t digitsAt = i;
        while (i < a.size() && a[i] >= '0' && a[i] <= '9') {
            row = row * 10 + (a[i] - '0');
            // Also tested per digit. It keeps the result within 32 bits for the narrowing cast
            // below.
            if (row > 0x7FFFFFFF) throw Stop("工作表的行数超过1048576行");
            ++i;
        }
        if (i == lettersAt || digitsAt == i || i != a.size() || row == 0) throw Stop("单元格地址错误：" + std::string(a));
        ss::src_address_t r;
        r.sheet = 0;
        // The file counts from 1 and liborcus from 0, so "B3" becomes row 2, column 1.
        r.row = static_cast<ss::row_t>(row - 1);
        r.column = static_cast<ss::col_t>(col - 1);
        return r;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        ss::src_range_t r;
        // With no colon, substr takes the whole text, so a lone address is parsed here as well.
        // "A1:F6" gives rows 0 to 5 and columns 0 to 5.
        r.first = resolve_address(range.substr(0, colon));
        // A single address is a range of one cell.
        r.last = colon == std::string_view::npos ? r.first : resolve_address(range.substr(colon + 1));
        return r;
    }
};

// Worksheets as liborcus walks them: their cells are read by our own pass afterwards.
struct Formula final : si::import_formula {
    void set_position(ss::row_t, ss::col_t) override {}
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view) override {}
    void set_result_value(double) override {}
    void set_result_bool(bool) override {}
    void set_result_empty() override {}
    void commit() override {}
};

// Accepts and drops whatever liborcus reports for a worksheet, so that no cell is imported twice.
// It keeps no state per sheet, which lets one instance stand for all of them.
class SheetSink final : public si::import_sheet {
public:
    si::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t, ss::col_t, std::string_view) override {}
    void set_string(ss::row_t, ss::col_t, ss::string_id_t) override {}
    void set_value(ss::row_t, ss::col_t, double) override {}
    void set_bool(ss::row_t, ss::col_t, bool) override {}
    void set_date_time(ss::row_t, ss::col_t, int, int, int, int, int, double) override {}
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // The ceilings match those in Resolver, so the reported size is no tighter than the addresses
    // accepted there.
    ss::range_size_t get_sheet_size() const override {
        ss::range_size_t r;
        r.rows = 0x7FFFFFFF;
        r.columns = 0x7FFF;
        return r;
    }

private:
    Formula formula_;
};

// Owns every object it hands to liborcus and returns plain pointers to its members. It must
// therefore outlive the parser, and also the cell context that later reads its strings and styles.
class Factory final : public si::import_factory {
public:
    explicit Factory(const ReadLimits& limits) : strings_(limits) {}
    si::import_global_settings* get_global_settings() override { return &settings_; }
    si::import_shared_strings* get_shared_strings() override { return &strings_; }
    si::import_styles* get_styles() override { return &styles_; }
    si::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver_; }
    si::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        // Stops a workbook that declares a huge number of sheets before names_ grows any further.
        if (names_.size() >= 4096) throw Stop("工作表过多");
        names_.emplace_back(name);
        return &sheet_;
    }
    si::import_sheet* get_sheet(std::string_view name) override {
        // The names serve only to tell whether a sheet was appended; the sink returned is the same
        // for each.
        for (const auto& n : names_)
            if (n == name) return &sheet_;
        return nullptr;
    }
    si::import_sheet* get_sheet(ss::sheet_t index) override {
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one.
        return index >= 0 && static_cast<size_t>(index) < names_.size() ? &sheet_ : nullptr;
    }
    void finalize() override {}
    const StringPool& strings() const { return strings_.pool; }
    const Styles& styles() const { return styles_; }
    int64_t epochOffset() const { return settings_.epochOffset; }

private:
    Settings settings_;
    Strings strings_;
    Styles styles_;
    Resolver resolver_;
    SheetSink sheet_;
    std::vector<std::string> names_;
};

}  // namespace

// Works in three stages: check the zip, let liborcus fill the factory, then read the cells with
// that data. On failure book may already hold the sheets finished before the error, so the caller
// must not use it without looking at the Status.
Status ReadXlsxBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book) {
    zip::ZipLimits zl;
    zl.maxTotalInflated = limits.maxInflatedBytes;
    zl.maxRatio = limits.maxInflateRatio;
    zip::GuardedZip zip;
    if (auto r = zip.open(bytes, zl); !r) return Status::Error(r.reason);
    // Tells some other kind of zip apart early, with a message that says so, before its parts are
    // inflated.
    if (!zip.find("xl/workbook.xml")) return Status::Error("压缩包中没有Excel工作簿（不是.xlsx文件）");
    // Must stay ahead of read_stream: liborcus gets the raw bytes and inflates them itself,
    // without knowing our limits.
    if (auto r = zip.checkAll(); !r) return Status::Error(r.reason);
    // Declared outside the try block because its strings, styles and epoch are needed after the
    // parser is gone.
    Factory factory(limits);
    try {
        orcus::orcus_xlsx app(&factory);
        app.read_stream(bytes);
    } catch (const Stop& e) {
        // Stop derives from std::runtime_error, so its handler has to come before the one for
        // std::exception, or our own messages would be reported as a damaged workbook.
        return Status::Error(e.what());
    } catch (const std::bad_alloc&) {
        return Status::Error("内存不足，工作簿过大");
    } catch (const std::exception& e) {
        return Status::Error(std::string("工作簿已损坏：") + e.what());
    }
    std::vector<XlsxSheetPart> parts;
    if (auto s = ReadXlsxSheetList(zip, parts); !s) return s;
    XlsxCellContext context;
    // Points into the factory without copying. The pool is complete by now, so indexes in the
    // cells can be checked against its final size.
    context.strings = &factory.strings();
    context.shapeOfXf = [&factory](size_t xf) { return factory.styles().shapeOfXf(xf); };
    // Read only after read_stream, because the workbook's date system arrives during that call.
    context.epochOffset = factory.epochOffset();
    for (const auto& part : parts) {
        std::string xml;
        // The result of find can be dereferenced here because ReadXlsxSheetList lists only paths
        // it has found in this zip. The text lives for one pass of the loop, so one sheet's XML is
        // held at a time.
        if (auto r = zip.extract(*zip.find(part.path), xml); !r) return Status::Error(r.reason);
        SheetBuilder sheet(part.name, limits);
        if (auto s = ReadXlsxSheetCells(xml, context, limits, sheet); !s) return s;
        book.sheets.push_back(sheet.finish());
    }
    return Status::Ok();
}

}  // namespace qv::sheet
