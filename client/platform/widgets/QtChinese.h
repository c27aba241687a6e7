#pragma once
// Qt's own dialogs (file, print, colour, font, message box buttons) in
// Chinese like the rest of the program: the application's default locale
// becomes Chinese (PRC), so their dates, month and day names follow it, and
// Qt's Chinese translations are installed. The component-text localizer,
// when its file is there, is asked before these (Localizer.h).
namespace qv {

// Once, after the application object exists; false when Qt's translation
// file was not found (the locale is set all the same).
bool InstallQtChineseTexts();

}  // namespace qv
