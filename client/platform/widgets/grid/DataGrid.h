#pragma once
// The data grid of every list, picker and line editor: a view over a
// MemTableModel with an indicator column ("序号" and row numbers, optional
// check boxes for multi-select), columns built from GridColumnSpec (a column
// layout or designed in code), sorting by the header, grouping with group
// rows and summaries, a footer of summaries, and in-place editing that posts
// per cell. Rows are painted, never widgets, so 100 000 rows stay smooth.
//
// Row numbers in this interface are view rows: positions in the grid's
// order (sorted, grouped), which is not the table's order.
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "client/platform/widgets/grid/GridLook.h"
#include "common/MemTable.h"

class QFrame;

namespace qv {

class GridDelegate;
class GridFooter;
class GridModel;
class GridView;
class MemTable;
class MemTableModel;
class GridPopupEdit;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The table's model; not owned. The grid follows the table's current row and moves it.
    void setSourceModel(MemTableModel* model);
    MemTableModel* sourceModel() const;
    MemTable* table() const;
    GridModel* gridModel() const { return model_; }
    GridView* view() const { return view_; }
    GridFooter* footer() const { return footer_; }

    // ---- columns ----
    // The visible columns in their order (hidden ones are left out).
    void setColumns(std::vector<GridColumnSpec> columns);
    void clearColumns() { setColumns({}); }
    const std::vector<GridColumnSpec>& columns() const;
    int columnCount() const;
    int columnOfField(const QString& field) const;
    int columnWidth(int column) const;
    void setColumnWidth(int column, int px);
    // Pictures for image combo items (by their image index).
    void setImages(std::vector<QPixmap> images);

    // ---- options ----
    void setIndicatorWidth(int px);  // a fixed width, widened only where its content needs more
    void setIndicatorFitted();       // wide enough for the largest row number
    int indicatorWidth() const;
    // Pickers show their columns alone: the indicator column hidden (kept over reloads).
    void setIndicatorVisible(bool on);
    bool indicatorVisible() const { return indicatorVisible_; }
    void setCheckBoxSelection(bool on);
    bool checkBoxSelection() const { return look_.checkBoxes; }
    void setEditable(bool on);
    bool editable() const { return look_.editable; }
    void setAllowAppend(bool on);
    void setSortingEnabled(bool on) { sortingEnabled_ = on; }
    void setSortByDisplayText(bool on);
    void setFooterVisible(bool on);
    // The columns share the grid's width in the proportion of their widths.
    void setAutoColumnWidth(bool on);
    // Text wraps at its column's width and each row grows to its text (off: one line, cut).
    void setRowsFitText(bool on);
    bool rowsFitText() const { return look_.rowsFitText; }
    bool autoColumnWidth() const { return autoWidth_; }
    bool footerVisible() const;
    void setNoDataText(const QString& text);
    QString noDataText() const { return look_.noDataText; }
    void setStyles(const GridStyles& styles);
    const GridStyles& styles() const { return look_.styles; }
    void setKeepExpandedGroups(bool on) { keepExpanded_ = on; }
    void setShowEditErrors(bool on) { showEditErrors_ = on; }
    // Run on each appended row before it is posted (defaults such as a quantity of 1).
    std::function<void(MemTable&)> newRowDefaults;

    // ---- sorting and grouping ----
    void sortByColumn(int column, Qt::SortOrder order);
    void clearSort();
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    void setGroupColumn(int column);  // -1 ungroups
    int groupColumn() const;
    int groupCount() const;
    QString groupText(int group) const;
    int groupRowCount(int group) const;
    bool isGroupExpanded(int group) const;
    void setGroupExpanded(int group, bool expanded);
    void expandAll();
    void collapseAll();

    // ---- updates: no repaint and no reaction to the table until the last endUpdate ----
    void beginUpdate();
    void endUpdate();
    bool updating() const { return updateDepth_ > 0; }

    // ---- rows ----
    int rowCount() const;
    int sourceRow(int viewRow) const;
    int viewRowOfSource(int sourceRow) const;
    int focusedRow() const;
    int focusedColumn() const;
    void setFocusedRow(int viewRow, int column = -1);
    void setTopRow(int viewRow);
    int topRow() const;
    QVector<int> selectedRows() const;           // ascending
    QVector<int> selectedRowsLastFirst() const;  // the order batch operations walk
    int selectedRowCount() const { return static_cast<int>(selectedRows().size()); }
    bool isRowSelected(int viewRow) const;
    void selectRow(int viewRow, bool selected = true);
    void selectAllRows();
    void clearSelection();
    void selectFirstRow();
    QString cellText(int viewRow, int column) const;
    QString footerText(int column) const;
    QString groupSummaryText(int group, int column, SummaryPosition where) const;

    // ---- editing ----
    // Appends and posts a row with newRowDefaults, marked as new (markNewRow).
    bool appendRow();
    // The current row is a line just added: until one of its values changes,
    // Escape in the grid or in its cell's editor takes it away again, as if it
    // had never been added (newRowCancelled follows).
    void markNewRow();
    bool cancelNewRow();
    bool editCell(int viewRow, int column);
    // After a popup's picker took its row: the next cell's editor, or the next row.
    void focusNextCell();
    // An open cell editor's text into its row (posted as every cell change), the editor
    // and any popup closed: before the window works on the table itself.
    void finishEditing();

    // ---- popups of popup columns ----
    void setPopupControl(int index, QWidget* control);
    QWidget* popupControl(int index) const;
    void closePopup();
    bool popupVisible() const;
    // Shows the popup of the current popup cell again after a picker's modal editor
    // closed it (and, with the focus, the cell's editor, which then opens again).
    bool reopenPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void focusedRowChanged(int viewRow);
    void selectionChanged();
    void rowDoubleClicked(int viewRow);
    void rowAppended(int viewRow);
    void newRowCancelled();
    void popupOpening(int column, int viewRow, QWidget* control);
    void editFailed(const QString& message);

private:
    void onHeaderClicked(int section);
    void onSelectAllClicked();
    void updateSelectAllState();
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onTableCurrentChanged(int row);
    void setCurrentQuietly(const QModelIndex& index, QItemSelectionModel::SelectionFlags flags);
    void onAboutToReset();
    void onReset();
    void updateIndicatorWidth();
    void applyColumnWidths();
    void applyLook();
    void reportEditError(const QString& msg);
    void openPopup(GridPopupEdit* editor, const QModelIndex& index);
    // Keeps the ticked rows and the focused row over a new sort or grouping.
    void reorder(const std::function<void()>& change);

    GridLook look_;
    GridModel* model_;
    GridView* view_;
    GridDelegate* delegate_;
    GridFooter* footer_;
    QPointer<MemTableModel> source_;
    std::vector<int> widths_;
    int indicatorFixed_ = 35;  // 0: fitted
    bool indicatorVisible_ = true;
    bool sortingEnabled_ = true;
    bool autoWidth_ = false;
    bool keepExpanded_ = false;
    bool showEditErrors_ = true;
    bool allExpanded_ = false;
    bool reordering_ = false;
    QSet<QString> expandedKeys_;
    int updateDepth_ = 0;
    bool syncing_ = false;
    bool applyingWidths_ = false;
    std::map<int, QFrame*> popupHosts_;
    std::map<int, QPointer<QWidget>> popupControls_;
    QPointer<GridPopupEdit> popupEditor_;
    // The row markNewRow marked (source row) with its values then; -1 for none.
    int newRow_ = -1;
    std::vector<Value> newRowValues_;
};

}  // namespace qv
