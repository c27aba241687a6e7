#include "tests/support/client/SofficeCsv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace qvtest {

bool SofficeAvailable() { return !QStandardPaths::findExecutable("soffice").isEmpty(); }

std::vector<QStringList> ParseCsv(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += ch;
            }
            continue;
        }
        if (ch == '"') {
            quoted = true;
            any = true;
        } else if (ch == ',') {
            row << cell;
            cell.clear();
            any = true;
        } else if (ch == '\r') {
        } else if (ch == '\n') {
            row << cell;
            rows.push_back(row);
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += ch;
            any = true;
        }
    }
    if (any || !cell.isEmpty()) {
        row << cell;
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::vector<QStringList>> ReadBackWithSoffice(const QString& file, QString* message,
                                                            const QString& filterName) {
    QTemporaryDir out;
    QTemporaryDir profile;
    QStringList args;
    args << "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString() << "--headless"
         << "--norestore";
    if (!filterName.isEmpty()) args << "--infilter=" + filterName;
    args << "--convert-to" << "csv:Text - txt - csv (StarCalc):44,34,76,1"
         << "--outdir" << out.path() << file;
    QProcess p;
    p.start("soffice", args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        if (message) *message = "soffice did not finish";
        return std::nullopt;
    }
    const QString csv = out.path() + "/" + QFileInfo(file).completeBaseName() + ".csv";
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly)) {
        if (message)
            *message = "no csv from soffice: " + QString::fromUtf8(p.readAllStandardOutput()) +
                       QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    return ParseCsv(QString::fromUtf8(f.readAll()));
}

std::optional<QString> ConvertCsvWithSoffice(const QString& csvFile, const QString& format, const QString& outDir,
                                             QString* message) {
    QTemporaryDir profile;
    const QString filter = format == "xls" ? "xls:MS Excel 97" : "xlsx:Calc MS Excel 2007 XML";
    QStringList args;
    args << "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString() << "--headless"
         << "--norestore" << "--infilter=CSV:44,34,76,1,,1033,false,true" << "--convert-to" << filter << "--outdir"
         << outDir << csvFile;
    QProcess p;
    p.start("soffice", args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        if (message) *message = "soffice did not finish";
        return std::nullopt;
    }
    const QString out = outDir + "/" + QFileInfo(csvFile).completeBaseName() + "." + format;
    if (!QFileInfo::exists(out)) {
        if (message)
            *message = "no " + format + " from soffice: " + QString::fromUtf8(p.readAllStandardOutput()) +
                       QString::fromUtf8(p.readAllStandardError());
        return std::nullopt;
    }
    return out;
}

std::optional<QString> WorkbookFromCsv(const QString& outDir, const QString& name, const QByteArray& csv,
                                       const QString& format, QString* message) {
    const QString csvPath = outDir + "/" + name + ".csv";
    QFile f(csvPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size()) {
        if (message) *message = "cannot write " + csvPath;
        return std::nullopt;
    }
    f.close();
    return ConvertCsvWithSoffice(csvPath, format, outDir, message);
}

}  // namespace qvtest
