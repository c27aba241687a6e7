/*
 * Turns a Sheet or a whole Workbook into text and puts it on disk. Each format has a builder that
 * returns the complete document as one string and a writer that passes this string to
 * WriteFileAtomically. Delimited text and HTML show a cell through CellText, while the XML
 * spreadsheet writes typed values and named styles, so that numbers, dates and booleans keep their
 * kind. Both markup forms send titles, sheet names and texts through XmlEscape.
 */
#include "client/platform/spreadsheet/TextWriters.h"

#include <cmath>
#include <map>

#include "client/platform/spreadsheet/SheetInternal.h"
#include "common/TextForms.h"

namespace qv::sheet {

namespace {

// Characters XML 1.0 cannot carry become U+FFFD instead of breaking the file.
std::string XmlEscape(const std::string& s, bool lineBreaksAsBr) {
    // Works on code points, not bytes, so a character that is replaced below is replaced as a
    // whole.
    std::string out;
    out.reserve(s.size() + 16);
    for (char32_t ch : DecodeUtf8(s)) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // A CR goes out as nothing: CR LF becomes one line break.
            case '\r': break;
            // As a character reference the break survives in attribute values too, where an XML
            // parser turns a raw line feed into a space. The same holds for the tab below.
            case '\n': out += lineBreaksAsBr ? "<br>" : "&#10;"; break;
            case '\t': out += "&#9;"; break;
            default:
                if (ch < 0x20 || ch == 0xFFFE || ch == 0xFFFF) out += "\xEF\xBF\xBD";
                else out += EncodeUtf8(std::u32string(1, ch));
        }
    }
    return out;
}

// Comparing bytes is enough: in UTF-8 the bytes of a non-ASCII character are 0x80 or above, so
// none can pass for a quote, a line break or an ASCII separator.
bool NeedsQuotes(const std::string& s, char sep) {
    for (char c : s)
        if (c == sep || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

}  // namespace

// With a comma as separator the cell a"b,c goes out as "a""b,c". Separators stand only between the
// cells a row holds: three cells give two of them, and a short row is not padded. A row without
// cells is a bare CR LF, which keeps later rows on their numbers.
std::string DelimitedText(const Sheet& sheet, char separator) {
    // Without this mark Excel usually takes the file for the system's ANSI code page and garbles
    // Chinese text.
    std::string out = "\xEF\xBB\xBF";
    for (const auto& row : sheet.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) out.push_back(separator);
            const std::string t = CellText(row[c]);
            if (NeedsQuotes(t, separator)) {
                out.push_back('"');
                for (char ch : t) {
                    if (ch == '"') out.push_back('"');
                    out.push_back(ch);
                }
                out.push_back('"');
            } else {
                out += t;
            }
        }
        out += "\r\n";
    }
    return out;
}

Status WriteDelimitedText(const Sheet& sheet, const std::string& path, char separator) {
    return WriteFileAtomically(path, DelimitedText(sheet, separator));
}

