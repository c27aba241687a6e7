#pragma once
// The grid's own model over a MemTableModel: the grid's columns (model column
// 0 is the indicator, column c + 1 the grid column c), its sort order and its
// grouping, without touching the table's own row order. Ungrouped, the data
// rows are the top-level rows; grouped by a column, the top-level rows are the
// groups and each group's children are its data rows, followed by a group
// footer row when a column has a group summary shown in the footer.
//
// A "view row" is a data row's position in the grid's order (0-based, the
// rows of collapsed groups included): the indicator shows it plus 1.
#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <vector>

#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "client/platform/widgets/grid/GridValues.h"
#include "client/platform/model/MemTableModel.h"

namespace qv {

class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles { RowKindRole = Qt::UserRole + 100, ViewRowRole, SourceRowRole, GroupRole, RawValueRole };
    enum RowKind { DataRow = 0, GroupRow = 1, GroupFooterRow = 2 };
    struct Group {
        QString key;   // the group column's text for these rows
        QString text;  // "caption：value" as the group row shows it
        int first = 0;  // first view row
        int count = 0;
    };

    explicit GridModel(QObject* parent = nullptr);

    void setSourceModel(MemTableModel* source);
    MemTableModel* sourceModel() const { return source_; }
    MemTable* table() const { return source_ ? source_->table() : nullptr; }

    void setColumns(std::vector<GridColumnSpec> columns);  // in display order
    const std::vector<GridColumnSpec>& columns() const { return cols_; }
    int gridColumnCount() const { return static_cast<int>(cols_.size()); }
    int fieldOfColumn(int gridColumn) const;  // the table's field index, -1 when unbound
    const FieldDef* fieldDefOfColumn(int gridColumn) const;
    void setImages(std::vector<QPixmap> images);

    void setSort(int gridColumn, Qt::SortOrder order);  // -1 clears
    void clearSort() { setSort(-1, Qt::AscendingOrder); }
    int sortColumn() const { return sortCol_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setSortByDisplayText(bool on);
    void setGroupColumn(int gridColumn);  // -1 ungroups
    int groupColumn() const { return groupCol_; }
    bool grouped() const { return groupCol_ >= 0; }
    void setEditable(bool on) { editable_ = on; }
    bool editable() const { return editable_; }
    void setHeaderLook(const QFont& font, const QColor& text);

    // While frozen the model ignores the table (a job may be loading it) and
    // shows what it had; unfreezing rebuilds once if anything changed.
    void setFrozen(bool on);
    bool frozen() const { return frozen_; }

    int viewRowCount() const { return static_cast<int>(order_.size()); }
    int sourceRow(int viewRow) const;
    int viewRowOfSource(int sourceRow) const;
    const std::vector<int>& viewOrder() const { return order_; }
    QModelIndex indexOfViewRow(int viewRow, int modelColumn = 1) const;
    int viewRowOf(const QModelIndex& index) const;  // -1 for group and footer rows
    RowKind rowKind(const QModelIndex& index) const;
    int groupOf(const QModelIndex& index) const;  // -1 when ungrouped
    int groupCount() const { return static_cast<int>(groups_.size()); }
    const Group& group(int g) const { return groups_.at(static_cast<size_t>(g)); }
    QModelIndex groupIndex(int g) const;
    int groupOfViewRow(int viewRow) const;
    bool hasGroupFooters() const;

    QString footerText(int gridColumn) const;
    bool footerNumeric(int gridColumn) const;
    QString groupSummaryText(int g, int gridColumn, SummaryPosition where) const;
    // The cell's text as the grid shows it.
    QString cellText(int viewRow, int gridColumn) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void summariesChanged();
    void editFailed(const QString& message);

private:
    void resetAll();  // begin/end reset around a rebuild
    void rebuild();
    void rebuildReverse();
    void invalidateSummaries();
    void computeSummaries() const;
    int compareRows(int a, int b) const;  // without precomputed keys (single insertions)
    QString groupKeyOf(int sourceRow) const;
    Value sourceValue(int sourceRow, int gridColumn) const;
    bool consistent(int expectedCount) const;

    void onAboutToReset();
    void onReset();
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onDataChanged(const QModelIndex& tl, const QModelIndex& br);

    QPointer<MemTableModel> source_;
    std::vector<GridColumnSpec> cols_;
    std::vector<int> fields_;
    std::vector<QPixmap> images_;
    std::vector<int> order_;         // view row → source row
    std::vector<int> sourceToView_;  // source row → view row
    std::vector<Group> groups_;
    int sortCol_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool byDisplayText_ = false;
    int groupCol_ = -1;
    bool editable_ = false;
    bool frozen_ = false;
    bool dirty_ = false;
    bool resetting_ = false;
    QFont headerFont_;
    QColor headerText_;

    mutable bool sumsValid_ = false;
    mutable std::vector<QString> footer_;
    mutable std::vector<std::vector<QString>> groupRowSums_, groupFootSums_;
};

}  // namespace qv
