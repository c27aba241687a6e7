#pragma once
// Reads a spreadsheet file back through LibreOffice (the real program that
// must open what we write): converts its first sheet to UTF-8 CSV and parses
// that into rows of cell texts, as LibreOffice shows them.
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

}  // namespace qvtest
