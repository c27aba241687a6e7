/*
 * Keeps the rights marks in flat arrays and copies group 1 into the cell texts a grid can show.
 * SetUpRightsGrid empties the shape and the marks of group 1, LoadStaffRights turns right codes
 * into marks, and ShowRightsGroup copies the marks into the cells and lets presses and bulk marks
 * through, so the calls belong in that order. Edits go through setMark, which updates cell, mark
 * and changed flag together. SyncRightsToDetail later turns the flagged cells into appended or
 * removed table rows.
 */
#include "client/basedata/staff/RightsMatrix.h"

#include "client/core/rights/Rights.h"
#include "common/MemTable.h"

namespace qv {

RightsMatrix::RightsMatrix() { SetUpRightsGrid(); }

// Row kRows is valid because row 0 is the header. A position outside the array reads as empty
// text.
QString RightsMatrix::cell(int col, int row) const {
    if (col < 0 || col >= kColumns || row < 0 || row > kRows) return {};
    return cells_[static_cast<size_t>(col)][static_cast<size_t>(row)];
}

int RightsMatrix::ColumnWidth(int col) { return col == 0 ? 25 : col == 1 ? 160 : 65; }

void RightsMatrix::SetUpRightsGrid() {
    shown_ = false;
    for (auto& column : cells_) column.fill(QString());
    columnCount_ = 2;
    fixedColumns_ = 2;
    cells_[1][0] = QStringLiteral("模块名称");
    cells_[0][0] = QStringLiteral("序");
    rowsPerGroup_.fill(0);
    opsPerGroup_.fill(0);
    rowsPerGroup_[0] = kRows;
    opsPerGroup_[0] = 10;
    rowTotal_ = 0;
    for (int n : rowsPerGroup_) rowTotal_ += n;
    rowCount_ = rowTotal_;  // the last row comes with ShowRightsGroup
    for (int r = 1; r <= kRows; ++r) {
        cells_[0][static_cast<size_t>(r)] = QString::number(r);
        cells_[1][static_cast<size_t>(r)] = RightModuleName(r);
    }
    // LoadStaffRights and setMark write to group 1 alone, so clearing that group drops the marks
    // of an earlier load.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 2; c < kColumns; ++c) {
            const int i = at(1, c, r);
            marks_[i].clear();
            stored_[i].clear();
            changed_[i] = false;
        }
}

// Adds marks without clearing earlier ones, so SetUpRightsGrid has to run before another member's
// rows are loaded. The cell texts stay as they are until ShowRightsGroup copies the marks in.
bool RightsMatrix::LoadStaffRights(const MemTable& rights) {
    // No rows read, or rows without their code: the marks the server holds are unknown.
    if (!rights.isOpen()) return false;
    const int field = rights.fieldIndex("tablecode");
    if (field < 0) return false;
    for (int i = 0; i < rights.recordCount(); ++i) {
        const QString code = QString::fromStdString(rights.textAt(i, field));
        bool okGroup = false, okRow = false, okCol = false;
        // "0100403" splits into 01, 004 and 03: group 1, row 4, column 3. A code of five
        // characters or fewer leaves the column part empty, which toInt refuses, so loading ends
        // with false.
        const int group = code.mid(0, 2).toInt(&okGroup, 10);
        const int row = code.mid(2, 3).toInt(&okRow, 10);
        const int col = code.mid(5, 2).toInt(&okCol, 10);
        if (!okGroup || !okRow || !okCol) return false;
        if (group != 1 || row < 1 || row > kRows || col < 2 || col >= kColumns) continue;
        // Both arrays get the mark, so the cell starts out unchanged and later toggles are
        // measured against the loaded state.
        marks_[at(group, col, row)] = kRightMark;
        stored_[at(group, col, row)] = kRightMark;
    }
    return true;
}

// Index 0 has 10 operations and 29 rows, which gives 12 columns and, with the header, 30 rows. The
// other valid indexes have counts of 0 and leave two columns and the header row.
void RightsMatrix::ShowRightsGroup(int index) {
    if (index < 0 || index >= kGroups) return;
    group_ = 1;
    const int ops = opsPerGroup_[static_cast<size_t>(index)];
    columnCount_ = ops + 2;
    fixedColumns_ = ops > 0 ? 2 : 1;
    rowCount_ = rowsPerGroup_[static_cast<size_t>(index)] + 1;
    for (int r = 1; r <= rowsPerGroup_[static_cast<size_t>(index)]; ++r) {
        if (index == 0) cells_[1][static_cast<size_t>(r)] = RightModuleName(r);
        for (int c = 2; c < columnCount_; ++c) {
            if (index == 0) cells_[static_cast<size_t>(c)][0] = RightOperationName(c);
            cells_[static_cast<size_t>(c)][static_cast<size_t>(r)] = marks_[at(group_, c, r)];
        }
    }
    shown_ = true;
}

