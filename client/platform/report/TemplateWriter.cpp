/*
 * Turns a report document into indented XML and saves it to a file. WriteTemplate writes the root,
 * the page and then the bands in order, each band writing its objects inside itself. Bands and
 * objects leave out properties that equal those of a freshly made one, so a reader has to start
 * from the same defaults. WriteTemplateFile builds all the bytes in memory before it writes them
 * through a QSaveFile.
 */
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/TemplateIO.h"
#include "client/platform/system/WholeFile.h"

namespace qv::report {

namespace {

// The properties always written, even with their default values.
bool AlwaysWritten(const QString& name) {
    return name == QLatin1String("name") || name == QLatin1String("left") || name == QLatin1String("top") ||
           name == QLatin1String("width") || name == QLatin1String("height");
}

void WriteObject(QXmlStreamWriter& w, const ReportObject& o) {
    // The blank object takes the same kind, so both values compared below are read through the
    // same property list.
    ReportObject defaults;
    defaults.kind = o.kind;
    w.writeStartElement(QLatin1String(ObjectKindName(o.kind)));
    QString content;
    bool hasContent = false;
    for (const PropertyInfo& p : ObjectPropertyList(o.kind)) {
        QString value, def;
        GetObjectProperty(o, p.name, value);
        GetObjectProperty(defaults, p.name, def);
        // The content property becomes the element's text. It is held back until the loop is over,
        // since QXmlStreamWriter takes attributes only before any content of the element.
        if (p.content) {
            content = value;
            hasContent = true;
            continue;
        }
        if (value != def || AlwaysWritten(p.name)) w.writeAttribute(p.name, value);
    }
    // The picture's bytes go into a child element as Base64, which is plain ASCII, so fromLatin1
    // loses nothing.
    if (o.kind == ObjectKind::Picture && !o.pictureData.isEmpty()) {
        w.writeStartElement(QStringLiteral("data"));
        w.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
        w.writeEndElement();
    }
    if (hasContent && !content.isEmpty()) w.writeCharacters(content);
    w.writeEndElement();
}

void WriteBand(QXmlStreamWriter& w, const Band& b) {
    Band defaults;
    defaults.type = b.type;
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("type"), QLatin1String(BandTypeName(b.type)));
    for (const PropertyInfo& p : BandPropertyList(b.type)) {
        QString value, def;
        GetBandProperty(b, p.name, value);
        GetBandProperty(defaults, p.name, def);
        if (value != def || AlwaysWritten(p.name)) w.writeAttribute(p.name, value);
    }
    // Objects come after the band's attributes because a child element closes the start tag.
    for (const ReportObject& o : b.objects) WriteObject(w, o);
    w.writeEndElement();
}

}  // namespace

QByteArray WriteTemplate(const ReportDocument& doc) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QString::number(kTemplateVersion));
    if (!doc.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), doc.name);
    if (!doc.description.isEmpty()) w.writeAttribute(QStringLiteral("description"), doc.description);
    if (!doc.printer.isEmpty()) w.writeAttribute(QStringLiteral("printer"), doc.printer);
    w.writeStartElement(QStringLiteral("page"));
    // Page properties are written without a comparison, so a later change of the page defaults
    // does not alter a saved template.
    for (const PropertyInfo& p : PagePropertyList()) {
        QString value;
        GetPageProperty(doc.page, p.name, value);
        w.writeAttribute(p.name, value);
    }
    w.writeEndElement();
    for (const Band& b : doc.bands) WriteBand(w, b);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

ReportStatus WriteTemplateFile(const ReportDocument& doc, const QString& path) {
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the old template in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return ReportStatus::Error(QStringLiteral("模板文件“%1”无法写入").arg(QFileInfo(path).fileName()));
    const QByteArray bytes = WriteTemplate(doc);
    // After a short write cancelWriting marks the save as failed, so the commit discards the data
    // and the check below covers both cases.
    if (f.write(bytes) != bytes.size()) f.cancelWriting();
    if (!CommitWhole(f))
        return ReportStatus::Error(QStringLiteral("模板文件“%1”写入失败").arg(QFileInfo(path).fileName()));
    return {};
}

}  // namespace qv::report
