// .xlsx through liborcus, with our own import factory: it keeps only what an
// import needs (cell values, cached formula results, the number formats that
// tell dates from numbers) and checks the limits on every cell. The zip is
// inflated once by the guarded reader first, so liborcus never meets a part
// that inflates beyond the limits.
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "client/platform/spreadsheet/ReaderInternal.h"
#include "client/platform/zip/GuardedZip.h"

namespace qv::sheet {
namespace {

namespace ss = orcus::spreadsheet;
namespace si = orcus::spreadsheet::iface;

struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(const Status& s) {
    if (!s) throw Stop(s.message());
}

struct Styles final : si::import_styles {
    std::map<size_t, std::string> codes;  // numFmtId → code
    std::vector<size_t> xfFormat;         // cell xf → numFmtId
    size_t pendingId = 0, pendingXfFormat = 0;
    std::string pendingCode;

    DateShape shapeOfXf(size_t xf) const {
        if (xf >= xfFormat.size()) return {};
        const size_t id = xfFormat[xf];
        if (auto it = codes.find(id); it != codes.end()) return DateShapeOfFormat(it->second);
        return DateShapeOfBuiltIn(static_cast<int>(id));
    }

    void set_number_format_identifier(size_t id) override { pendingId = id; }
    void set_number_format_code(std::string_view s) override { pendingCode = s; }
    size_t commit_number_format() override {
        codes[pendingId] = pendingCode;
        pendingCode.clear();
        return codes.size() - 1;
    }
    void set_xf_number_format(size_t index) override { pendingXfFormat = index; }
    size_t commit_cell_xf() override {
        xfFormat.push_back(pendingXfFormat);
        pendingXfFormat = 0;
        return xfFormat.size() - 1;
    }
    size_t commit_cell_style_xf() override {
        pendingXfFormat = 0;
        return 0;
    }
    size_t commit_dxf() override {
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

struct Strings final : si::import_shared_strings {
    std::vector<std::string> list;
    std::string segments;
    const ReadLimits* limits = nullptr;

    size_t push(std::string s) {
        if (list.size() >= 16u * 1024 * 1024) throw Stop("共享字符串过多");
        list.push_back(std::move(s));
        return list.size() - 1;
    }
    size_t append(std::string_view s) override { return push(std::string(s)); }
    size_t add(std::string_view s) override { return push(std::string(s)); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override {
        if (segments.size() + s.size() > 4u * static_cast<size_t>(limits->maxCellChars) + 4) throw Stop(
            "单元格的内容超过" + std::to_string(limits->maxCellChars) + "个字符");
        segments.append(s);
    }
    size_t commit_segments() override {
        const size_t i = push(std::move(segments));
        segments.clear();
        return i;
    }
};

struct Settings final : si::import_global_settings {
    int64_t epochOffset = 25569;  // days from 1899-12-30 to 1970-01-01
    ss::formula_grammar_t grammar = ss::formula_grammar_t::xlsx;
    void set_origin_date(int year, int month, int day) override {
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
            col = col * 26 + ((a[i] | 0x20) - 'a' + 1);
            if (col > 0x7FFF) throw Stop("工作表的列数超过16384列");
            ++i;
        }
        skipDollar();
        const size_t digitsAt = i;
        while (i < a.size() && a[i] >= '0' && a[i] <= '9') {
            row = row * 10 + (a[i] - '0');
            if (row > 0x7FFFFFFF) throw Stop("工作表的行数超过1048576行");
            ++i;
        }
        if (i == lettersAt || digitsAt == i || i != a.size() || row == 0) throw Stop("单元格地址错误：" + std::string(a));
        ss::src_address_t r;
        r.sheet = 0;
        r.row = static_cast<ss::row_t>(row - 1);
        r.column = static_cast<ss::col_t>(col - 1);
        return r;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        ss::src_range_t r;
        r.first = resolve_address(range.substr(0, colon));
        r.last = colon == std::string_view::npos ? r.first : resolve_address(range.substr(colon + 1));
        return r;
    }
};

class SheetSink;

struct Formula final : si::import_formula {
    SheetSink* sheet = nullptr;
    ss::row_t row = 0;
    ss::col_t col = 0;
    Cell result;
    void set_position(ss::row_t r, ss::col_t c) override {
        row = r;
        col = c;
        result = Cell{};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view v) override { result = TextCell(std::string(v)); }
    void set_result_value(double v) override { result = NumberCell(v); }
    void set_result_bool(bool b) override { result = BoolCell(b); }
    void set_result_empty() override { result = Cell{}; }
    void commit() override;
};

class SheetSink final : public si::import_sheet {
public:
    SheetSink(std::string name, const ReadLimits& limits, const Strings& strings, const Styles& styles,
              const Settings& settings)
        : builder(std::move(name), limits), strings_(strings), styles_(styles), settings_(settings) {
        formula_.sheet = this;
    }
    SheetBuilder builder;

    void put(ss::row_t row, ss::col_t col, Cell cell) { Check(builder.put(row, col, std::move(cell))); }

    si::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { put(row, col, TextCell(std::string(s))); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
        if (id >= strings_.list.size()) throw Stop("共享字符串的序号超出范围");
        put(row, col, TextCell(strings_.list[id]));
    }
    void set_value(ss::row_t row, ss::col_t col, double v) override {
        if (!std::isfinite(v)) throw Stop("单元格的数值无效");
        put(row, col, NumberCell(v));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool b) override { put(row, col, BoolCell(b)); }
    void set_date_time(ss::row_t row, ss::col_t col, int y, int mo, int d, int h, int mi, double s) override {
        auto when = DateTime::fromValidParts(y, mo, d, h, mi, static_cast<int>(s));
        if (!when) throw Stop("单元格的日期无效");
        put(row, col, DateCell(*when, h || mi || s > 0));
    }
    // liborcus reads the styles after the sheets: the formats of the cells are
    // kept and applied once the whole workbook is read.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override {
        if (xf != 0) formats_.push_back({row, col, xf});
    }
    void applyFormats() {
        for (const auto& f : formats_) applyFormat(f.row, f.col, f.xf);
        formats_.clear();
    }
    void applyFormat(ss::row_t row, ss::col_t col, size_t xf) {
        Cell* c = builder.at(row, col);
        if (!c || c->kind != CellKind::Number) return;
        const DateShape shape = styles_.shapeOfXf(xf);
        if (!shape.date) return;  // a time alone stays a number of days
        const double serial = c->number;
        if (serial < 0 || serial > 2958465) return;  // beyond 9999-12-31: leave the number
        const int64_t day = static_cast<int64_t>(std::floor(serial));
        const int64_t secs = std::llround((serial - static_cast<double>(day)) * 86400.0);
        const DateTime when{(day - settings_.epochOffset) * 86400000LL + secs * 1000LL};
        *c = DateCell(when, shape.time);
    }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override {
        // Larger than our limits, so that every address reaches put() and its own message.
        ss::range_size_t r;
        r.rows = 0x7FFFFFFF;
        r.columns = 0x7FFF;
        return r;
    }

private:
    const Strings& strings_;
    const Styles& styles_;
    const Settings& settings_;
    Formula formula_;
    struct Format {
        ss::row_t row;
        ss::col_t col;
        size_t xf;
    };
    std::vector<Format> formats_;
};

void Formula::commit() { sheet->put(row, col, std::move(result)); }

class Factory final : public si::import_factory {
public:
    explicit Factory(const ReadLimits& limits) : limits_(limits) { strings_.limits = &limits; }
    si::import_global_settings* get_global_settings() override { return &settings_; }
    si::import_shared_strings* get_shared_strings() override { return &strings_; }
    si::import_styles* get_styles() override { return &styles_; }
    si::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver_; }
    si::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        if (sheets_.size() >= 4096) throw Stop("工作表过多");
        sheets_.push_back(std::make_unique<SheetSink>(std::string(name), limits_, strings_, styles_, settings_));
        return sheets_.back().get();
    }
    si::import_sheet* get_sheet(std::string_view name) override {
        for (auto& s : sheets_)
            if (s->builder.name() == name) return s.get();
        return nullptr;
    }
    si::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<size_t>(index) < sheets_.size() ? sheets_[index].get() : nullptr;
    }
    void finalize() override {}
    std::vector<std::unique_ptr<SheetSink>>& sheets() { return sheets_; }

private:
    const ReadLimits& limits_;
    Settings settings_;
    Strings strings_;
    Styles styles_;
    Resolver resolver_;
    std::vector<std::unique_ptr<SheetSink>> sheets_;
};

}  // namespace

Status ReadXlsxBytes(const std::string& bytes, const ReadLimits& limits, Workbook& book) {
    zip::ZipLimits zl;
    zl.maxTotalInflated = limits.maxInflatedBytes;
    zl.maxRatio = limits.maxInflateRatio;
    zip::GuardedZip zip;
    if (auto r = zip.open(bytes, zl); !r) return Status::Error(r.reason);
    if (!zip.find("xl/workbook.xml")) return Status::Error("压缩包中没有Excel工作簿（不是.xlsx文件）");
    if (auto r = zip.checkAll(); !r) return Status::Error(r.reason);
    Factory factory(limits);
    try {
        orcus::orcus_xlsx app(&factory);
        app.read_stream(bytes);
    } catch (const Stop& e) {
        return Status::Error(e.what());
    } catch (const std::bad_alloc&) {
        return Status::Error("内存不足，工作簿过大");
    } catch (const std::exception& e) {
        return Status::Error(std::string("工作簿已损坏：") + e.what());
    }
    for (auto& s : factory.sheets()) {
        s->applyFormats();
        book.sheets.push_back(s->builder.finish());
    }
    return Status::Ok();
}

}  // namespace qv::sheet
