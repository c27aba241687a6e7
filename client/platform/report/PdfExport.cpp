// PDF export. Qt's writer embeds the fonts as subsets with their Unicode
// maps, so the text can be searched and copied. It fixes the document
// information's producer to its own name and has no author or subject, so the
// information dictionary is replaced afterwards by a standard incremental
// update: a new dictionary and a cross-reference section appended to the file.
#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QDateTime>

#include "client/platform/report/PageRenderer.h"
#include "client/platform/report/Papers.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/system/WholeFile.h"

namespace qv::report {

namespace {

QPageLayout LayoutFor(const PageSettings& s) { return PageLayoutOf(s, QPageSize::ExactMatch); }

// Writes a PDF string in one of two forms. Printable ASCII becomes a literal in parentheses, with
// parentheses and backslashes escaped: a(b) turns into (a\(b\)). Text with other characters,
// control characters included, becomes a hex string.
QByteArray PdfString(const QString& s) {
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 126 || c.unicode() < 32) ascii = false;
    if (ascii) {
        QByteArray out = "(";
        for (QChar c : s) {
            if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\')) out += '\\';
            out += static_cast<char>(c.unicode());
        }
        return out + ")";
    }
    // FEFF marks the text as big-endian UTF-16. Each unit must fill four digits, hence the
    // padding: "A收" gives <FEFF00416536>. Characters beyond the 16-bit range come out as their two
    // surrogates, which is what UTF-16 requires.
    QByteArray out = "<FEFF";
    for (QChar c : s) out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + ">";
}

// Carries the same title, author, subject, creator and producer as the dictionary written by
// ReplaceInfo, so the two sets of metadata agree. Values are escaped because a bare & or < would
// break the XML.
QByteArray XmpPacket(const PdfExportOptions& o) {
    auto esc = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           esc(o.title) +
           "</rdf:li></rdf:Alt></dc:title>\n"
           "<dc:creator><rdf:Seq><rdf:li>" +
           esc(o.author) +
           "</rdf:li></rdf:Seq></dc:creator>\n"
           "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           esc(o.subject) +
           "</rdf:li></rdf:Alt></dc:description>\n"
           "<pdf:Producer>" +
           esc(o.producer) + "</pdf:Producer>\n<xmp:CreatorTool>" + esc(o.creator) +
           "</xmp:CreatorTool>\n"
           "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Appends the new information dictionary as an incremental update. Leaves
// the bytes alone when the trailer is not of the classic form Qt writes.
void ReplaceInfo(QByteArray& pdf, const PdfExportOptions& o) {
    // The trailer stands at the end of the file, so just the last 4096 bytes are searched. A
    // trailer that starts earlier is not found and the file stays as it is.
    const qsizetype tail = std::max<qsizetype>(0, pdf.size() - 4096);
    const QByteArray end = pdf.mid(tail);
    // Captures the contents of the trailer dictionary and the offset after startxref. The anchor
    // at the end ties the match to the last trailer.
    static const QRegularExpression trailerRe(QStringLiteral("trailer\\s*<<(.*?)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 maps each byte to one character, so binary data in the tail cannot upset the
    // decoding.
    const auto m = trailerRe.match(QString::fromLatin1(end));
    if (!m.hasMatch()) return;
    const QString dict = m.captured(1);
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)")), rootRe(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    const auto size = sizeRe.match(dict);
    const auto root = rootRe.match(dict);
    if (!size.hasMatch() || !root.hasMatch()) return;
    // /Size is one more than the highest object number and therefore the next free number. With
    // /Size 42 the new dictionary becomes object 42 and the new trailer says /Size 43.
    const int obj = size.captured(1).toInt();
    // Offset of the existing cross-reference table. It becomes /Prev below, through which a reader
    // still finds the older objects.
    const QByteArray prev = m.captured(2).toLatin1();
    // Has to happen before objOffset is taken, or the offset would be one byte short.
    if (!pdf.endsWith('\n')) pdf += '\n';
    const qsizetype objOffset = pdf.size();
    const QByteArray date = "D:" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    pdf += QByteArray::number(obj) + " 0 obj\n<<\n/Title " + PdfString(o.title) + "\n/Author " + PdfString(o.author) +
           "\n/Subject " + PdfString(o.subject) + "\n/Creator " + PdfString(o.creator) + "\n/Producer " +
           PdfString(o.producer) + "\n/CreationDate (" + date + ")\n>>\nendobj\n";
    // Taken before the section is appended, since startxref must point at the word "xref".
    const qsizetype xref = pdf.size();
    // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
    // a space and the newline. That is why the offset is padded and a space stands before each
    // line end.
    pdf += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(obj) + " 1\n" +
           QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \n";
    // /Root is carried over so the document keeps its catalogue, while /Info now names the new
    // object.
    pdf += "trailer\n<<\n/Size " + QByteArray::number(obj + 1) + "\n/Root " + root.captured(1).toLatin1() + "\n/Info " +
           QByteArray::number(obj) + " 0 R\n/Prev " + prev + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

}  // namespace

// Builds the whole file in memory, because ReplaceInfo needs the finished bytes. The device must
// already be open for writing, and it receives nothing if drawing fails or is cancelled.
ReportStatus WritePdf(const PreparedReport& report, QIODevice& device, const PdfExportOptions& options,
                      const ExportProgress& progress) {
    if (report.isEmpty()) return ReportStatus::Error(QStringLiteral("报表没有页面，无法导出"));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);  // the newest this Qt writes
        writer.setResolution(options.resolution);
        // Title and creator set here still stand when ReplaceInfo leaves the file alone.
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        writer.setDocumentXmpMetadata(XmpPacket(options));
        // Must precede painter.begin, which opens the first page with the current layout.
        writer.setPageLayout(LayoutFor(report.pages.front().page));
        QPainter painter;
        if (!painter.begin(&writer)) return ReportStatus::Error(QStringLiteral("PDF 文件无法生成"));
        // The scale has to match the writer's resolution: at 1200 dpi it is about 47.24 dots per
        // millimetre.
        const double dpm = options.resolution / 25.4;
        const int n = report.pageCount();
        for (int i = 0; i < n; ++i) {
            const PreparedPage& page = report.pages[static_cast<size_t>(i)];
            if (i > 0) {
                // The layout takes effect with the next page, so it is set before newPage. This
                // lets pages of different sizes share one document.
                writer.setPageLayout(LayoutFor(page.page));
                writer.newPage();
            }
            DrawPage(painter, page, dpm);
            if (progress && !progress(i + 1, n)) {
                painter.end();
                return ReportStatus::Error(QStringLiteral("导出已取消"));
            }
        }
        // Finishes the document. The trailer must be in `bytes` before ReplaceInfo looks for it.
        painter.end();
    }
    ReplaceInfo(bytes, options);
    // A short write counts as a failure too.
    if (device.write(bytes) != bytes.size()) return ReportStatus::Error(QStringLiteral("PDF 文件写入失败"));
    return {};
}

ReportStatus ExportPdf(const PreparedReport& report, const QString& path, const PdfExportOptions& options,
                       const ExportProgress& progress) {
    // QSaveFile writes to a temporary file and replaces the target on commit, so an earlier file
    // at this path survives a failed or cancelled export.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return ReportStatus::Error(QStringLiteral("文件“%1”无法写入").arg(QFileInfo(path).fileName()));
    ReportStatus s = WritePdf(report, f, options, progress);
    if (!s) {
        // Discards the temporary file and keeps the status from WritePdf, so the caller sees the
        // real cause.
        f.cancelWriting();
        return s;
    }
    if (!CommitWhole(f)) return ReportStatus::Error(QStringLiteral("文件“%1”写入失败").arg(QFileInfo(path).fileName()));
    return s;
}

}  // namespace qv::report
