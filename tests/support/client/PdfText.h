#pragma once
// The text of a printed or exported PDF as poppler lays it out (pdftotext -layout);
// empty when the tool does not finish.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qv::test {

inline QString PdfLayoutText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace qv::test
