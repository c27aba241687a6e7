#pragma once
// What the word-processing readers give: paragraphs of runs with the little formatting the
// viewer shows (bold, italic, underline, size, colour), built into a text document on the main
// thread. A reader that stops early keeps what it read and says why in `error`.
#include <QColor>
#include <QString>
#include <QTextDocument>
#include <vector>

namespace qv::doc {

struct RunFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double pointSize = 0;  // 0: the document's default
    QColor color;          // invalid: the default colour
    bool operator==(const RunFormat& o) const {
        return bold == o.bold && italic == o.italic && underline == o.underline && pointSize == o.pointSize &&
               color == o.color;
    }
};

struct RichRun {
    QString text;  // a line break inside a paragraph is QChar::LineSeparator
    RunFormat format;
};

struct RichParagraph {
    std::vector<RichRun> runs;
};

struct RichText {
    std::vector<RichParagraph> paragraphs;
    QString PlainText() const;  // paragraphs joined by "\n"
};

// The outcome of a reader: `error` is empty when the whole file was read, otherwise the reason
// in the user's words; `text` holds what was read before it (possibly nothing).
struct DocRead {
    RichText text;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Collects runs into paragraphs, merging neighbours of the same format.
class RichBuilder {
public:
    void Append(const QString& text, const RunFormat& format);
    void LineBreak(const RunFormat& format) { Append(QString(QChar::LineSeparator), format); }
    void EndParagraph();
    // The text of the open paragraph ends with `suffix` (checked before a row ends).
    bool OpenParagraphEndsWith(QChar c) const;
    void ChopOpenParagraph();
    RichText Take();

private:
    RichText out_;
    RichParagraph open_;
    bool any_ = false;
};

// Replaces the document's content.
void BuildTextDocument(const RichText& text, QTextDocument& doc);

// Texts of the readers' refusals.
QString TooLargeText();     // the file is over the attachment limit
QString DamagedText();      // the content cannot be read
QString NotThisTypeText();  // the content is not of the type its name says

}  // namespace qv::doc
