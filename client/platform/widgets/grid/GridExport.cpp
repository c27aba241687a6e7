/*
 * Turns a grid into a one-sheet workbook and writes it in one of five formats. ExportGridData
 * drives the whole command: it checks that there is something to export, asks for a file through
 * the prompts, settles the final path, confirms an overwrite, then writes and reports the result.
 * GridToWorkbook walks the view rows in order and makes typed cells, so numbers and dates stay
 * values wherever a column allows it, with the grid's text beside numbers. Summaries are computed
 * again from the exported rows alone, which keeps the totals in agreement with the file when only
 * ticked rows are written.
 */
#include "client/platform/widgets/grid/GridExport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>

#include "client/platform/widgets/QtChinese.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/DisplayFormat.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/platform/widgets/grid/GridValues.h"
#include "client/platform/widgets/FileOverwrite.h"
#include "client/platform/spreadsheet/TextWriters.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"

namespace qv {

using sheet::Cell;

// The order must follow the values of ExportFormat: the entry at index i stands for the format
// with value i + 1, and the save dialog's code converts between them by that sum alone.
QStringList ExportFilterEntries() {
    return {QStringLiteral("Excel2007 文件(*.xlsx)"), QStringLiteral("Excel2003 文件(*.xls)"),
            QStringLiteral("文本文件(*.txt)"), QStringLiteral("HTML文件(*.html)"), QStringLiteral("XML文件(*.xml)")};
}

QString ExportExtension(ExportFormat f) {
    switch (f) {
        case ExportFormat::Xlsx: return QStringLiteral("xlsx");
        case ExportFormat::Xls: return QStringLiteral("xls");
        case ExportFormat::Text: return QStringLiteral("txt");
        case ExportFormat::Html: return QStringLiteral("html");
        case ExportFormat::Xml: return QStringLiteral("xml");
    }
    return QStringLiteral("xlsx");
}

// The stamp uses a 24-hour clock and loses its separators: 2026-01-05 09:07:03 becomes
// 20260105090703. With the caption "A/B" the name is A_B_20260105090703.
QString ExportDefaultFileName(const QString& caption, const QDateTime& now) {
    QString stamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    stamp.remove('-').remove(' ').remove(':');
    QString name = caption.trimmed();
    // A caption may hold characters a file name cannot.
    for (QChar bad : QStringLiteral("/\\:*?\"<>|")) name.replace(bad, '_');
    return name.isEmpty() ? stamp : name + '_' + stamp;
}

// Only the last suffix counts and case is ignored: for Xlsx, "a.XLSX" is kept, while "report.v2"
// becomes "report.v2.xlsx". A blank name gives an empty path, which the caller takes as nothing to
// do.
QString ExportTargetPath(const QString& chosen, ExportFormat f) {
    const QString path = chosen.trimmed();
    if (path.isEmpty()) return {};
    const QString ext = ExportExtension(f);
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0) return path;
    return path + '.' + ext;
}

