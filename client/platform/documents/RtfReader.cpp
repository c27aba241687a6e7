/*
 * Reads RTF in one pass over the bytes, with a stack holding one GroupState per open brace. Parse
 * splits the input into braces, control words and text bytes; Word and ControlSymbol change the
 * top state or emit characters, and TextByte buffers raw bytes until FlushBytes decodes them as
 * one piece. Decoded text goes to a RichBuilder in file order, so buffered bytes must be flushed
 * before anything else is appended. Damage ends the pass, but what was read up to there is still
 * returned.
 */
#include "client/platform/documents/RtfReader.h"

#include <QStringDecoder>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "client/platform/documents/DocLimits.h"

namespace qv::doc {

namespace {

// What becomes of a group's bytes: Text shows them, ColorTable uses their semicolons, and
// FontTable and Skip drop them.
enum class Dest { Text, FontTable, ColorTable, Skip };

// The settings in force inside one group. An opening brace copies the parent's state and a closing
// brace discards the copy, so a change made in a group ends with it.
struct GroupState {
    Dest dest = Dest::Text;
    RunFormat format;
    int colorIndex = 0;
    // -1 means no font was chosen, so the document's code page applies.
    int font = -1;
    int uc = 1;  // fallback characters after "\uN"
    // The associated bold and italic ("\ab", "\ai") of double-byte text ("\dbch"), which is how
    // Chinese text carries them.
    bool assocBold = false, assocItalic = false, dbch = false;
    RunFormat Effective() const {
        RunFormat f = format;
        if (dbch) {
            f.bold = f.bold || assocBold;
            f.italic = f.italic || assocItalic;
        }
        return f;
    }
};

// Destinations whose content is never shown.
bool IsSkippedDestination(const QByteArray& w) {
    static const char* const names[] = {
        "stylesheet", "info", "pict", "object", "objdata", "fldinst", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl",
        "rsidtbl", "xmlnstbl", "themedata", "colorschememapping", "datastore", "latentstyles", "generator",
        "filetbl", "pgdsctbl", "mmathPr", "nonshppict", "shpinst", "sp", "sn", "sv", "bkmkstart", "bkmkend",
        "docvar", "userprops", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "template", "pntxta", "pntxtb",
        "xe", "tc", "atnid", "atnauthor", "annotation", "background", "passwordhash"};
    for (const char* n : names)
        if (w == n) return true;
    return false;
}

// The code page of a font character set ("\fcharsetN"), 0 when it has none of its own.
int CodePageOfCharset(int charset) {
    switch (charset) {
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        // 0 makes CodePage() fall back to the page of the document.
        default: return 0;
    }
}

// Maps a code page to a decoder name. 936 uses GB18030, which also reads GBK text, and a page
// without an entry is read as windows-1252.
QByteArray CodecName(int codePage) {
    switch (codePage) {
        case 936: return "GB18030";
        case 950: return "Big5";
        case 932: return "Shift_JIS";
        case 949: return "windows-949";
        case 65001: return "UTF-8";
        case 874: return "windows-874";
        default:
            if (codePage >= 1250 && codePage <= 1258) return "windows-" + QByteArray::number(codePage);
            return "windows-1252";
    }
}

// Good for one Run: position, stack and tables are not reset. It keeps a reference to the bytes,
// so they must outlive it.
class RtfParser {
public:
    explicit RtfParser(const QByteArray& bytes) : b_(bytes) {}