// Row 0 gets plain td cells like the others; only a cell's own bold flag sets it apart.
std::string HtmlTable(const Sheet& sheet, const std::string& title) {
    std::string out;
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + XmlEscape(title, false) +
           "</title>\n<style>table{border-collapse:collapse;font-family:\"宋体\",sans-serif;font-size:10pt}"
           "td{border:1px solid #a0a0a0;padding:2px 4px}td.n{text-align:right}td.b{font-weight:bold}</style>\n"
           "</head>\n<body>\n<table>\n";
    for (const auto& row : sheet.rows) {
        out += "<tr>";
        for (const auto& cell : row) {
            std::string cls;
            // Only numbers are right-aligned. A bold number gets "n b", a bold text "b", a plain
            // text no class at all.
            if (cell.kind == CellKind::Number) cls = "n";
            if (cell.bold) cls += cls.empty() ? "b" : " b";
            out += cls.empty() ? "<td>" : "<td class=\"" + cls + "\">";
            const std::string t = CellText(cell);
            // The non-breaking space gives an empty cell the height of a line.
            out += t.empty() ? "&nbsp;" : XmlEscape(t, true);
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    return out;
}

Status WriteHtml(const Sheet& sheet, const std::string& path, const std::string& title) {
    return WriteFileAtomically(path, HtmlTable(sheet, title));
}

// Walks the cells first, writing the sheets into body while styleOf fills the style map. The head
// is put together afterwards, because the Styles element stands before the worksheets but is known
// only once they are done.
std::string XmlSpreadsheet(const Workbook& book) {
    // Styles: one per (bold, number format) in use.
    std::map<std::pair<bool, std::string>, std::string> styles;
    // Returns the id of the cell's style, adding it on first use, or an empty string for a cell
    // that is neither bold nor formatted, which then falls under Default. If a bold date comes
    // first it gets "s1", and later bold dates find the same key and share it.
    auto styleOf = [&](const Cell& c) -> std::string {
        std::string fmt;
        if (c.kind == CellKind::Number) fmt = c.numberFormat;
        else if (c.kind == CellKind::Date) fmt = "yyyy\\-mm\\-dd";
        else if (c.kind == CellKind::DateTime) fmt = "yyyy\\-mm\\-dd\\ hh:mm:ss";
        if (!c.bold && fmt.empty()) return {};
        auto key = std::make_pair(c.bold, fmt);
        auto it = styles.find(key);
        if (it != styles.end()) return it->second;
        std::string id = "s" + std::to_string(styles.size() + 1);
        styles.emplace(key, id);
        return id;
    };
    std::string body;
    for (size_t si = 0; si < book.sheets.size(); ++si) {
        const Sheet& sh = book.sheets[si];
        body += " <Worksheet ss:Name=\"" + XmlEscape(SafeSheetName(sh.name, static_cast<int>(si)), false) + "\">\n  <Table>\n";
        // Pixels to points at 96 dpi: 100 px becomes 75.
        for (int w : sh.columnWidthsPx)
            body += "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"" + FormatGeneral(w * 0.75) + "\"/>\n";
        for (const auto& row : sh.rows) {
            body += "   <Row>";
            bool skipped = false;
            for (size_t c = 0; c < row.size(); ++c) {
                const Cell& cell = row[c];
                // An empty cell is left out unless it is bold, when it has a style to carry. The
                // next cell written must then name its 1-based column: with B empty, C (c = 2)
                // carries ss:Index="3" and would land in B without it.
                if (cell.kind == CellKind::Empty && !cell.bold) {
                    skipped = true;
                    continue;
                }
                body += "<Cell";
                if (skipped) body += " ss:Index=\"" + std::to_string(c + 1) + "\"";
                skipped = false;
                const std::string st = styleOf(cell);
                if (!st.empty()) body += " ss:StyleID=\"" + st + "\"";
                body += ">";
                switch (cell.kind) {
                    case CellKind::Empty: break;
                    case CellKind::Number:
                        // The Number type has no form for an infinity or NaN, so these go out as
                        // text.
                        if (std::isfinite(cell.number))
                            body += "<Data ss:Type=\"Number\">" + FormatRoundTrip(cell.number) + "</Data>";
                        else
                            body += "<Data ss:Type=\"String\">" + XmlEscape(CellText(cell), false) + "</Data>";
                        break;
                    case CellKind::Text:
                        body += "<Data ss:Type=\"String\">" + XmlEscape(cell.text, false) + "</Data>";
                        break;
                    case CellKind::Boolean:
                        body += std::string("<Data ss:Type=\"Boolean\">") + (cell.boolean ? "1" : "0") + "</Data>";
                        break;
                    case CellKind::Date:
                    case CellKind::DateTime:
                        // The DateTime type wants date and time joined by a T, even for a plain
                        // date; the cell's style decides whether the time shows.
                        body += "<Data ss:Type=\"DateTime\">" + FormatDate(cell.when) + "T" + FormatTime(cell.when) +
                                ".000</Data>";
                        break;
                }
                body += "</Cell>";
            }
            body += "</Row>\n";
        }
        body += "  </Table>\n </Worksheet>\n";
    }
    const std::string font = XmlEscape(book.fontName.empty() ? std::string("宋体") : book.fontName, false);
    const std::string size = std::to_string(book.fontSizePt > 0 ? book.fontSizePt : 11);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
        " <Styles>\n  <Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:FontName=\"" +
        font + "\" x:CharSet=\"134\" ss:Size=\"" + size + "\"/></Style>\n";
    // The map runs in key order, so "s2" may come before "s1". Cells refer to styles by id, so the
    // order does not matter.
    for (const auto& [key, id] : styles) {
        out += "  <Style ss:ID=\"" + id + "\">";
        if (key.first) out += "<Font ss:FontName=\"" + font + "\" x:CharSet=\"134\" ss:Size=\"" + size + "\" ss:Bold=\"1\"/>";
        if (!key.second.empty()) out += "<NumberFormat ss:Format=\"" + XmlEscape(key.second, false) + "\"/>";
        out += "</Style>\n";
    }
    out += " </Styles>\n" + body + "</Workbook>\n";
    return out;
}

// Excel needs at least one worksheet, so an empty workbook fails before the file is touched.
Status WriteXmlSpreadsheet(const Workbook& book, const std::string& path) {
    if (book.sheets.empty()) return Status::Error("工作簿中没有工作表");
    return WriteFileAtomically(path, XmlSpreadsheet(book));
}

}  // namespace qv::sheet
