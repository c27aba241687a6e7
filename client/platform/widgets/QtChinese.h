#pragma once
// Qt's own dialogs (file, print, colour, font, message box buttons) in
// Chinese like the rest of the program: the application's default locale
// becomes Chinese (PRC), so their dates, month and day names follow it, and
// Qt's Chinese translations are installed with the few texts they lack. The
// file dialog drawn by Qt shows sizes in KB and MB and its times as
// yyyy-mm-dd hh:mm:ss, opens wide enough for all its columns, and shows its
// filters by their own texts alone. The component-text localizer,
// when its file is there, is asked before these (Localizer.h).
class QFileDialog;

namespace qv {

// Before the application object: the system locale Qt's file dialog takes its
// dates from is read from the environment once, when the application starts.
void PrepareChineseSystemLocale();
// Right after the application object: Qt has taken the C library's locale from
// the desktop, and the libraries that print or read numbers through it (the
// spreadsheet writer among them) must write 0.5 under a desktop that writes 0,5.
void KeepCNumberConventions();

// Once, after the application object exists; false when Qt's translation
// file was not found (the locale is set all the same).
// It also has every file dialog prepared (PrepareFileDialog) when it is first shown.
bool InstallQtChineseTexts();

// The cells, the column widths, the width and the filter texts of a file dialog drawn by Qt;
// nothing for a native one.
void PrepareFileDialog(QFileDialog* dialog);
// The place among dialog.nameFilters() of the filter chosen (-1: none). With the details hidden
// Qt's selectedNameFilter() and filterSelected() give the shown text, not the whole filter.
int ChosenFilterIndex(const QFileDialog& dialog);

}  // namespace qv
