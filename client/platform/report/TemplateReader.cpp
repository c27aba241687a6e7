/*
 * Turns the bytes of a template into a ReportDocument in one forward pass over the XML. Size
 * checks and a tag scan come first; then a Reader descends from the report to its bands, their
 * objects and embedded picture data, sharing one parser. The methods that read or skip an element
 * start on its start tag and finish on its end tag, which the loops around them rely on. Errors
 * that end the load travel as an exception up to the reader's entry point and become a status
 * there, while lesser problems are collected as warnings.
 */
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "client/platform/report/ObjectProperties.h"
#include "client/platform/report/Papers.h"
#include "client/platform/report/PictureSource.h"
#include "client/platform/report/TemplateIO.h"
#include "client/platform/report/TemplateScan.h"

namespace qv::report {

QString ReportStatus::text() const {
    if (line > 0) return QStringLiteral("模板第 %1 行第 %2 列：%3").arg(line).arg(column).arg(message);
    return message;
}

ReportStatus ReportStatus::Error(QString message, qint64 line, qint64 column) {
    ReportStatus s;
    s.ok = false;
    s.message = std::move(message);
    s.line = line;
    s.column = column;
    return s;
}

namespace {

// Thrown inside the reader to stop at the first error with its place.
struct ReadFailure {
    QString message;
    qint64 line, column;
};

class Reader {
public:
    Reader(const QByteArray& bytes, const QString& printFolder, const TemplateLimits& limits)
        : xml_(bytes), printFolder_(printFolder), limits_(limits) {
        // The format has no namespaces: prefixes stay part of the names, and no declaration
        // has to be looked up for every element.
        xml_.setNamespaceProcessing(false);
    }

    // Good for one call, since the parser's position and the counters are not reset. After an
    // error doc may be half filled, so ReadTemplate passes a scratch document.
    ReportStatus run(ReportDocument& doc) {
        try {
            readDocument(doc);
        } catch (const ReadFailure& f) {
            return ReportStatus::Error(f.message, f.line, f.column);
        }
        ReportStatus ok;
        ok.warnings = warnings_;
        return ok;
    }

private:
    // The place reported is where the parser stands now, just past the token last read. An error
    // found later than its cause needs a position saved earlier, as readObject does for pictures.
    [[noreturn]] void fail(const QString& msg) { throw ReadFailure{msg, xml_.lineNumber(), xml_.columnNumber()}; }

    void checkXmlError() {
        if (!xml_.hasError()) return;
        // The cases need no break because fail always throws.
        switch (xml_.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError: fail(QStringLiteral("模板文件不完整，在此处意外结束"));
        case QXmlStreamReader::NotWellFormedError: fail(QStringLiteral("模板不是格式正确的 XML"));
        default: fail(QStringLiteral("模板无法读取"));
        }
    }

    // The next token that matters; a DTD is refused, comments and blanks skipped.
    QXmlStreamReader::TokenType next() {
        while (true) {
            const auto t = xml_.readNext();
            checkXmlError();
            // Predefined entities such as amp do not end up here: the parser delivers them
            // resolved, as ordinary characters.
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
                fail(QStringLiteral("模板不能含有文档类型定义"));
            // Counted here, so elements inside skipped parts use up the limit too. With a limit of
            // 50000 the 50001st start tag fails.
            if (t == QXmlStreamReader::StartElement && ++elements_ > limits_.maxElements)
                fail(QStringLiteral("模板的元素超过 %1 个的上限").arg(limits_.maxElements));
            // Characters are passed on, blanks between elements included, so the callers' loops
            // have to ignore them.
            if (t == QXmlStreamReader::Comment || t == QXmlStreamReader::ProcessingInstruction ||
                t == QXmlStreamReader::StartDocument)
                continue;
            return t;
        }
    }

    // Skips the current element with everything in it.
    void skip() {
        // Starts at 1 because the element's own start tag has already been read. An element with
        // one child goes 1, 2, 1, 0 and leaves the parser on its own end tag, so the caller's loop
        // does not take that tag for the end of the parent.
        int depth = 1;
        while (depth > 0) {
            const auto t = next();
            if (t == QXmlStreamReader::StartElement) ++depth;
            else if (t == QXmlStreamReader::EndElement) --depth;
            else if (t == QXmlStreamReader::EndDocument) fail(QStringLiteral("模板文件不完整，在此处意外结束"));
        }
    }

