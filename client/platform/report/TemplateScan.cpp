/*
 * Walks a template's raw bytes once, jumping from one "<" to the next, and either passes the file
 * or refuses it with a line and column. run() tells the kinds of markup apart and moves past them;
 * a start tag goes to startTag(), which counts attributes and measures length while it reads. The
 * count for one tag is local, the count for the file lives in the Scan object, so one object
 * serves one run. Markup that does not close ends the walk with Ok.
 */
#include "client/platform/report/TemplateScan.h"

#include <cstring>

namespace qv::report {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

class Scan {
public:
    // Keeps pointers into `bytes` and, through limits_, a reference to the limits, so both must
    // outlive the object; ScanTemplateTags uses it up within one expression.
    Scan(const QByteArray& bytes, const TemplateLimits& limits)
        : p_(bytes.constData()), end_(bytes.constData() + bytes.size()), limits_(limits) {}

    ReportStatus run() {
        if (std::memchr(p_, '\0', static_cast<size_t>(end_ - p_)))
            return ReportStatus::Error(QStringLiteral("模板含有空字符，不是 UTF-8 编码的 XML"));
        const char* at = p_;
        // Each branch leaves `at` just past what it has read, so the text between tags is skipped
        // by memchr. At end_ the length is 0, memchr gives null and the loop ends.
        while ((at = static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(end_ - at))))) {
            // Comments and CDATA are tested before the plain "<!" below, which would match them
            // too and look for the wrong end.
            if (startsWith(at, "<!--")) {
                // The search starts after the four opening characters, so their dashes cannot
                // serve as part of the closing "-->".
                if (!(at = skipPast(at + 4, "-->"))) break;
            } else if (startsWith(at, "<![CDATA[")) {
                if (!(at = skipPast(at + 9, "]]>"))) break;
            } else if (startsWith(at, "<?")) {
                if (!(at = skipPast(at + 2, "?>"))) break;
            } else if (startsWith(at, "<!")) {
                if (!(at = skipDeclaration(at + 2))) break;
            } else if (startsWith(at, "</")) {
                at = static_cast<const char*>(std::memchr(at, '>', static_cast<size_t>(end_ - at)));
                if (!at) break;
                ++at;
            } else {
                const char* next = nullptr;
                if (ReportStatus s = startTag(at, &next); !s) return s;
                if (!next) break;
                at = next;
            }
        }
        return ReportStatus();
    }

private:
    bool startsWith(const char* at, const char* text) const {
        // The length is compared first, so memcmp does not read past end_.
        const size_t n = std::strlen(text);
        return static_cast<size_t>(end_ - at) >= n && std::memcmp(at, text, n) == 0;
    }

    const char* skipPast(const char* from, const char* text) const {
        const size_t n = std::strlen(text);
        for (const char* q = from; (q = static_cast<const char*>(std::memchr(q, text[0], static_cast<size_t>(end_ - q))));
             ++q)
            if (startsWith(q, text)) return q + n;
        return nullptr;
    }

    // "<!DOCTYPE …>" with an internal subset in brackets (the parser refuses it afterwards).
    const char* skipDeclaration(const char* from) const {
        // A ">" ends the declaration only outside quotes and brackets. In <!DOCTYPE a [<!ENTITY b
        // "]>">]> the quoted "]>" is passed over, the next ">" stands at depth 1, and the last one
        // ends it.
        int depth = 0;
        char quote = 0;
        for (const char* q = from; q < end_; ++q) {
            if (quote) {
                if (*q == quote) quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '[') {
                ++depth;
            } else if (*q == ']') {
                --depth;
            } else if (*q == '>' && depth <= 0) {
                return q + 1;
            }
        }
        return nullptr;
    }

    // One start tag from its "<": its attributes are counted as the scan passes them, so a
    // tag is refused as soon as it goes over a limit. `*next` stays null when the tag does not
    // read as one.
    ReportStatus startTag(const char* open, const char** next) {
        int attributes = 0;
        const char* q = open + 1;
        while (q < end_ && !IsBlank(*q) && *q != '>' && *q != '/') ++q;  // the element's name
        while (true) {
            // Length runs from "<" up to and including `q`; this covers the name and the
            // attributes read so far.
            if (q - open + 1 > limits_.maxStartTagBytes)
                return refuse(open, QStringLiteral("元素的开始标记超过 %1 字节的上限").arg(limits_.maxStartTagBytes));
            while (q < end_ && IsBlank(*q)) ++q;
            if (q >= end_) return ReportStatus();
            if (*q == '>') {
                *next = q + 1;
                return ReportStatus();
            }
            if (*q == '/') {
                if (q + 1 < end_ && q[1] == '>') *next = q + 2;
                return ReportStatus();
            }
            while (q < end_ && !IsBlank(*q) && *q != '=' && *q != '>' && *q != '/') ++q;  // the name
            while (q < end_ && IsBlank(*q)) ++q;
            if (q >= end_ || *q != '=') return ReportStatus();
            ++q;
            while (q < end_ && IsBlank(*q)) ++q;
            if (q >= end_ || (*q != '"' && *q != '\'')) return ReportStatus();
            const char quote = *q++;
            const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<size_t>(end_ - q)));
            // A value without its closing quote is measured as if it ran to the end of the file,
            // so an overlong one is still refused; a short one returns Ok with `*next` null.
            if (!close) close = end_;
            if (close - open + 1 > limits_.maxStartTagBytes)
                return refuse(open, QStringLiteral("元素的开始标记超过 %1 字节的上限").arg(limits_.maxStartTagBytes));
            if (close == end_) return ReportStatus();
            q = close + 1;
            // Counted after the value has closed. With a limit of 3 the third attribute passes and
            // the fourth is refused.
            if (++attributes > limits_.maxAttributes)
                return refuse(open, QStringLiteral("一个元素的属性超过 %1 个的上限").arg(limits_.maxAttributes));
            if (++total_ > limits_.maxAttributesTotal)
                return refuse(open, QStringLiteral("模板的属性总数超过 %1 个的上限").arg(limits_.maxAttributesTotal));
        }
    }

    // The line and column of `at` (columns in characters, from 1).
    ReportStatus refuse(const char* at, const QString& message) const {
        qint64 line = 1, column = 1;
        for (const char* q = p_; q < at; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) {
                ++column;
            }
        }
        return ReportStatus::Error(message, line, column);
    }

    const char* p_;
    const char* end_;
    const TemplateLimits& limits_;
    // Attributes of all start tags so far; startTag() adds to it and does not reset it.
    qint64 total_ = 0;
};

}  // namespace

ReportStatus ScanTemplateTags(const QByteArray& bytes, const TemplateLimits& limits) { return Scan(bytes, limits).run(); }

}  // namespace qv::report
