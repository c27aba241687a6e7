#pragma once
// Documents made by a real word processor: the build converts fixture.html with LibreOffice
// into ".doc", ".docx", ".rtf" and ".pdf" (see this folder's CMakeLists.txt).
#include <QString>
#include <QStringList>

namespace qvtest {

// Texts the fixture's viewers must show, and its bold and italic runs.
QStringList FixtureTexts();  // "物业管理通知", "水费", "结算", "门牌号", "A-101", "公告栏"
inline constexpr const char* kFixtureBold = "水费";
inline constexpr const char* kFixtureItalic = "结算";

// The converted fixture of the extension ("doc", "docx", "rtf", "pdf"); "" when the build
// had no LibreOffice to make it.
QString SofficeFixture(const QString& ext);

}  // namespace qvtest
