#pragma once
// The rights matrix of the staff editor's page "权限设置", without widgets:
// 29 module rows by 10 operation columns, one cell a 7-digit right code
// ("01" + row + column). It holds what the grid shows (its shape and cell
// texts, the current cell) and, per group, column and row, the mark a cell
// shows now, the mark the server holds and whether the two differ since the
// last load or synchronisation. The widget mirrors it and forwards presses
// and menu commands.
//
// Marks come from the staff member's rights rows; changed cells become
// appended or deleted rows of the same table, whose change log the staff save
// sends. Only group 1 ("01") is in use; the other groups stay empty.
#include <QString>
#include <array>

namespace qv {

class MemTable;

inline const QString kRightMark = QStringLiteral("√");

class RightsMatrix {
public:
    static constexpr int kGroups = 29;   // RightsGroupCount
    static constexpr int kColumns = 12;  // RightsColCount: 0 number, 1 module, 2-11 operations
    static constexpr int kRows = 29;     // rows of group 1 (row 0 is the header)

    RightsMatrix();

    // ---- the grid as it shows ----
    int rowCount() const { return rowCount_; }  // including the header row
    int columnCount() const { return columnCount_; }
    int fixedColumns() const { return fixedColumns_; }
    QString cell(int col, int row) const;
    // Column widths: 25, 160, then 65 per operation.
    static int ColumnWidth(int col);
    // ShowRightsGroup has run since the last set-up: presses count from then on.
    bool shown() const { return shown_; }
    int currentColumn() const { return col_; }  // RightsCol
    int currentRow() const { return row_; }     // RightsRow

    // Empty shape: the number and module columns, no marks, group 1 reset.
    void SetUpRightsGrid();
    // Marks of the rows' "tablecode" (any thread). False when the rows were
    // not read (a closed table, or one without "tablecode"): the marks the
    // server holds are unknown. A code whose group, row and column are not all
    // decimal numbers stops at that row: false, and the rows before it keep
    // their marks. Codes outside group 01, rows 001-029 or columns 02-11 mark
    // nothing.
    bool LoadStaffRights(const MemTable& rights);
    // Shapes the grid for group index + 1 (always 0) and copies its marks in.
    void ShowRightsGroup(int index);
    // The grid's current cell (never refused).
    void SelectCell(int col, int row);
    // A press anywhere in the grid toggles the current cell; false when nothing changed.
    bool Press();
    void MarkAllRights(bool on);
    void MarkRowRights(bool on);
    void MarkColumnRights(bool on);

    // Counts the changed cells into AddedRightCount and RemovedRightCount; true when any.
    bool HasRightChanges();
    int AddedRightCount = 0;
    int RemovedRightCount = 0;
    // The changed cells into `rights` (a row appended with only "tablecode", or
    // the row of the code deleted); stored and current marks agree afterwards.
    // False when a group could not be processed (its flags stay).
    bool SyncRightsToDetail(MemTable& rights);

    // ---- the state, group 1 to 29, column 0 to 11, row 0 to 29 ----
    QString RightMark(int group, int col, int row) const { return marks_[at(group, col, row)]; }
    QString StoredRightMark(int group, int col, int row) const { return stored_[at(group, col, row)]; }
    bool RightChanged(int group, int col, int row) const { return changed_[at(group, col, row)]; }
    int RightsGroup() const { return group_; }

private:
    static constexpr int kCells = (kGroups + 1) * kColumns * (kRows + 1);
    static int at(int group, int col, int row) { return (group * kColumns + col) * (kRows + 1) + row; }
    static bool InRange(int group, int col, int row) {
        return group >= 1 && group <= kGroups && col >= 0 && col < kColumns && row >= 0 && row <= kRows;
    }
    int groupRows(int group) const { return group == 1 ? rowsPerGroup_[0] : 0; }
    // Steps of a toggle with the given mark: the cell, its mark, its changed flag.
    void setMark(int col, int row, const QString& mark);
    bool rowHasModule(int row) const { return !cell(1, row).isEmpty(); }

    std::array<QString, kCells> marks_, stored_;
    std::array<bool, kCells> changed_{};
    std::array<std::array<QString, kRows + 1>, kColumns> cells_;
    std::array<int, kGroups> rowsPerGroup_{};  // RightsRowsPerGroup
    std::array<int, kGroups> opsPerGroup_{};   // RightsOpsPerGroup
    int rowTotal_ = 0;
    int rowCount_ = 0, columnCount_ = 2, fixedColumns_ = 2;
    int group_ = 1;
    int col_ = 0, row_ = 0;
    bool shown_ = false;
};

}  // namespace qv
