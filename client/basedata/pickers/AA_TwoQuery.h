#pragma once
// The code-and-name picker: the drop-down list of the popup edits and grid
// cells that choose an owner (门牌号), a staff member (主管, 会计, 收款人,
// 业务员, 开单人) or a charge item (收费编号). It lists the rows in use of
// one table or view with a code column, a name column and a few more, narrows
// them by typed text and hands the picked row to its target:
// - target-control mode: a read-only popup edit (text and tag); an owner
//   pick also fills the host's name, linkman, phone and area controls and,
//   in the receipt entry (no extra condition), its seven house information
//   edits and its lines, rebuilt from the owner's fixed charge items;
// - grid-cell mode: the current row of a lines grid's table, which takes the
//   charge item and is posted (in the receipt entry the post runs the line
//   computation).
//
// A host window holds one frame in a hidden panel, the drop-down of its popup
// edits and of its grid column; each opening calls ShowTwoQuery, which builds
// the kind's columns, sets the panel's width, clears the search and reads the
// first page of the list again. AttachTwoQuery and AttachTwoQueryToColumn wire
// a host in one call.
#include <QPointer>
#include <QString>
#include <array>

#include "client/basedata/pickers/PickerFrame.h"
#include "common/MemTable.h"

namespace qv {

class DataGrid;
class GridView;
class PopupEdit;

// What one opening of the drop-down sets the frame up for. Grid-cell mode
// uses lines, grid, view and cell field; target-control mode the target, and
// for owners the edits, the area box and the lines.
struct TwoQuerySetup {
    // Every member has an initializer: a host names only the members its mode uses.
    int mode = 0;  // 0 target-control mode, other grid-cell mode
    // Grid-cell mode: the table whose current row takes the pick; target-control
    // mode with owners: the lines an owner pick rebuilds.
    MemTable* lines = nullptr;
    DataGrid* grid = nullptr;
    GridView* view = nullptr;  // null: the grid's
    QString cellField{};       // grid-cell mode: the column the pick goes into
    QWidget* popupPanel = nullptr;  // the drop-down, widened for the kind
    PopupEdit* target = nullptr;    // target-control mode: the box that takes the pick
    // Owners: what else a pick fills.
    QLineEdit* linkman = nullptr;
    QLineEdit* phone = nullptr;
    QLineEdit* name = nullptr;
    PopupEdit* area = nullptr;
    QString table{};
    QString keyField{};
    QString fieldList = QStringLiteral("*");
    // The read sorts by the key field ascending whatever this says.
    QString sortField{};
    // "loginflag=1" also hides the add button.
    QString extraCondition{};
};

class TFrm_AA_TwoQuery : public PickerFrame {
    Q_OBJECT
public:
    // Owned by the host window through its hidden panel `panel` (300 x 260
    // designed), which the frame fills and which is the popup control. The
    // list shows the kind's columns.
    explicit TFrm_AA_TwoQuery(QWidget* panel);
    ~TFrm_AA_TwoQuery() override;

    // ---- owners, set by ShowTwoQuery: what else a pick fills ----
    // LinesTable in target-control mode with owners: the lines an owner pick rebuilds.
    QPointer<QLineEdit> LinkmanEdit, PhoneEdit, NameEdit;
    QPointer<PopupEdit> AreaBox;
    // 物业状态, 面积, 单元, 楼层, 当前欠款, 押金余额, 预交余额 (SetHouseInfoEdits).
    std::array<QPointer<QLineEdit>, 7> HouseInfoEdits;
    int HouseInfoFlag = 0;  // stored, no effect

    // Called by the host each time a drop-down opens.
    void ShowTwoQuery(const TwoQuerySetup& setup);
    // The receipt entry's house information edits an owner pick fills; called
    // by its house box before ShowTwoQuery.
    void SetHouseInfoEdits(QLineEdit* status, QLineEdit* area, QLineEdit* unit, QLineEdit* floor,
                           QLineEdit* arrears, QLineEdit* deposit, QLineEdit* prepaid, int flag);

    void PickTwoQueryRow();
    void SpBtAddClick() override;
    void SpBtClearClick() override;

protected:
    void PickRow() override { PickTwoQueryRow(); }
    QString SearchCondition(const QString& typed) const override;
    QString ReadCondition(const QString& departmentCondition) const override;
    void ReadEnding() override;

private:
    void BuildColumns();
    int CurrentPopRow() const;
    void PickIntoLine(int row);
    bool PickOwner(int row);

    bool columnsPending_ = false;
};

// The same as the member, as the hosts call it; nothing without a frame.
void ShowTwoQuery(TFrm_AA_TwoQuery* frame, const TwoQuerySetup& setup);

// What an owner pick fills in the host besides the box (all optional).
struct TwoQueryOwnerControls {
    QLineEdit* linkman = nullptr;
    QLineEdit* phone = nullptr;
    QLineEdit* name = nullptr;
    PopupEdit* area = nullptr;
    MemTable* lines = nullptr;  // the receipt lines an owner pick rebuilds
    // The seven house information edits (SetHouseInfoEdits before each opening); all null: none.
    std::array<QLineEdit*, 7> info{};
};

// Wires a host's read-only popup edit to the frame in target-control mode:
// each opening sets the frame up for the box with its table, key, fields and
// extra condition (the key is also the sort field).
void AttachTwoQuery(TFrm_AA_TwoQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& fieldList = QStringLiteral("*"), const QString& extraCondition = QString(),
                    const TwoQueryOwnerControls& owner = {});

// Wires the popup column of a lines grid bound to cellField (which opens
// popup control popupIndex) in grid-cell mode on the grid's table.
void AttachTwoQueryToColumn(TFrm_AA_TwoQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField);

}  // namespace qv