namespace {

// The column's own display format comes first. If it is empty or has no Excel counterpart, a
// currency column gets a thousands format with its decimals, so 2 gives "#,##0.00" and 0 gives
// "#,##0"; other columns get an empty format.
std::string NumberFormatOf(const GridColumnSpec& col) {
    if (!col.displayFormat.isEmpty())
        if (auto f = ExcelNumberFormat(col.displayFormat)) return *f;
    if (col.editor == EditorKind::Currency) {
        // The clamp also keeps a negative count from turning into a huge string length in the cast
        // below.
        const int d = std::clamp(col.decimals, 0, 15);
        return d ? "#,##0." + std::string(static_cast<size_t>(d), '0') : "#,##0";
    }
    return {};
}

// The order of the tests decides the cell type: null first, then the editor kinds that override
// the stored type, then numbers, dates and finally the shown text. A null check box is therefore
// blank and not "否".
Cell DataCell(const GridColumnSpec& col, const FieldDef& def, const Value& v, const QString& shown) {
    if (IsNull(v)) return Cell::Blank();
    switch (col.editor) {
        case EditorKind::CheckBox: {
            const bool on = CheckedValue(v);
            return Cell::Bool(on, on ? "是" : "否");
        }
        case EditorKind::Image: return Cell::Blank();  // pictures stay in the program
        // The stored value is only the key of an item, so the text the user sees is written
        // instead.
        case EditorKind::ImageCombo: return Cell::Str(shown.toStdString());
        default: break;
    }
    // A value that cannot be read as a number falls through to the date and text cases below, even
    // in a numeric column.
    if (ColumnIsNumeric(col, &def))
        if (auto n = NumericValue(v)) return Cell::Num(*n, NumberFormatOf(col), shown.toStdString());
    if (auto d = std::get_if<DateTime>(&v)) {
        if (def.type == FieldType::Time) return Cell::Str(shown.toStdString());
        // A date-time at exactly midnight is written as a day: 2026-03-01 00:00 gives a plain
        // date, 2026-03-01 08:30 a date with its time.
        if (def.type == FieldType::Date || d->timeOfDayMsecs() == 0) return Cell::Day(*d);
        return Cell::Moment(*d);
    }
    return Cell::Str(shown.toStdString());
}

// Gives a bold number when the summary has a numeric result and its format shows it; otherwise the
// summary's text, also bold. An empty text gives a blank cell.
Cell SummaryCell(const SummarySpec& s, const GridColumnSpec& col, const FieldDef* def, const SummaryValue& v) {
    const QString text = SummaryText(s, col, def, v);
    if (text.isEmpty()) return Cell::Blank();
    if (!v.isNull && !v.isDate && FormatShowsNumber(s.format)) {
        std::string fmt;
        if (!s.format.isEmpty()) fmt = ExcelNumberFormat(s.format).value_or(std::string());
        else if (s.kind == SummaryKind::Count) fmt = "0";
        else fmt = NumberFormatOf(col);
        Cell c = Cell::Num(v.number, fmt, text.toStdString());
        c.bold = true;
        return c;
    }
    return Cell::Str(text.toStdString(), true);
}

}  // namespace

