/*
 * Gathers formatted text into paragraphs and writes them into a QTextDocument. RichBuilder holds
 * one open paragraph: Append extends it, EndParagraph moves it to the finished list, and Take
 * closes what is pending and leaves the builder empty.
 */
#include "client/platform/documents/RichText.h"

#include <QTextCursor>
#include <QTextCharFormat>

namespace qv::doc {

QString RichText::PlainText() const {
    QString out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out += QLatin1Char('\n');
        for (const RichRun& r : paragraphs[i].runs) out += r.text;
    }
    return out;
}

void RichBuilder::Append(const QString& text, const RunFormat& format) {
    if (text.isEmpty()) return;
    any_ = true;
    if (!open_.runs.empty() && open_.runs.back().format == format) {
        open_.runs.back().text += text;
        return;
    }
    open_.runs.push_back({text, format});
}

void RichBuilder::EndParagraph() {
    out_.paragraphs.push_back(std::move(open_));
    // A moved-from vector has no specified content, so the open paragraph is reset explicitly.
    open_ = {};
    any_ = false;
}

bool RichBuilder::OpenParagraphEndsWith(QChar c) const {
    return !open_.runs.empty() && open_.runs.back().text.endsWith(c);
}

void RichBuilder::ChopOpenParagraph() {
    if (open_.runs.empty()) return;
    open_.runs.back().text.chop(1);
    // An emptied run is dropped, which keeps the rule that no run is empty.
    if (open_.runs.back().text.isEmpty()) open_.runs.pop_back();
}

RichText RichBuilder::Take() {
    // With nothing pending no paragraph is added: "a", EndParagraph, Take gives one paragraph, not
    // two.
    if (any_ || !open_.runs.empty()) EndParagraph();
    RichText t = std::move(out_);
    out_ = {};
    return t;
}

void BuildTextDocument(const RichText& text, QTextDocument& doc) {
    doc.clear();
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (size_t i = 0; i < text.paragraphs.size(); ++i) {
        // A cleared document already has one empty block, which takes the first paragraph; a block
        // inserted there would show as a blank line.
        if (i) c.insertBlock();
        for (const RichRun& r : text.paragraphs[i].runs) {
            QTextCharFormat f;
            f.setFontWeight(r.format.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.format.italic);
            f.setFontUnderline(r.format.underline);
            if (r.format.pointSize > 0) f.setFontPointSize(r.format.pointSize);
            if (r.format.color.isValid()) f.setForeground(r.format.color);
            c.insertText(r.text, f);
        }
    }
    c.endEditBlock();
}

QString TooLargeText() { return QStringLiteral("文件超过51200K，不能浏览！"); }
QString DamagedText() { return QStringLiteral("文件已损坏或内容不完整，只能显示已读出的部分！"); }
QString NotThisTypeText() { return QStringLiteral("文件内容与其类型不符，不能浏览！"); }

}  // namespace qv::doc
