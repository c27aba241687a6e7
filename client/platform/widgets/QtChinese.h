#pragma once
// Qt's own dialogs (file, print, colour, font, message box buttons) in
// Chinese like the rest of the program: the application's default locale
// becomes Chinese (PRC), so their dates, month and day names follow it, and
// Qt's Chinese translations are installed. The component-text localizer,
// when its file is there, is asked before these (Localizer.h).
namespace qv {

// Before the application object: the system locale Qt's file dialog takes its
// dates from is read from the environment once, when the application starts.
void PrepareChineseSystemLocale();

// Once, after the application object exists; false when Qt's translation
// file was not found (the locale is set all the same).
bool InstallQtChineseTexts();

}  // namespace qv