// Two row numberings meet here. View rows give the order, the ticks and cellText(); sourceRow()
// turns them into table rows for valueAt() and the summaries. Mixing them up would pair a value
// with another row's text once the grid is sorted or grouped.
sheet::Workbook GridToWorkbook(const DataGrid& grid, bool onlySelected, const QString& sheetName) {
    sheet::Workbook book;
    sheet::Sheet sh;
    sh.name = sheetName.isEmpty() ? std::string("Sheet1") : sheetName.toStdString();
    const GridModel* m = grid.gridModel();
    MemTable* t = m->table();
    const int ncol = m->gridColumnCount();
    const auto& cols = m->columns();
    std::vector<Cell> header;
    for (int c = 0; c < ncol; ++c) {
        header.push_back(Cell::Str(cols[static_cast<size_t>(c)].caption.toStdString(), true));
        sh.columnWidthsPx.push_back(grid.columnWidth(c));
    }
    sh.rows.push_back(std::move(header));

    // One flag for each view row: with three rows and only the last ticked it holds 0, 0, 1. Going
    // through the flags keeps the rows in view order, whatever order selectedRows() has.
    std::vector<char> wanted(static_cast<size_t>(m->viewRowCount()), onlySelected ? 0 : 1);
    if (onlySelected)
        for (int vr : grid.selectedRows()) wanted[static_cast<size_t>(vr)] = 1;
    auto rowsIn = [&](int first, int count) {
        std::vector<int> out;
        for (int vr = first; vr < first + count; ++vr)
            if (wanted[static_cast<size_t>(vr)]) out.push_back(vr);
        return out;
    };
    auto summary = [&](const SummarySpec& s, int c, const std::vector<int>& viewRows) {
        std::vector<int> src;
        src.reserve(viewRows.size());
        for (int vr : viewRows) src.push_back(m->sourceRow(vr));
        // Without a table the summary is a default SummaryValue, and SummaryCell decides what that
        // shows.
        const SummaryValue v = t ? ComputeSummary(s.kind, *t, m->fieldOfColumn(c), src.data(), src.size()) : SummaryValue{};
        return SummaryCell(s, cols[static_cast<size_t>(c)], m->fieldDefOfColumn(c), v);
    };
    auto emitRows = [&](const std::vector<int>& viewRows) {
        for (int vr : viewRows) {
            std::vector<Cell> row;
            const int sr = m->sourceRow(vr);
            for (int c = 0; c < ncol; ++c) {
                const FieldDef* def = m->fieldDefOfColumn(c);
                // A column without a field, or a view row without a table row, still gets a blank
                // cell, so later cells stay under their own captions.
                if (!def || !t || sr < 0) {
                    row.push_back(Cell::Blank());
                    continue;
                }
                row.push_back(DataCell(cols[static_cast<size_t>(c)], *def, t->valueAt(sr, m->fieldOfColumn(c)), m->cellText(vr, c)));
            }
            sh.rows.push_back(std::move(row));
        }
    };

    std::vector<int> exported;
    if (m->grouped()) {
        for (int g = 0; g < m->groupCount(); ++g) {
            const auto& grp = m->group(g);
            const std::vector<int> rows = rowsIn(grp.first, grp.count);
            // A group with no ticked row leaves no trace: no caption row, no rows and no group
            // footer.
            if (rows.empty()) continue;
            // Collected over all the groups because the grid footer further down sums exactly
            // these rows.
            exported.insert(exported.end(), rows.begin(), rows.end());
            std::vector<Cell> groupRow(static_cast<size_t>(ncol), Cell::Blank());
            for (int c = 0; c < ncol; ++c) {
                const SummarySpec& s = cols[static_cast<size_t>(c)].groupSummary;
                // A column's group summary goes either into the group's caption row or into the
                // footer row under its records, depending on its position.
                if (s.active() && s.position == SummaryPosition::GroupRow) groupRow[static_cast<size_t>(c)] = summary(s, c, rows);
            }
            if (ncol > 0) {
                // The group's caption opens the row; a summary of the first column follows it.
                std::string first = grp.text.toStdString();
                const std::string extra = sheet::CellText(groupRow[0]);
                if (!extra.empty()) first += "  " + extra;
                // Joining makes the first cell plain text: the group "East" with the summary
                // "Sum=12" reads "East  Sum=12" and is no longer a number.
                groupRow[0] = Cell::Str(first, true);
            }
            sh.rows.push_back(std::move(groupRow));
            emitRows(rows);
            if (m->hasGroupFooters()) {
                std::vector<Cell> foot(static_cast<size_t>(ncol), Cell::Blank());
                for (int c = 0; c < ncol; ++c) {
                    const SummarySpec& s = cols[static_cast<size_t>(c)].groupSummary;
                    if (s.active() && s.position == SummaryPosition::Footer) foot[static_cast<size_t>(c)] = summary(s, c, rows);
                }
                sh.rows.push_back(std::move(foot));
            }
        }
    } else {
        exported = rowsIn(0, m->viewRowCount());
        emitRows(exported);
    }
    const bool anyFooter = std::any_of(cols.begin(), cols.end(), [](const GridColumnSpec& c) { return c.footer.active(); });
    if (grid.footerVisible() && anyFooter) {
        std::vector<Cell> foot(static_cast<size_t>(ncol), Cell::Blank());
        for (int c = 0; c < ncol; ++c) {
            const SummarySpec& s = cols[static_cast<size_t>(c)].footer;
            // In a grouped grid this sums the records themselves, not the group summaries, so
            // nothing is counted twice.
            if (s.active()) foot[static_cast<size_t>(c)] = summary(s, c, exported);
        }
        sh.rows.push_back(std::move(foot));
    }
    book.sheets.push_back(std::move(sh));
    return book;
}

