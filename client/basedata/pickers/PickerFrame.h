#pragma once
// What the one-column picker and the code-and-name picker share: the frame
// that fills the host's hidden panel (search box, 查询, 清空数据, the list,
// 新增, 退出, the busy ring), the read of the list on a job with one read at
// a time, the keys of the search box and the list, the closing of the
// drop-down and its reopening after an add. The kind of picker gives the
// conditions it sends, the taking of a picked row, clear and add.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "common/MemTable.h"

class QLineEdit;
class QToolButton;

namespace qv {

class ActivityIndicator;
class DataGrid;
class GridView;
class MemTableModel;
class PopupEdit;
class TWaitSteps;

class PickerFrame : public QFrame {
    Q_OBJECT
public:
    ~PickerFrame() override;

    QLineEdit* Edit1 = nullptr;         // the search text
    QToolButton* SpBtSearch = nullptr;  // "查询"
    QToolButton* SpBtClear = nullptr;   // "清空数据"
    DataGrid* cxGrid1 = nullptr;        // the list, no header; the add button's TargetView
    ActivityIndicator* AID_PopData = nullptr;
    QToolButton* SpBtAdd = nullptr;     // "新增"
    QToolButton* SpBtClose = nullptr;   // "退出"
    MemTable FDM_Pop;
    HttpClient NHP_Pop{30000, 5000};

    // ---- state, set at each opening ----
    int Mode = 0;  // 0 target-control mode, other grid-cell mode
    QString TableName, KeyField, FieldList, SortField, ExtraCondition;
    QString Condition;      // of the next read, before the in-use, extra and own-area clauses
    QString FullCondition;  // what the last read sent
    QString BaseTable;
    QString PickedText;
    int PickedId = 0;
    QPointer<PopupEdit> Target;     // target-control mode
    QPointer<QWidget> PopupPanel;
    MemTable* LinesTable = nullptr; // grid-cell mode: its current row takes the pick
    QPointer<DataGrid> LinesGrid;
    QPointer<GridView> LinesView;
    QString CellField;
    bool SettingUp = false;

    void SpBtSearchClick();
    virtual void SpBtAddClick() = 0;
    virtual void SpBtClearClick() = 0;
    void SpBtCloseClick();

    // A read of the list is running (the search box is read-only meanwhile).
    bool Reading() const { return reading_; }
    // The busy indicator of a read (main thread): grid and table held, ring turning, search box read-only.
    void ShowBusy(bool on);

protected:
    // fixedSearchBox: the search box is 160 wide and 清空数据 stands at the right
    // end; otherwise the box takes the width. Columns: the list's, when fixed.
    PickerFrame(QWidget* panel, const char* objectName, bool fixedSearchBox, std::vector<GridColumnSpec> columns);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Takes the current row of the list into the target (Ctrl+Enter, Enter on the list, double click).
    virtual void PickRow() = 0;
    virtual QString SearchCondition(const QString& typed) const = 0;
    virtual QString ReadCondition(const QString& departmentCondition) const = 0;
    // At the end of a read, before the table shows its rows again.
    virtual void ReadEnding() {}

    // The start of each opening: false while the frame reopens its own drop-down.
    bool BeginSetup();
    void SetRead(int mode, QWidget* popupPanel, const QString& table, const QString& keyField,
                 const QString& fieldList, const QString& sortField, const QString& extraCondition);
    void StartRead();
    // The drop-down the add editor's modal window is going to close, open now.
    bool DropDownOpen() const;
    // The add editor's modal window closes the drop-down: it opens again on the same list.
    void ReopenDropDown();
    // A read still fills FDM_Pop through NHP_Pop: both must outlive it (each destructor waits).
    void WaitForReads();

    bool reading_ = false;

private:
    struct Read {
        QString table, fields, sort, condition;
    };
    void LoadRows(const Read& r);  // job thread
    void MoveCurrentRow(int delta);

    MemTableModel* model_ = nullptr;
    TWaitSteps* steps_ = nullptr;
    bool rereadPending_ = false;
    bool reopening_ = false;
};

// The edit state of the lines table's row a pick or a clear writes: a first row in an empty table.
void EditLinesRow(MemTable& lines);

// Wires a host's read-only popup edit: the frame's panel is its drop-down and
// each opening calls show with that panel.
void AttachPickerToBox(PickerFrame* frame, PopupEdit* box, std::function<void(QWidget* panel)> show);
// Wires the popup column of a lines grid bound to cellField (which opens popup
// control popupIndex): each opening of that column's drop-down calls show.
void AttachPickerToColumn(PickerFrame* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                          std::function<void(QWidget* panel)> show);

}  // namespace qv
