/*
 * Shows a workbook attachment as a tab widget with one table view per sheet. PrepareContent runs
 * the plugged-in reader and keeps its workbook in prepared_; ShowDocumentContent takes it out
 * again and ShowWorkbook builds the views and their models. The reader is shared by all these
 * windows and guarded by a mutex, while type_ belongs to one window and has to be set by
 * BeforeLoad before the bytes are read.
 */
#include "client/import/attachments/Clt_PicFileExcel.h"

#include <QFont>
#include <QHeaderView>
#include <QMutex>
#include <QTableView>

#include "client/platform/documents/DocLimits.h"
#include "client/platform/documents/RichText.h"

namespace qv {

namespace {
// Guards the object returned by Reader(). C++ makes only the creation of the static thread-safe,
// not the later assignment in SetWorkbookReader or the copy taken on the job thread.
QMutex gReaderMutex;
WorkbookReader& Reader() {
    static WorkbookReader r;
    return r;
}
}  // namespace

QString ColumnLetters(int column) { return QString::fromStdString(sheet::ColumnLetters(column)); }

// columns_ is counted from the member sheet_, as the parameter has been moved from by then. This
// relies on sheet_ being declared before columns_ in the class.
SheetTableModel::SheetTableModel(sheet::Sheet sheet, QObject* parent)
    : QAbstractTableModel(parent), sheet_(std::move(sheet)), columns_(sheet_.columnCount()) {}

int SheetTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has to report no rows; the same holds
    // for the columns.
    return parent.isValid() ? 0 : static_cast<int>(sheet_.rows.size());
}

int SheetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& row = sheet_.rows[static_cast<size_t>(index.row())];
    // Rows may be shorter than the table is wide: in a row of 3 cells, column index 3 and beyond
    // come out blank instead of reading past the end.
    if (index.column() >= static_cast<int>(row.size())) return {};
    const sheet::Cell& c = row[static_cast<size_t>(index.column())];
    if (role == Qt::DisplayRole) return QString::fromStdString(sheet::CellText(c));
    if (role == Qt::FontRole && c.bold) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole && c.kind == sheet::CellKind::Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    return orientation == Qt::Horizontal ? QVariant(ColumnLetters(section)) : QVariant(section + 1);
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TFrm_Clt_PicFileExcel::SetWorkbookReader(WorkbookReader reader) {
    QMutexLocker lock(&gReaderMutex);
    Reader() = std::move(reader);
}

TFrm_Clt_PicFileExcel::TFrm_Clt_PicFileExcel(QWidget* owner) : TFrm_Clt_PicFileViewer(owner) {
    setObjectName(QStringLiteral("Frm_Clt_PicFileExcel"));
    setWindowTitle(QStringLiteral("浏览Excel文件"));
    dxSpreadSheet1 = new QTabWidget(this);
    dxSpreadSheet1->setObjectName(QStringLiteral("dxSpreadSheet1"));
    dxSpreadSheet1->setTabPosition(QTabWidget::South);  // the sheet tabs below, as in a spreadsheet
    dxSpreadSheet1->setDocumentMode(true);
    SetView(dxSpreadSheet1);
}

TFrm_Clt_PicFileExcel::~TFrm_Clt_PicFileExcel() = default;

void TFrm_Clt_PicFileExcel::ClearView() {
    ClearTabs();
    prepared_.reset();
}

void TFrm_Clt_PicFileExcel::ClearTabs() {
    while (dxSpreadSheet1->count() > 0) {
        QWidget* page = dxSpreadSheet1->widget(0);
        // removeTab only takes the page out of the widget without deleting it, hence the delete;
        // the page's model is its child and goes with it.
        dxSpreadSheet1->removeTab(0);
        delete page;
    }
}

void TFrm_Clt_PicFileExcel::BeforeLoad() { type_ = FileType().toUpper(); }

void TFrm_Clt_PicFileExcel::PrepareContent(const QByteArray& bytes) {
    prepared_.reset();
    if (!doc::WithinDocumentLimit(bytes)) {
        SetReadError(doc::TooLargeText());
        return;
    }
    if (type_ != QLatin1String(".XLS") && type_ != QLatin1String(".XLSX")) return;
    WorkbookReader reader;
    {
        // The reader is copied under the lock and called after it is released, so a long read does
        // not hold up SetWorkbookReader or another window.
        QMutexLocker lock(&gReaderMutex);
        reader = Reader();
    }
    // Calling an empty std::function would throw, so without a reader prepared_ just stays empty.
    if (reader) prepared_ = reader(bytes, type_);
}

void TFrm_Clt_PicFileExcel::ShowDocumentContent(const QByteArray&) {
    if (!prepared_) return;
    const sheet::Workbook book = std::move(*prepared_);
    prepared_.reset();
    ShowWorkbook(book);
}

void TFrm_Clt_PicFileExcel::ShowWorkbook(const sheet::Workbook& book) {
    ClearTabs();
    for (const sheet::Sheet& s : book.sheets) {
        auto* view = new QTableView(dxSpreadSheet1);
        // Each model gets its own copy of the sheet, so the views do not depend on the workbook
        // once this method returns.
        view->setModel(new SheetTableModel(s, view));
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionMode(QAbstractItemView::ContiguousSelection);
        view->setWordWrap(false);
        view->verticalHeader()->setDefaultSectionSize(20);
        // Widths can only be set after setModel, since the header has no columns before. Zero or
        // less keeps the default width: {80, 0, 120} sets columns 0 and 2 only.
        for (size_t c = 0; c < s.columnWidthsPx.size(); ++c)
            if (s.columnWidthsPx[c] > 0) view->setColumnWidth(static_cast<int>(c), s.columnWidthsPx[c]);
        dxSpreadSheet1->addTab(view, QString::fromStdString(s.name));
    }
}

}  // namespace qv