    void checkLength(const QString& s) {
        if (s.size() > limits_.maxTextLength)
            fail(QStringLiteral("文本超过 %1 个字符的上限").arg(limits_.maxTextLength));
    }

    template <class Setter>
    void applyAttributes(Setter set) {
        // Must run before the next token is read, because the parser holds the attributes only
        // while it stands on the start tag. They are applied in the order written. A setter's
        // Invalid ends the load; its other results pass without a warning.
        for (const QXmlStreamAttribute& a : xml_.attributes()) {
            const QString name = a.name().toString();
            const QString value = a.value().toString();
            checkLength(value);
            if (set(name, value) == SetResult::Invalid)
                fail(QStringLiteral("属性 %1 的值“%2”无效").arg(name, value.left(60)));
        }
    }

    void readDocument(ReportDocument& doc) {
        QXmlStreamReader::TokenType t = next();
        if (t != QXmlStreamReader::StartElement || xml_.name() != QLatin1String("report"))
            fail(QStringLiteral("这不是报表模板（应以 report 元素开始）"));
        const auto attrs = xml_.attributes();
        // Without a version attribute the document keeps its default version. While
        // kTemplateVersion is 1, "1" is accepted, "0" and "abc" are invalid, and "2" is refused as
        // too new.
        if (attrs.hasAttribute(QLatin1String("version"))) {
            bool ok = false;
            const int v = attrs.value(QLatin1String("version")).toInt(&ok);
            if (!ok || v < 1) fail(QStringLiteral("模板版本“%1”无效").arg(attrs.value(QLatin1String("version"))));
            if (v > kTemplateVersion)
                fail(QStringLiteral("模板版本 %1 高于本程序能读的版本 %2").arg(v).arg(kTemplateVersion));
            doc.version = v;
        }
        doc.name = attrs.value(QLatin1String("name")).toString();
        doc.description = attrs.value(QLatin1String("description")).toString();
        doc.printer = attrs.value(QLatin1String("printer")).toString();
        checkLength(doc.name);
        checkLength(doc.description);
        checkLength(doc.printer);
        // The end tag that stops this loop is the report's own, since each child branch consumes
        // its element completely.
        while ((t = next()) != QXmlStreamReader::EndElement) {
            if (t == QXmlStreamReader::EndDocument) fail(QStringLiteral("模板文件不完整，在此处意外结束"));
            if (t != QXmlStreamReader::StartElement) continue;
            if (xml_.name() == QLatin1String("page")) {
                applyAttributes([&](const QString& n, const QString& v) { return SetPageProperty(doc.page, n, v); });
                // The paper's name follows its size: files of older versions name every paper
                // of its own size by Qt's English "Custom".
                doc.page.paperName = PaperNameOf(doc.page.width, doc.page.height);
                skip();
            } else if (xml_.name() == QLatin1String("band")) {
                readBand(doc);
            } else {
                warnings_ << QStringLiteral("第 %1 行：未知元素 %2 已忽略").arg(xml_.lineNumber()).arg(xml_.name());
                skip();
            }
        }
        // Nothing but blanks and comments may follow the report element.
        while ((t = next()) != QXmlStreamReader::EndDocument)
            if (t != QXmlStreamReader::Characters || !xml_.isWhitespace()) fail(QStringLiteral("模板在结尾处有多余内容"));
        // Names are given out once the whole file is read, so they cannot clash with a name
        // further down: an unnamed MasterData band before one called "MasterData1" becomes
        // "MasterData2". A generated name is stored at once and so counts as used for the next
        // call.
        for (Band& b : doc.bands) {
            if (b.name.isEmpty()) b.name = doc.uniqueName(QLatin1String(BandTypeName(b.type)));
            for (ReportObject& o : b.objects)
                if (o.name.isEmpty()) o.name = doc.uniqueName(QStringLiteral("Object"));
        }
    }

