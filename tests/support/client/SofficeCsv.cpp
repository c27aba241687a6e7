#include "tests/support/client/SofficeCsv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qvtest {

namespace {

// Debian's python3-uno serves the system's interpreter only, not one first on PATH.
QString UnoPython() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// Whose LibreOffice the conversions go through: the folder of its listeners and the process
// whose life it lasts.
struct Listener {
    QString base;
    qint64 watch = 0;
};

void StopListener(const Listener& l) {
    QProcess p;
    p.start(UnoPython(), {QStringLiteral(QV_SOFFICE_LISTENER), QStringLiteral("stop"), l.base,
                          QString::number(l.watch)});
    p.waitForFinished(60000);
}

// This process's own listener ends with its tests, before the test root it lives in is removed.
class StopWhenTestsEnd : public ::testing::Environment {
public:
    explicit StopWhenTestsEnd(Listener l) : listener_(std::move(l)) {}
    void TearDown() override { StopListener(listener_); }

private:
    Listener listener_;
};

// Under ctest (which names this program's folder in QV_SOFFICE_SHARED) every case of the
// program converts through one LibreOffice that lasts as long as ctest, the parent of each case.
// Run on its own, a program has one that ends with its tests (or with it).
const Listener& TheListener() {
    static const Listener listener = [] {
        const QString shared = qEnvironmentVariable("QV_SOFFICE_SHARED");
        if (!shared.isEmpty()) return Listener{shared, static_cast<qint64>(::getppid())};
        Listener own{QDir::tempPath() + QStringLiteral("/qv-soffice"), QCoreApplication::applicationPid()};
        ::testing::AddGlobalTestEnvironment(new StopWhenTestsEnd(own));
        return own;
    }();
    return listener;
}

// Opens source with the load filter (LibreOffice detects the type when there is none) and
// stores it as target with the store filter. Returns target, or nothing with LibreOffice's word.
std::optional<QString> ConvertOnce(const QString& source, const QString& target, const QString& loadFilter,
                                   const QString& loadOptions, const QString& storeFilter,
                                   const QString& storeOptions, QString* message, bool* finished) {
    const Listener& l = TheListener();
    QStringList args{QStringLiteral(QV_SOFFICE_LISTENER), QStringLiteral("convert"), l.base,
                     QString::number(l.watch), source, target, QStringLiteral("--store-filter"), storeFilter};
    if (!storeOptions.isEmpty()) args << QStringLiteral("--store-options") << storeOptions;
    if (!loadFilter.isEmpty()) args << QStringLiteral("--load-filter") << loadFilter;
    if (!loadOptions.isEmpty()) args << QStringLiteral("--load-options") << loadOptions;
    QFile::remove(target);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(UnoPython(), args);
    // The first conversion of a run also waits for LibreOffice to start.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        if (message) *message = "LibreOffice did not finish converting " + source;
        *finished = false;
        return std::nullopt;
    }
    const QString said = QString::fromUtf8(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(target)) {
        const QString how = p.exitStatus() != QProcess::NormalExit
                                ? QStringLiteral("the converter crashed")
                                : QStringLiteral("the converter's exit code %1").arg(p.exitCode());
        if (message) *message = "no " + QFileInfo(target).fileName() + " from LibreOffice (" + how + "): " + said;
        return std::nullopt;
    }
    return target;
}

// A file LibreOffice cannot read fails every time; a conversion that failed once in a whole-suite
// run, and never when repeated, is tried a second time, and the first failure stays in the log.
// One that did not finish in five minutes is not tried again.
std::optional<QString> Convert(const QString& source, const QString& target, const QString& loadFilter,
                               const QString& loadOptions, const QString& storeFilter, const QString& storeOptions,
                               QString* message) {
    QString first;
    bool finished = true;
    if (auto done = ConvertOnce(source, target, loadFilter, loadOptions, storeFilter, storeOptions, &first, &finished))
        return done;
    if (!finished) {
        if (message) *message = first;
        return std::nullopt;
    }
    std::fprintf(stderr, "LibreOffice failed once, trying again: %s\n", qPrintable(first));
    return ConvertOnce(source, target, loadFilter, loadOptions, storeFilter, storeOptions, message, &finished);
}

const QString kCsvFilter = QStringLiteral("Text - txt - csv (StarCalc)");

}  // namespace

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
    const auto csv = Convert(file, out.filePath(QFileInfo(file).completeBaseName() + ".csv"), filterName, {},
                             kCsvFilter, QStringLiteral("44,34,76,1"), message);
    if (!csv) return std::nullopt;
    QFile f(*csv);
    if (!f.open(QIODevice::ReadOnly)) {
        if (message) *message = "cannot read " + *csv;
        return std::nullopt;
    }
    return ParseCsv(QString::fromUtf8(f.readAll()));
}

std::optional<QString> ConvertCsvWithSoffice(const QString& csvFile, const QString& format, const QString& outDir,
                                             QString* message) {
    const QString filter = format == "xls" ? QStringLiteral("MS Excel 97") : QStringLiteral("Calc MS Excel 2007 XML");
    return Convert(csvFile, outDir + "/" + QFileInfo(csvFile).completeBaseName() + "." + format, kCsvFilter,
                   QStringLiteral("44,34,76,1,,1033,false,true"), filter, {}, message);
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