// The title serves twice, as the sheet's name and as the HTML page's title, each with its own
// default when empty. Text and HTML take sheets[0], which exists because GridToWorkbook makes
// exactly one sheet.
Status WriteGridExport(const DataGrid& grid, ExportFormat f, const QString& path, bool onlySelected, const QString& title) {
    const sheet::Workbook book = GridToWorkbook(grid, onlySelected, title);
    const std::string p = path.toStdString();
    switch (f) {
        case ExportFormat::Xlsx: return sheet::WriteXlsx(book, p);
        case ExportFormat::Xls: return sheet::WriteXls(book, p);
        case ExportFormat::Text: return sheet::WriteDelimitedText(book.sheets[0], p, ',');
        case ExportFormat::Html: return sheet::WriteHtml(book.sheets[0], p, title.isEmpty() ? "导出数据" : title.toStdString());
        case ExportFormat::Xml: return sheet::WriteXmlSpreadsheet(book, p);
    }
    // Reached only by a value outside the enum, as from a cast of an unchecked number.
    return Status::Error("未知的导出格式");
}

ExportPrompts DefaultExportPrompts() {
    ExportPrompts p;
    p.askFile = [](const QString& defaultName, QString& chosen, int& entry) {
        const QStringList filters = ExportFilterEntries();
        QFileDialog dlg(nullptr, QStringLiteral("另存为"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // the export asks in its own words
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setNameFilters(filters);
        dlg.setDefaultSuffix(QStringLiteral("xlsx"));
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg] {
            const int i = ChosenFilterIndex(dlg);
            // The default suffix follows the chosen filter, so a name typed without one gets the
            // right extension. An unknown filter, index -1, counts as entry 1, Xlsx.
            dlg.setDefaultSuffix(ExportExtension(static_cast<ExportFormat>(i < 0 ? 1 : i + 1)));
        });
        dlg.selectFile(defaultName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
        chosen = dlg.selectedFiles().first();
        const int i = ChosenFilterIndex(dlg);
        entry = i < 0 ? 1 : i + 1;
        return true;
    };
    p.confirmOverwrite = [](const QString&) { return ConfirmFileOverwrite(nullptr); };
    p.showInfo = [](const QString& text) { QMessageBox::information(nullptr, QStringLiteral("提示"), text); };
    p.showError = [](const QString& text) { QMessageBox::warning(nullptr, QStringLiteral("提示"), text); };
    return p;
}

void ExportGridData(QWidget* captionSource, DataGrid* grid, const ExportPrompts& prompts) {
    if (!grid || grid->rowCount() == 0) return;
    const bool onlyTicked = grid->checkBoxSelection();
    if (onlyTicked && grid->selectedRowCount() == 0) {
        prompts.showInfo(QStringLiteral("请先勾选需要导出的数据行！"));
        return;
    }
    const QString caption = captionSource ? captionSource->windowTitle() : QString();
    const QString defaultName = ExportDefaultFileName(caption, QDateTime::currentDateTime());
    QString chosen;
    int entry = 1;
    if (!prompts.askFile(defaultName, chosen, entry)) return;
    // askFile can be replaced, so its entry is forced into the enum's range before the cast: 0
    // becomes 1 and 9 becomes 5.
    const auto format = static_cast<ExportFormat>(std::clamp(entry, 1, 5));
    const QString path = ExportTargetPath(chosen, format);
    if (path.isEmpty()) return;
    // The test is on the final path, after the extension was added; testing the chosen name could
    // overlook the file that is really about to be replaced.
    if (QFileInfo::exists(path) && !prompts.confirmOverwrite(path)) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Status st = WriteGridExport(*grid, format, path, onlyTicked, caption);
    // The cursor is restored before any message opens, or the wait cursor would stay over the
    // message box.
    QGuiApplication::restoreOverrideCursor();
    if (st.ok()) prompts.showInfo(QStringLiteral("导出成功！已保存到本机电脑上：") + path);
    else prompts.showError(QStringLiteral("导出失败：") + QString::fromStdString(st.message()));
}

}  // namespace qv