    void readBand(ReportDocument& doc) {
        BandType type;
        const QString typeName = xml_.attributes().value(QLatin1String("type")).toString();
        // The type is settled before anything is stored: a band of unknown type is dropped with
        // all its objects and counts towards neither the band nor the object limit.
        if (!BandTypeFromName(typeName, type)) {
            warnings_ << QStringLiteral("第 %1 行：未知的数据带类型“%2”已忽略").arg(xml_.lineNumber()).arg(typeName);
            skip();
            return;
        }
        if (static_cast<int>(doc.bands.size()) >= limits_.maxBands)
            fail(QStringLiteral("数据带超过 %1 个的上限").arg(limits_.maxBands));
        Band band;
        band.type = type;
        applyAttributes([&](const QString& n, const QString& v) {
            // The type was handled above; answering Ok keeps it away from SetBandProperty.
            return n == QLatin1String("type") ? SetResult::Ok : SetBandProperty(band, n, v);
        });
        QXmlStreamReader::TokenType t;
        while ((t = next()) != QXmlStreamReader::EndElement) {
            if (t == QXmlStreamReader::EndDocument) fail(QStringLiteral("模板文件不完整，在此处意外结束"));
            if (t != QXmlStreamReader::StartElement) continue;
            ObjectKind kind;
            if (!ObjectKindFromName(xml_.name().toString(), kind)) {
                warnings_ << QStringLiteral("第 %1 行：未知元素 %2 已忽略").arg(xml_.lineNumber()).arg(xml_.name());
                skip();
                continue;
            }
            // The counter belongs to the reader, so the limit covers the objects of all bands
            // together.
            if (++objects_ > limits_.maxObjects) fail(QStringLiteral("对象超过 %1 个的上限").arg(limits_.maxObjects));
            band.objects.push_back(readObject(kind));
        }
        doc.bands.push_back(std::move(band));
    }

    ReportObject readObject(ObjectKind kind) {
        ReportObject o;
        o.kind = kind;
        // Saved now because a picture is checked only after its end tag; the error should point to
        // the object's start.
        const qint64 line = xml_.lineNumber(), column = xml_.columnNumber();
        applyAttributes([&](const QString& n, const QString& v) { return SetObjectProperty(o, n, v); });
        const bool hasContent = kind == ObjectKind::Text || kind == ObjectKind::RichText;
        QString content;
        QXmlStreamReader::TokenType t;
        while ((t = next()) != QXmlStreamReader::EndElement) {
            if (t == QXmlStreamReader::EndDocument) fail(QStringLiteral("模板文件不完整，在此处意外结束"));
            if (t == QXmlStreamReader::Characters) {
                if (hasContent) {
                    // Text can arrive in several pieces, for example around a comment, so it is
                    // appended. Checking the length after each piece stops an overlong text before
                    // the rest is collected.
                    content += xml_.text();
                    checkLength(content);
                }
            } else if (t == QXmlStreamReader::StartElement) {
                if (kind == ObjectKind::Picture && xml_.name() == QLatin1String("data")) readPictureData(o);
                else skip();
            }
        }
        // Content between the tags replaces a text set by the attributes, even when it is nothing
        // but blanks. An empty element leaves that text in place.
        if (hasContent && !content.isEmpty()) o.text = content;
        // Waits for the end of the element, when both the picture's name and its embedded data are
        // known.
        if (kind == ObjectKind::Picture) resolvePicture(o, line, column);
        return o;
    }

