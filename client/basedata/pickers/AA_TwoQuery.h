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
#include <QFrame>
#include <QPointer>
#include <QString>
#include <array>

#include "client/core/http/HttpClient.h"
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

class TFrm_AA_TwoQuery : public QFrame {
    Q_OBJECT
public:
    // Owned by the host window through its hidden panel `panel` (300 x 260
    // designed), which the frame fills and which is the popup control.
    explicit TFrm_AA_TwoQuery(QWidget* panel);
    ~TFrm_AA_TwoQuery() override;

    QLineEdit* Edit1 = nullptr;         // the search text
    QToolButton* SpBtSearch = nullptr;  // "查询"
    QToolButton* SpBtClear = nullptr;   // "清空数据"
    DataGrid* cxGrid1 = nullptr;        // the kind's columns, no header; the add button's TargetView
    ActivityIndicator* AID_PopData = nullptr;
    QToolButton* SpBtAdd = nullptr;     // "新增"
    QToolButton* SpBtClose = nullptr;   // "退出"
    MemTable FDM_Pop;
    HttpClient NHP_Pop{30000, 5000};

    // ---- state, set by ShowTwoQuery ----
    int Mode = 0;  // 0 target-control mode, other grid-cell mode
    QString TableName, KeyField, FieldList, SortField, ExtraCondition;
    QString Condition;      // of the next read, before the in-use, extra and own-area clauses
    QString FullCondition;  // what the last read sent
    QString BaseTable;
    QString PickedText;
    int PickedId = 0;
    MemTable* LinesTable = nullptr;  // grid-cell mode; target-control mode with owners: the lines an owner pick rebuilds
    QPointer<DataGrid> LinesGrid;
    QPointer<GridView> LinesView;
    QString CellField;
    QPointer<PopupEdit> Target;  // target-control mode
    QPointer<QLineEdit> LinkmanEdit, PhoneEdit, NameEdit;  // owners: what else a pick fills
    QPointer<PopupEdit> AreaBox;
    // 物业状态, 面积, 单元, 楼层, 当前欠款, 押金余额, 预交余额 (SetHouseInfoEdits).
    std::array<QPointer<QLineEdit>, 7> HouseInfoEdits;
    int HouseInfoFlag = 0;  // stored, no effect
    QPointer<QWidget> PopupPanel;
    bool SettingUp = false;

    // Called by the host each time a drop-down opens, with the twenty
    // arguments in this order. Grid-cell mode uses lines, grid, view and cell
    // field; target-control mode the target, and for owners the edits,
    // the area box and the lines. The four slots are ignored. The read sorts
    // by the key field ascending whatever sortField says; the extra condition
    // "loginflag=1" also hides the add button.
    void ShowTwoQuery(int mode, MemTable* lines, DataGrid* grid, GridView* view, const QString& cellField,
                      QWidget* popupPanel, PopupEdit* target, QLineEdit* linkmanEdit, QLineEdit* phoneEdit,
                      QLineEdit* nameEdit, QWidget* slot1, QWidget* slot2, QWidget* slot3, QWidget* slot4,
                      PopupEdit* areaBox, const QString& table, const QString& keyField, const QString& fieldList,
                      const QString& sortField, const QString& extraCondition);
    // The receipt entry's house information edits an owner pick fills; called
    // by its house box before ShowTwoQuery.
    void SetHouseInfoEdits(QLineEdit* status, QLineEdit* area, QLineEdit* unit, QLineEdit* floor,
                           QLineEdit* arrears, QLineEdit* deposit, QLineEdit* prepaid, int flag);

    void SpBtSearchClick();
    void PickTwoQueryRow();
    void SpBtAddClick();
    void SpBtClearClick();
    void SpBtCloseClick();

    // A read of the list is running (the search box is read-only meanwhile).
    bool Reading() const { return reading_; }
    // The busy indicator of a read (main thread).
    void ShowBusy(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Read {
        QString table, fields, sort, condition;
    };
    void BuildColumns();
    void StartRead();
    void LoadTwoQueryRows(const Read& r);  // job thread
    void MoveCurrentRow(int delta);
    int CurrentPopRow() const;
    void PickIntoLine(int row);
    bool PickOwner(int row);
    void ReopenDropDown();

    MemTableModel* model_ = nullptr;
    TWaitSteps* steps_ = nullptr;
    bool reading_ = false;
    bool rereadPending_ = false;
    bool columnsPending_ = false;
    bool reopening_ = false;
};

// The same as the member, as the hosts call it: the frame, then its twenty arguments.
void ShowTwoQuery(TFrm_AA_TwoQuery* frame, int mode, MemTable* lines, DataGrid* grid, GridView* view,
                  const QString& cellField, QWidget* popupPanel, PopupEdit* target, QLineEdit* linkmanEdit,
                  QLineEdit* phoneEdit, QLineEdit* nameEdit, QWidget* slot1, QWidget* slot2, QWidget* slot3,
                  QWidget* slot4, PopupEdit* areaBox, const QString& table, const QString& keyField,
                  const QString& fieldList, const QString& sortField, const QString& extraCondition);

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
