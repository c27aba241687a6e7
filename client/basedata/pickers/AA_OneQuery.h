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
#include <QFrame>
#include <QPointer>
#include <QString>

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

class TFrm_AA_OneQuery : public QFrame {
    Q_OBJECT
public:
    // Owned by the host window through its hidden panel `panel` (300 x 260),
    // which the frame fills and which is the popup control of the host's edits.
    explicit TFrm_AA_OneQuery(QWidget* panel);
    ~TFrm_AA_OneQuery() override;

    QLineEdit* Edit1 = nullptr;        // the search text
    QToolButton* SpBtSearch = nullptr; // "查询"
    QToolButton* SpBtClear = nullptr;  // "清空数据"
    DataGrid* cxGrid1 = nullptr;       // name and namecode, no header; the add button's TargetView
    ActivityIndicator* AID_PopData = nullptr;
    QToolButton* SpBtAdd = nullptr;    // "新增"
    QToolButton* SpBtClose = nullptr;  // "退出"
    MemTable FDM_Pop;
    HttpClient NHP_Pop{30000, 5000};

    // ---- state, set by ShowOneQuery ----
    int Mode = 0;  // 0 target-control mode, other grid-cell mode
    QString TableName, KeyField, FieldList, SortField, ExtraCondition;
    QString Condition;      // of the next read, before the in-use, extra and own-area clauses
    QString FullCondition;  // what the last read sent
    QString BaseTable, KindKeyField, NameField = QStringLiteral("name"), ShortCaption, LongCaption;
    QString PickedText;
    int PickedId = 0;
    QPointer<PopupEdit> Target;     // target-control mode
    QPointer<QWidget> PopupPanel;
    MemTable* LinesTable = nullptr; // grid-cell mode: its current row takes the pick
    QPointer<DataGrid> LinesGrid;
    QPointer<GridView> LinesView;
    QString CellField;
    bool SettingUp = false;

    // Called by the host each time a drop-down opens. Grid-cell mode uses
    // lines, grid, view and cell field; target-control mode the target. The
    // read sorts by the key field ascending whatever sortField says.
    void ShowOneQuery(int mode, MemTable* lines, DataGrid* grid, GridView* view, const QString& cellField,
                      QWidget* popupPanel, PopupEdit* target, const QString& table, const QString& keyField,
                      const QString& fieldList, const QString& sortField, const QString& extraCondition);

    void SpBtSearchClick();
    void PickOneQueryRow();
    void SpBtAddClick();
    void SpBtClearClick();
    void SpBtCloseClick();

    // A read of the list is running (the search box is read-only meanwhile).
    bool Reading() const { return reading_; }
    // The busy indicator of a read (main thread): grid and table held, ring turning, search box read-only.
    void ShowBusy(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Read {
        QString table, fields, sort, condition;
    };
    void StartRead();
    void LoadOneQueryRows(const Read& r);  // job thread
    void MoveCurrentRow(int delta);
    // The add editor's modal window closes the drop-down: it opens again on the same list.
    void ReopenDropDown();

    MemTableModel* model_ = nullptr;
    TWaitSteps* steps_ = nullptr;
    bool reading_ = false;
    bool rereadPending_ = false;
    bool reopening_ = false;
};

// The same as the member, in the order the hosts call it: the frame, then its twelve arguments.
void ShowOneQuery(TFrm_AA_OneQuery* frame, int mode, MemTable* lines, DataGrid* grid, GridView* view,
                  const QString& cellField, QWidget* popupPanel, PopupEdit* target, const QString& table,
                  const QString& keyField, const QString& fieldList, const QString& sortField,
                  const QString& extraCondition);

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