    DocRead Run() {
        DocRead out;
        if (!b_.startsWith("{\\rtf")) {
            out.error = NotThisTypeText();
            return out;
        }
        const bool complete = Parse();
        // Text that was still buffered when Parse stopped belongs to the result, also after
        // damage.
        FlushBytes();
        out.text = text_.Take();
        if (!complete) out.error = DamagedText();
        return out;
    }

private:
    // False when the read stopped before the end of the outermost group.
    bool Parse() {
        const qsizetype n = b_.size();
        while (i_ < n) {
            const char c = b_[i_];
            if (c == '{') {
                FlushBytes();
                // A brace ends a pending fallback, so a short fallback cannot swallow text beyond
                // its group.
                skipFallback_ = 0;
                // Checked before the push, so the stack never holds more than kMaxRtfDepth states.
                if (stack_.size() >= static_cast<size_t>(kMaxRtfDepth)) return false;
                stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
                ++i_;
            } else if (c == '}') {
                FlushBytes();
                skipFallback_ = 0;
                if (stack_.empty()) return false;
                // Entries inside the font table inherit its destination, so closing one also ends
                // the current entry and a stray charset cannot alter it.
                if (stack_.back().dest == Dest::FontTable) fontEntry_ = -1;
                stack_.pop_back();
                ++i_;
                if (stack_.empty()) return true;  // the document's group has ended
            } else if (c == '\\') {
                ++i_;
                if (!ControlWord()) return false;
            } else if (c == '\r' || c == '\n') {
                // Bare line ends only wrap the file's source; paragraphs come from control words.
                ++i_;
            } else {
                ++i_;
                if (stack_.empty()) continue;
                TextByte(static_cast<unsigned char>(c));
            }
        }
        return false;  // the file ends inside a group
    }

    GroupState& S() { return stack_.back(); }

