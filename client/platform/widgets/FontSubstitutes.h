#pragma once
// The windows of this system name Windows fonts (Tahoma, 宋体, 楷体, Arial,
// Microsoft YaHei UI). InstallFontSubstitutes() maps each of them to fonts that
// are installed here, with "WenQuanYi Micro Hei" for Chinese text.
#include <QMap>
#include <QString>
#include <QStringList>

namespace qv {

inline constexpr const char* kCjkFontFamily = "WenQuanYi Micro Hei";

// Installs the substitutes (QFont::insertSubstitutions) and returns, per
// Windows family name, the installed families it now maps to. Names whose
// candidates are all missing are left alone. Needs a QGuiApplication.
QMap<QString, QStringList> InstallFontSubstitutes();

}  // namespace qv
