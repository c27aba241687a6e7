#pragma once
// 浏览Excel文件: a workbook attachment as one read-only grid tab per sheet, in order, named after
// the sheet. Reading the file is the job of a workbook reader plugged in with
// SetWorkbookReader; without one the view stays empty.
#include <QAbstractTableModel>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "client/import/attachments/PicFileViewer.h"
#include "client/platform/spreadsheet/SheetData.h"

namespace qv {

// Reads the bytes of a workbook whose type ("filetype", upper case) is ".XLS" or ".XLSX";
// nothing when the file cannot be read.
using WorkbookReader = std::function<std::optional<sheet::Workbook>(const QByteArray& bytes, const QString& filetype)>;

// One sheet as a read-only table: the cells' texts, bold cells bold, columns lettered A, B, …
// and rows numbered from 1, as a spreadsheet shows them.
class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SheetTableModel(sheet::Sheet sheet, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    sheet::Sheet sheet_;
    int columns_ = 0;
};

// "A" … "Z", "AA", … for a column from 0.
QString ColumnLetters(int column);

class TFrm_Clt_PicFileExcel : public TFrm_Clt_PicFileViewer {
    Q_OBJECT
public:
    explicit TFrm_Clt_PicFileExcel(QWidget* owner = nullptr);
    ~TFrm_Clt_PicFileExcel() override;

    static void SetWorkbookReader(WorkbookReader reader);

    QTabWidget* dxSpreadSheet1 = nullptr;
    // Main thread: one tab per sheet, replacing what was shown.
    void ShowWorkbook(const sheet::Workbook& book);

protected:
    void ClearView() override;
    void BeforeLoad() override;
    void PrepareContent(const QByteArray& bytes) override;  // job thread
    void ShowDocumentContent(const QByteArray& bytes) override;

private:
    void ClearTabs();
    QString type_;
    std::optional<sheet::Workbook> prepared_;
};

}  // namespace qv
