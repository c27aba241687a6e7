/*
 * Turns the main XML part of a DOCX package into rich text with bold, italic and underline.
 * ReadDocx checks the size, opens the zip and unpacks that part; ReadDocxDocumentXml then walks it
 * once as a stream. A few flags record whether the walk is inside a run, its properties or its
 * text, and a depth counter does the same for tables. Tables are flattened: a row becomes one
 * paragraph with tabs between its cells.
 */
#include "client/platform/documents/DocxReader.h"

#include <QXmlStreamReader>

#include "client/platform/documents/DocLimits.h"
#include "client/platform/documents/ZipReader.h"

namespace qv::doc {

namespace {

// Elements are matched by namespace address and local name, so a document may use a prefix other
// than "w".
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kMc = QStringLiteral("http://schemas.openxmlformats.org/markup-compatibility/2006");

// A toggle property (<w:b/>, <w:b w:val="false"/>) is on unless its value says off.
bool ToggleOn(const QXmlStreamReader& x) {
    // A missing attribute reads as an empty string and therefore counts as on. "none" is the off
    // value of underlining, while "single" leaves it on.
    const QString v = x.attributes().value(kW, QStringLiteral("val")).toString().toLower();
    return !(v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off") ||
             v == QLatin1String("none"));
}

// Subtrees whose text is never shown: properties of paragraphs and sections, field
// instructions, deleted text, drawings and the fallback copy of alternative content.
bool Skipped(const QXmlStreamReader& x) {
    const auto n = x.name();
    // Alternative content holds the same thing twice; reading the fallback as well would show its
    // text a second time.
    if (x.namespaceUri() == kMc) return n == QLatin1String("Fallback");
    if (x.namespaceUri() != kW) return false;
    return n == QLatin1String("pPr") || n == QLatin1String("sectPr") || n == QLatin1String("instrText") ||
           n == QLatin1String("delText") || n == QLatin1String("drawing") || n == QLatin1String("pict") ||
           n == QLatin1String("object") || n == QLatin1String("tblPr") || n == QLatin1String("trPr") ||
           n == QLatin1String("tcPr") || n == QLatin1String("tblGrid") || n == QLatin1String("footnoteReference");
}

}  // namespace

DocRead ReadDocxDocumentXml(const QByteArray& xml) {
    DocRead out;
    RichBuilder text;
    QXmlStreamReader x(xml);
    x.setNamespaceProcessing(true);
    RunFormat run;
    bool inRun = false, inRunProps = false, inText = false;
    int tableDepth = 0;
    bool cellHasParagraph = false;
    bool firstCell = true;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        // Stops at the declaration, before any entity it defines could be expanded in the text.
        if (token == QXmlStreamReader::DTD) {
            out.error = QStringLiteral("文档中含有DTD声明，已拒绝读取！");
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (Skipped(x)) {
                // Reads on past the matching end tag, so the branches below see nothing of the
                // subtree. The run properties inside a "pPr", for example, can't switch inRunProps
                // on.
                x.skipCurrentElement();
                continue;
            }
            if (x.namespaceUri() != kW) continue;
            const auto n = x.name();
            if (n == QLatin1String("tbl")) {
                // Rows and cells count at depth 1 only. A table nested in a cell adds its text to
                // that cell's line, without tabs or paragraphs of its own.
                ++tableDepth;
            } else if (n == QLatin1String("tr") && tableDepth == 1) {
                firstCell = true;
            } else if (n == QLatin1String("tc") && tableDepth == 1) {
                // The tab goes before each cell except the first, so cells A, B and C give
                // "A\tB\tC" with none at the end.
                if (!firstCell) text.Append(QStringLiteral("\t"), RunFormat{});
                firstCell = false;
                cellHasParagraph = false;
            } else if (n == QLatin1String("p")) {
                // Paragraphs of one cell share its line.
                if (tableDepth > 0 && cellHasParagraph) text.Append(QStringLiteral(" "), RunFormat{});
                if (tableDepth > 0) cellHasParagraph = true;
            } else if (n == QLatin1String("r")) {
                inRun = true;
                // Each run starts plain, otherwise the bold of one run would carry over into the
                // next.
                run = RunFormat{};
            } else if (n == QLatin1String("rPr") && inRun) {
                // While this is set, the branch below takes every element, so nothing among the
                // properties is treated as content.
                inRunProps = true;
            } else if (inRunProps) {
                if (n == QLatin1String("b")) run.bold = ToggleOn(x);
                else if (n == QLatin1String("i")) run.italic = ToggleOn(x);
                else if (n == QLatin1String("u")) run.underline = ToggleOn(x);
            } else if (n == QLatin1String("t") && inRun) {
                inText = true;
            } else if (n == QLatin1String("tab") && inRun) {
                text.Append(QStringLiteral("\t"), run);
            } else if ((n == QLatin1String("br") || n == QLatin1String("cr")) && inRun) {
                text.LineBreak(run);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (x.namespaceUri() != kW) continue;
            const auto n = x.name();
            if (n == QLatin1String("t")) inText = false;
            else if (n == QLatin1String("rPr")) inRunProps = false;
            else if (n == QLatin1String("r")) inRun = false, inText = false;
            else if (n == QLatin1String("p") && tableDepth == 0) text.EndParagraph();
            else if (n == QLatin1String("tr") && tableDepth == 1) text.EndParagraph();
            else if (n == QLatin1String("tbl") && tableDepth > 0) --tableDepth;
        } else if (token == QXmlStreamReader::Characters && inText) {
            // The reader may deliver one text in several pieces, each appended with the run's
            // format. The inText test keeps the white space between elements out.
            text.Append(x.text().toString(), run);
        }
    }
    // The first error is kept, so the DTD message isn't replaced. Text read before the damage is
    // still returned with the error.
    if (out.error.isEmpty() && x.hasError()) out.error = DamagedText();
    out.text = text.Take();
    return out;
}

DocRead ReadDocx(const QByteArray& bytes) {
    DocRead out;
    if (!WithinDocumentLimit(bytes)) {
        out.error = TooLargeText();
        return out;
    }
    QString why;
    const auto zip = ZipArchive::Open(bytes, &why);
    if (!zip) {
        out.error = why;
        return out;
    }
    const ZipEntry* entry = zip->Find(QStringLiteral("word/document.xml"));
    // A valid zip without this part, such as a workbook, is reported as the wrong type, not as
    // damaged.
    if (!entry) {
        out.error = NotThisTypeText();
        return out;
    }
    // The unpacked part has a limit of its own, because a small archive can expand to far more
    // than the file size checked above.
    const auto xml = zip->Read(*entry, kMaxDocxXmlBytes, &why);
    if (!xml) {
        out.error = why;
        return out;
    }
    return ReadDocxDocumentXml(*xml);
}

}  // namespace qv::doc