    void readPictureData(ReportObject& o) {
        QString b64;
        QXmlStreamReader::TokenType t;
        while ((t = next()) != QXmlStreamReader::EndElement) {
            if (t == QXmlStreamReader::EndDocument) fail(QStringLiteral("模板文件不完整，在此处意外结束"));
            if (t == QXmlStreamReader::Characters) {
                b64 += xml_.text();
                // Base64 writes 3 bytes as 4 characters; the extra 1024 leave room for rounding
                // and padding. A limit of 3,000,000 bytes would admit 4,001,024 characters. The
                // usual text length check is not applied, as pictures may be far longer than
                // texts.
                if (b64.size() > kMaxPictureBytes / 3 * 4 + 1024)
                    fail(QStringLiteral("嵌入的图片超过 %1 MB 的上限").arg(kMaxPictureBytes / (1024 * 1024)));
            } else if (t == QXmlStreamReader::StartElement) {
                skip();
            }
        }
        // Without the abort flag Qt would drop characters outside the alphabet and return altered
        // bytes; with it the load fails.
        const auto decoded = QByteArray::fromBase64Encoding(b64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors |
                                                                                 QByteArray::Base64Encoding);
        if (!decoded) fail(QStringLiteral("嵌入的图片数据不是有效的 Base64"));
        o.pictureData = *decoded;
    }

    void resolvePicture(ReportObject& o, qint64 line, qint64 column) {
        QString error;
        // Embedded bytes win over a file name, which is then not even checked. Embedded bytes that
        // cannot be decoded end the load, whereas a named file that is missing or unreadable gives
        // a warning and leaves the image null.
        if (!o.pictureData.isEmpty()) {
            o.image = DecodePicture(o.pictureData, error);
            if (o.image.isNull()) throw ReadFailure{QStringLiteral("对象 %1 的嵌入图片：%2").arg(o.name, error), line, column};
            return;
        }
        if (o.pictureName.isEmpty()) return;
        // Checked before the folder, so a name with a path in it fails even when no pictures are
        // to be read.
        if (!IsPlainFileName(o.pictureName))
            throw ReadFailure{QStringLiteral("图片名“%1”不是简单文件名：图片只能取自 Print 文件夹").arg(o.pictureName),
                              line, column};
        if (printFolder_.isEmpty()) return;
        QByteArray bytes;
        // The file's bytes stay local and pictureData remains empty, so the object goes on
        // referring to the picture by name.
        if (!ReadPrintFolderFile(printFolder_, o.pictureName, bytes, error)) {
            warnings_ << error;
            return;
        }
        o.image = DecodePicture(bytes, error);
        if (o.image.isNull()) warnings_ << QStringLiteral("图片“%1”：%2").arg(o.pictureName, error);
    }

    QXmlStreamReader xml_;
    QString printFolder_;
    TemplateLimits limits_;
    QStringList warnings_;
    int elements_ = 0;
    int objects_ = 0;
};

}  // namespace

ReportStatus ReadTemplate(const QByteArray& bytes, const QString& printFolder, ReportDocument& doc,
                          const TemplateLimits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        return ReportStatus::Error(
            QStringLiteral("模板文件超过 %1 MB 的上限").arg(limits.maxFileBytes / (1024.0 * 1024.0), 0, 'g', 3));
    if (bytes.trimmed().isEmpty()) return ReportStatus::Error(QStringLiteral("模板文件是空的"));
    // Has to come before the Reader is built, as it limits the tags the XML parser will have to
    // handle.
    if (ReportStatus s = ScanTemplateTags(bytes, limits); !s) return s;
    // Starting from a new document gives properties missing from the file the model's defaults,
    // not values left by the template loaded before.
    ReportDocument fresh;
    Reader reader(bytes, printFolder, limits);
    ReportStatus s = reader.run(fresh);
    if (s.ok) doc = std::move(fresh);
    return s;
}

ReportStatus ReadTemplateFile(const QString& path, const QString& printFolder, ReportDocument& doc,
                              const TemplateLimits& limits) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return ReportStatus::Error(QStringLiteral("模板文件“%1”不存在或无法读取").arg(QFileInfo(path).fileName()));
    if (f.size() > limits.maxFileBytes)
        return ReportStatus::Error(
            QStringLiteral("模板文件超过 %1 MB 的上限").arg(limits.maxFileBytes / (1024.0 * 1024.0), 0, 'g', 3));
    // Asks for one byte more than allowed, so a file that grew after the size check is still
    // caught: at a limit of 16 MB, ReadTemplate receives 16,777,217 bytes and refuses them.
    const QByteArray bytes = f.read(limits.maxFileBytes + 1);
    return ReadTemplate(bytes, printFolder, doc, limits);
}

}  // namespace qv::report
