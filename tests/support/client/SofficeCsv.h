#pragma once
// Reads a spreadsheet file back through LibreOffice (the real program that
// must open what we write): converts its first sheet to UTF-8 CSV and parses
// that into rows of cell texts, as LibreOffice shows them.
//
// The conversions go through one running LibreOffice (soffice_listener.py
// beside this file, over python3-uno) instead of one start a file: under ctest
// the cases of a program share it for the run, a program run on its own has
// one until its tests end.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qvtest {

// True when soffice is installed.
bool SofficeAvailable();
// The cells of the first sheet, or nothing when the conversion failed (the
// message says why). filterName is the import filter for files whose type
// LibreOffice would not guess from the name ("" to let it guess).
std::optional<std::vector<QStringList>> ReadBackWithSoffice(const QString& file, QString* message = nullptr,
                                                            const QString& filterName = {});
std::vector<QStringList> ParseCsv(const QString& text);

// The write direction: LibreOffice opens a UTF-8 CSV file (comma, double
// quotes, dates and special numbers detected as an en-US user would type
// them) and saves it as "xls" or "xlsx" into outDir. Returns the new file's
// path, or nothing (the message says why).
std::optional<QString> ConvertCsvWithSoffice(const QString& csvFile, const QString& format, const QString& outDir,
                                             QString* message = nullptr);
// The same from CSV text: writes name + ".csv" into outDir first.
std::optional<QString> WorkbookFromCsv(const QString& outDir, const QString& name, const QByteArray& csv,
                                       const QString& format, QString* message = nullptr);

}  // namespace qvtest
