#pragma once
// The one-column picker: the drop-down list of the popup edits that choose a
// dictionary entry or a residential area (物业状态, 收款方式, 收费区间,
// 收费公式, 阶梯名称, 所属小区). It lists the entries in use of one table by
// name and mnemonic code, narrows them by typed text and hands the picked
// entry to its target: a read-only popup edit (text = the name, tag = the id)
// or the current row of a lines grid's table (left unposted for the host).
//
// A host window holds one frame in a hidden panel, which is the drop-down of
// its popup edits; each opening of a drop-down calls ShowOneQuery, which
// clears the search and reads the list again. AttachOneQuery wires a popup
// edit in one call.
#include <QString>

#include "client/basedata/pickers/PickerFrame.h"
#include "common/MemTable.h"

namespace qv {

class DataGrid;
class GridView;
class PopupEdit;

// What one opening of a drop-down sets the frame up for. Grid-cell mode uses
// lines, grid, view and cell field; target-control mode the target.
struct OneQuerySetup {
    // Every member has an initializer: a host names only the members its mode uses.
    int mode = 0;  // 0 target-control mode, other grid-cell mode
    MemTable* lines = nullptr;  // grid-cell mode: the table whose current row takes the pick
    DataGrid* grid = nullptr;
    GridView* view = nullptr;  // null: the grid's
    QString cellField{};       // grid-cell mode: the column the pick goes into
    QWidget* popupPanel = nullptr;  // the drop-down
    PopupEdit* target = nullptr;    // target-control mode: the box that takes the pick
    QString table{};
    QString keyField{};
    QString fieldList = QStringLiteral("*");
    // The read sorts by the key field ascending whatever this says.
    QString sortField{};
    QString extraCondition{};
};

class TFrm_AA_OneQuery : public PickerFrame {
    Q_OBJECT
public:
    // Owned by the host window through its hidden panel `panel` (300 x 260),
    // which the frame fills and which is the popup control of the host's edits.
    // The list shows name and namecode.
    explicit TFrm_AA_OneQuery(QWidget* panel);
    ~TFrm_AA_OneQuery() override;

    // ---- the kind, set by ShowOneQuery ----
    QString KindKeyField, NameField = QStringLiteral("name"), ShortCaption, LongCaption;

    // Called by the host each time a drop-down opens.
    void ShowOneQuery(const OneQuerySetup& setup);

    void PickOneQueryRow();
    void SpBtAddClick() override;
    void SpBtClearClick() override;

protected:
    void PickRow() override { PickOneQueryRow(); }
    QString SearchCondition(const QString& typed) const override;
    QString ReadCondition(const QString& departmentCondition) const override;
};

// The same as the member, as the hosts call it; nothing without a frame.
void ShowOneQuery(TFrm_AA_OneQuery* frame, const OneQuerySetup& setup);

// Wires a host's read-only popup edit to the frame: the frame's panel is its
// drop-down, and each opening sets the frame up for it in target-control mode
// (every field, sorted by the key, the extra condition given).
void AttachOneQuery(TFrm_AA_OneQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& extraCondition = QString());

// Wires a popup column of a host's lines grid (the column bound to cellField,
// which opens popup control popupIndex): grid-cell mode on the grid's table.
void AttachOneQueryToColumn(TFrm_AA_OneQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField);

}  // namespace qv
