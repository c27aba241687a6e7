#pragma once
// The template file (".fr3"): versioned XML of the document model.
//
//   <report version="1" name="收款收据" printer="票据打印机">   printer: optional, else the default
//     <page paper="收据二等分" width="241" height="140" marginLeft="8" …/>
//     <band type="ReportTitle" name="ReportTitle1" height="12">
//       <text name="Title" left="0" top="0" width="225" height="9" fontSize="16" bold="1" hAlign="center">收款收据</text>
//       <picture name="Logo" file="logo.png" …/>        a plain file name in the "Print" folder
//       <picture name="Stamp" …><data>iVBORw0…</data></picture>   embedded bytes (Base64)
//     </band>
//   </report>
//
// Reading is safe against damaged and hostile files: sizes and counts are
// limited, a document type definition is refused, unknown elements and
// attributes are skipped, and the status names the line and column of the
// first error. The document given to the reader is only replaced on success.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "client/platform/report/ReportModel.h"

namespace qv::report {

struct ReportStatus {
    bool ok = true;
    qint64 line = 0, column = 0;  // 0 when the problem has no place in the file
    QString message;
    QStringList warnings;  // what was skipped or left out, for the designer

    explicit operator bool() const { return ok; }
    // "模板第 3 行第 7 列：…" or just the message.
    QString text() const;
    static ReportStatus Error(QString message, qint64 line = 0, qint64 column = 0);
};

struct TemplateLimits {
    qint64 maxFileBytes = 16 * 1024 * 1024;
    int maxElements = 50000;
    int maxBands = 500;
    int maxObjects = 5000;
    int maxTextLength = 32768;  // characters of one text or attribute
    // Checked in one pass before the XML parse: an element's attributes cost the parser the
    // square of their number, and each attribute costs it more than a plain text of its size.
    // Objects have about 60 properties.
    int maxAttributes = 128;                 // of one element
    qint64 maxStartTagBytes = 256 * 1024;    // from "<" to ">" of one start tag
    int maxAttributesTotal = 300000;         // of the whole file: every object with 60
};

// `printFolder` is where pictures named by file are read; empty: none are read.
ReportStatus ReadTemplate(const QByteArray& bytes, const QString& printFolder, ReportDocument& doc,
                          const TemplateLimits& limits = {});
ReportStatus ReadTemplateFile(const QString& path, const QString& printFolder, ReportDocument& doc,
                              const TemplateLimits& limits = {});

QByteArray WriteTemplate(const ReportDocument& doc);
// Written to a temporary file and renamed, so a failed save leaves the old file.
ReportStatus WriteTemplateFile(const ReportDocument& doc, const QString& path);

}  // namespace qv::report
