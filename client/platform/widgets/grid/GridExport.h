#pragma once
// Export of a grid to a file: Excel 2007 and 97-2003 workbooks, comma-separated
// text, an HTML table and the Excel XML spreadsheet. What is written is what
// the grid shows: its columns and captions, its rows in its order with the
// groups expanded, group rows and summaries, and the footer; a grid with row
// check boxes exports only its ticked rows.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "client/platform/spreadsheet/SheetData.h"
#include "common/Status.h"

class QWidget;

namespace qv {

class DataGrid;

enum class ExportFormat { Xlsx = 1, Xls = 2, Text = 3, Html = 4, Xml = 5 };

// The save dialog's filter entries, in order (entry 1 is Xlsx).
QStringList ExportFilterEntries();
QString ExportExtension(ExportFormat f);  // "xlsx", "xls", "txt", "html", "xml"
// caption + "_" + yyyyMMddhhmmss, or the digits alone without a caption.
QString ExportDefaultFileName(const QString& caption, const QDateTime& now);
// The trimmed name with the format's extension unless it already ends with it.
QString ExportTargetPath(const QString& chosen, ExportFormat f);

sheet::Workbook GridToWorkbook(const DataGrid& grid, bool onlySelected, const QString& sheetName);
Status WriteGridExport(const DataGrid& grid, ExportFormat f, const QString& path, bool onlySelected,
                       const QString& title);

// The dialogs of the export; tests replace them.
struct ExportPrompts {
    // The save dialog: false when cancelled; filterEntry 1 to 5.
    std::function<bool(const QString& defaultName, QString& chosen, int& filterEntry)> askFile;
    std::function<bool(const QString& path)> confirmOverwrite;  // "文件名已存在，是否覆盖？"
    std::function<void(const QString& text)> showInfo;          // captioned "提示"
    std::function<void(const QString& text)> showError;
};
ExportPrompts DefaultExportPrompts();

// The "导出" command of a list. Nothing happens on an empty grid.
void ExportGridData(QWidget* captionSource, DataGrid* grid, const ExportPrompts& prompts = DefaultExportPrompts());

}  // namespace qv