    // Reads what follows a backslash: one symbol, or letters with an optional signed number. It
    // returns false only when the input ends right after the backslash or no group is open.
    bool ControlWord() {
        const qsizetype n = b_.size();
        if (i_ >= n) return false;
        if (stack_.empty()) return false;
        const char c = b_[i_];
        if (!IsLetter(c)) {
            ++i_;
            ControlSymbol(c);
            return true;
        }
        const qsizetype start = i_;
        while (i_ < n && IsLetter(b_[i_]) && i_ - start < 32) ++i_;
        const QByteArray word = b_.mid(start, i_ - start);
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        if (i_ < n && b_[i_] == '-') {
            negative = true;
            ++i_;
        }
        int digits = 0;
        while (i_ < n && b_[i_] >= '0' && b_[i_] <= '9') {
            // Ten digits fit a long long without overflow; further digits are consumed but not
            // counted. "99999999999" becomes 9999999999 and is then clamped to 2147483647.
            if (digits < 10) param = param * 10 + (b_[i_] - '0');
            ++digits;
            ++i_;
        }
        hasParam = digits > 0;
        if (negative) param = -param;
        // One space belongs to the control word as its delimiter; a second one is text.
        if (i_ < n && b_[i_] == ' ') ++i_;
        Word(word, hasParam, static_cast<int>(std::clamp<long long>(param, -2147483647LL, 2147483647LL)));
        return true;
    }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    void ControlSymbol(char c) {
        switch (c) {
            // Two hex digits make one byte: "\'d6" is 13 * 16 + 6 = 214. The byte goes through
            // TextByte, so "\'d6\'d0" can be decoded together as one double-byte character. On a
            // bad digit nothing is emitted, and that character is read again as ordinary input.
            case '\'': {
                int v = 0;
                for (int k = 0; k < 2; ++k) {
                    const int h = i_ < b_.size() ? HexValue(b_[i_]) : -1;
                    if (h < 0) return;
                    v = v * 16 + h;
                    ++i_;
                }
                TextByte(static_cast<unsigned char>(v));
                return;
            }
            case '*':
                // An optional destination: none of those is shown.
                S().dest = Dest::Skip;
                return;
            case '\\':
            case '{':
            case '}': TextByte(static_cast<unsigned char>(c)); return;
            case '~': Unit(0x00A0); return;
            case '_': Unit('-'); return;
            // A backslash before a line end counts as a paragraph end, unlike a bare line end.
            case '\r':
            case '\n': Paragraph(); return;
            default: return;  // "\-" and unknown symbols
        }
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void Word(const QByteArray& w, bool hasParam, int p) {
        GroupState& s = S();
        // Raw data may contain braces and backslashes, so it is jumped over unparsed. This comes
        // before the destination tests because skipped pictures can hold such data too. A length
        // past the end stops at the end.
        if (w == "bin") {
            FlushBytes();
            const qsizetype skip = hasParam && p > 0 ? p : 0;
            i_ = std::min(b_.size(), i_ + skip);
            return;
        }
        if (w == "fonttbl") { s.dest = Dest::FontTable; return; }
        if (w == "colortbl") { s.dest = Dest::ColorTable; colorOpen_ = false; return; }
        if (IsSkippedDestination(w)) { s.dest = Dest::Skip; return; }
        // Destination words above still take effect in a skipped group; the words below do not.
        if (s.dest == Dest::Skip) return;
        if (s.dest == Dest::FontTable) {
            // "\f1\fcharset134" stores 936 for font 1. A charset or code page before any "\f" has
            // no entry to go to and is ignored.
            if (w == "f" && hasParam) fontEntry_ = p;
            else if (w == "fcharset" && hasParam && fontEntry_ >= 0) fontCodePage_[fontEntry_] = CodePageOfCharset(p);
            else if (w == "cpg" && hasParam && fontEntry_ >= 0) fontCodePage_[fontEntry_] = p;
            return;
        }
        if (s.dest == Dest::ColorTable) {
            const int v = std::clamp(p, 0, 255);
            if (w == "red") pending_.setRed(v), colorOpen_ = true;
            else if (w == "green") pending_.setGreen(v), colorOpen_ = true;
            else if (w == "blue") pending_.setBlue(v), colorOpen_ = true;
            return;
        }
        if (w == "ansicpg" && hasParam) { FlushBytes(); codePage_ = p; return; }
        if (w == "uc" && hasParam) { s.uc = std::clamp(p, 0, 10); return; }
        if (w == "u" && hasParam) {
            FlushBytes();
            if (skipFallback_ > 0) {  // inside a fallback: one of its characters
                --skipFallback_;
                return;
            }
            Unit(static_cast<char16_t>(p < 0 ? p + 65536 : p));
            skipFallback_ = s.uc;
            return;
        }
        // A control word inside a fallback counts as one of its characters.
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        if (w == "par" || w == "sect" || w == "page") { Paragraph(); return; }
        if (w == "line") { Append(QString(QChar::LineSeparator)); return; }
        if (w == "tab" || w == "cell" || w == "nestcell") { Append(QStringLiteral("\t")); return; }
        if (w == "row" || w == "nestrow") {
            // The row's last bytes must reach the builder before its end is tested. Each cell adds
            // a tab, so "a\cell b\cell\row" holds "a", tab, "b", tab, and the last tab is removed
            // to leave tabs only between cells.
            FlushBytes();
            if (text_.OpenParagraphEndsWith(QLatin1Char('\t'))) text_.ChopOpenParagraph();
            text_.EndParagraph();
            return;
        }
        if (w == "emdash") { Unit(0x2014); return; }
        if (w == "endash") { Unit(0x2013); return; }
        if (w == "bullet") { Unit(0x2022); return; }
        if (w == "lquote") { Unit(0x2018); return; }
        if (w == "rquote") { Unit(0x2019); return; }
        if (w == "ldblquote") { Unit(0x201C); return; }
        if (w == "rdblquote") { Unit(0x201D); return; }
        FlushBytes();
        // A toggle without a number switches on, and so does a nonzero one; "\b0" switches off.
        const bool on = !hasParam || p != 0;
        // "\fs" counts half points, so "\fs21" is 10.5 points; values outside 1 to 3276 give the
        // default size. "\cf" indexes colors_, and 0 or an index past the table gives the default
        // colour.
        if (w == "b") s.format.bold = on;
        else if (w == "i") s.format.italic = on;
        else if (w == "ul") s.format.underline = on;
        else if (w == "ulnone") s.format.underline = false;
        else if (w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash" || w == "ulwave")
            s.format.underline = on;
        else if (w == "fs" && hasParam) s.format.pointSize = p > 0 && p <= 3276 ? p / 2.0 : 0;
        else if (w == "cf" && hasParam) s.format.color = p > 0 && p < static_cast<int>(colors_.size()) ? colors_[p] : QColor();
        else if (w == "f" && hasParam) s.font = p;
        else if (w == "ab") s.assocBold = on;
        else if (w == "ai") s.assocItalic = on;
        else if (w == "dbch") s.dbch = true;
        else if (w == "loch" || w == "hich") s.dbch = false;
        else if (w == "plain") s.format = RunFormat{}, s.assocBold = s.assocItalic = false;
    }

    // Collects bytes instead of decoding them singly, because a double-byte character may be split
    // between escapes or plain characters.
    void TextByte(unsigned char c) {
        GroupState& s = S();
        if (s.dest == Dest::ColorTable) {
            if (c == ';') {
                // An entry without components is stored as an invalid colour, which keeps later
                // indexes right: ";\red255;" makes entry 0 the default and entry 1 red.
                colors_.push_back(colorOpen_ ? pending_ : QColor());
                pending_ = QColor(0, 0, 0);
                colorOpen_ = false;
            }
            return;
        }
        if (s.dest != Dest::Text) return;
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        const int cp = CodePage();
        // The buffer has one code page and one format, so a change of either flushes the older
        // bytes first.
        if (!bytes_.isEmpty() && (cp != bytesCodePage_ || !(s.Effective() == bytesFormat_))) FlushBytes();
        bytesCodePage_ = cp;
        bytesFormat_ = s.Effective();
        bytes_.append(static_cast<char>(c));
    }

    int CodePage() const {
        const GroupState& s = stack_.back();
        if (s.font >= 0) {
            const auto it = fontCodePage_.find(s.font);
            if (it != fontCodePage_.end() && it->second > 0) return it->second;
        }
        return codePage_;
    }

    void FlushBytes() {
        if (bytes_.isEmpty()) return;
        QStringDecoder& d = Decoder(bytesCodePage_);
        const QString t = d.isValid() ? d.decode(bytes_) : QString::fromLatin1(bytes_);
        // Decoders are reused, so an incomplete character at the end must not leak into the next
        // piece.
        d.resetState();
        text_.Append(t, bytesFormat_);
        bytes_.clear();
    }

    QStringDecoder& Decoder(int codePage) {
        auto it = decoders_.find(codePage);
        if (it == decoders_.end()) {
            auto d = std::make_unique<QStringDecoder>(CodecName(codePage).constData());
            // Where Qt lacks the codec, windows-1252 stands in, and FlushBytes uses Latin-1 should
            // that be unavailable too.
            if (!d->isValid()) d = std::make_unique<QStringDecoder>("windows-1252");
            it = decoders_.emplace(codePage, std::move(d)).first;
        }
        return *it->second;
    }

    void Unit(char16_t u) {
        if (S().dest != Dest::Text) return;
        Append(QString(QChar(u)));
    }

    void Append(const QString& t) {
        if (S().dest != Dest::Text) return;
        // Buffered bytes stand earlier in the file, so they go out before this text.
        FlushBytes();
        text_.Append(t, S().Effective());
    }

    void Paragraph() {
        if (S().dest != Dest::Text) return;
        FlushBytes();
        text_.EndParagraph();
    }

    const QByteArray& b_;
    qsizetype i_ = 0;
    std::vector<GroupState> stack_;
    RichBuilder text_;
    int codePage_ = 1252;
    int skipFallback_ = 0;
    std::map<int, int> fontCodePage_;
    int fontEntry_ = -1;
    std::vector<QColor> colors_;
    QColor pending_{0, 0, 0};
    bool colorOpen_ = false;
    QByteArray bytes_;
    int bytesCodePage_ = 1252;
    RunFormat bytesFormat_;
    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

}  // namespace

DocRead ReadRtf(const QByteArray& bytes) {
    // Checked before parsing, so an oversized file yields no text at all.
    if (!WithinDocumentLimit(bytes)) return {{}, TooLargeText()};
    return RtfParser(bytes).Run();
}

}  // namespace qv::doc