void RightsMatrix::SelectCell(int col, int row) {
    col_ = col;
    row_ = row;
}

// Uses col and row unchecked, so callers must bound them first. The flag records a net difference
// from stored_: marking an empty cell and clearing it again leaves it unchanged, and no row
// results.
void RightsMatrix::setMark(int col, int row, const QString& mark) {
    cells_[static_cast<size_t>(col)][static_cast<size_t>(row)] = mark;
    const int i = at(group_, col, row);
    marks_[i] = mark;
    changed_[i] = stored_[i] != mark;
}

bool RightsMatrix::Press() {
    if (!shown_) return false;  // the loaded marks are not in yet
    if (col_ <= 1 || col_ >= columnCount_ || row_ < 1 || row_ >= rowCount_) return false;
    if (!rowHasModule(row_) || cell(col_, 0).isEmpty()) return false;
    setMark(col_, row_, cell(col_, row_) == kRightMark ? QString() : kRightMark);
    return true;
}

void RightsMatrix::MarkAllRights(bool on) {
    if (!shown_) return;
    for (int r = 1; r < rowCount_; ++r) {
        if (!rowHasModule(r)) continue;
        for (int c = 2; c < columnCount_; ++c) setMark(c, r, on ? kRightMark : QString());
    }
}

// Depends on the current row alone; the current column may be the number or module column.
void RightsMatrix::MarkRowRights(bool on) {
    if (!shown_ || row_ < 1 || row_ >= rowCount_ || !rowHasModule(row_)) return;
    for (int c = 2; c < columnCount_; ++c) setMark(c, row_, on ? kRightMark : QString());
}

void RightsMatrix::MarkColumnRights(bool on) {
    if (!shown_ || col_ <= 1 || col_ >= columnCount_) return;
    for (int r = 1; r < rowCount_; ++r)
        if (rowHasModule(r)) setMark(col_, r, on ? kRightMark : QString());
}

bool RightsMatrix::HasRightChanges() {
    AddedRightCount = 0;
    RemovedRightCount = 0;
    for (int g = 1; g <= kGroups; ++g)
        for (int r = 1; r <= groupRows(g); ++r)
            for (int c = 2; c < kColumns; ++c) {
                const int i = at(g, c, r);
                if (!changed_[i]) continue;
                // A flagged cell differs from its stored mark, so an empty one must have lost a
                // mark and a filled one gained it.
                if (marks_[i].isEmpty())
                    ++RemovedRightCount;
                else
                    ++AddedRightCount;
            }
    return AddedRightCount > 0 || RemovedRightCount > 0;
}

namespace {

// The visible row holding `code`, -1 when none.
int RowOfCode(const MemTable& t, int field, const QString& code) {
    for (int i = 0; i < t.recordCount(); ++i)
        if (QString::fromStdString(t.textAt(i, field)).compare(code, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace

// Each cell's flag is cleared as its last step. After a failure the finished cells are therefore
// skipped by the next call, while the failing cell and those after it are tried again.
bool RightsMatrix::SyncRightsToDetail(MemTable& rights) {
    for (int g = 1; g <= kGroups; ++g) {
        try {
            for (int r = 1; r <= groupRows(g); ++r)
                for (int c = 2; c < kColumns; ++c) {
                    const int i = at(g, c, r);
                    if (!changed_[i]) continue;
                    // Zero padding mirrors the split in LoadStaffRights: group 1, row 4, column 3
                    // becomes "0100403".
                    const QString code = QStringLiteral("%1%2%3")
                                             .arg(g, 2, 10, QLatin1Char('0'))
                                             .arg(r, 3, 10, QLatin1Char('0'))
                                             .arg(c, 2, 10, QLatin1Char('0'));
                    const int field = rights.fieldIndex("tablecode");
                    if (field < 0) throw MemTableError("tablecode");
                    const int found = RowOfCode(rights, field, code);
                    if (!marks_[i].isEmpty()) {
                        // A code that already has a row is not appended a second time.
                        if (found < 0) {
                            rights.append();
                            rights.field("tablecode").setString(code.toStdString());
                            rights.post();
                        }
                        marks_[i] = stored_[i] = kRightMark;
                    } else {
                        if (found >= 0 && rights.moveTo(found)) rights.remove();
                        marks_[i].clear();
                        stored_[i].clear();
                    }
                    changed_[i] = false;
                }
        } catch (...) {
            // A failure between append and post can leave a row half entered; cancelling it takes
            // the table out of that edit before the caller goes on.
            if (rights.isOpen() && rights.state() != TableState::Browse) rights.cancel();
            return false;
        }
    }
    return true;
}

}  // namespace qv
