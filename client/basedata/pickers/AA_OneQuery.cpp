/*
 * Runs a drop-down list from opening to pick. The setup stores where the pick goes and what to
 * read, a read fills FDM_Pop, and a pick or a clear then writes name and id to a popup edit or to
 * two fields of a lines table's current row. Mode, passed in at each opening, chooses between
 * these two targets. One frame can serve several boxes, so its members keep the last opening's
 * values until the setup replaces them. Picking and adding do nothing while reading_ is set.
 */
#include "client/basedata/pickers/AA_OneQuery.h"

#include <QPointer>

#include "client/basedata/areas/Clt_DepartmentEdit1.h"
#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/pickers/OneQueryRules.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

namespace {

// Built from the globals at each call, so a right is tested against the values of that moment.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

std::vector<GridColumnSpec> PickerColumns() {
    GridColumnSpec name;
    name.field = QStringLiteral("name");
    name.caption = QStringLiteral("名称");
    name.width = 165;
    name.readOnly = true;
    GridColumnSpec code;
    code.field = QStringLiteral("namecode");
    code.caption = QStringLiteral("助记码");
    code.width = 90;
    code.readOnly = true;
    return {name, code};
}

}  // namespace

TFrm_AA_OneQuery::TFrm_AA_OneQuery(QWidget* panel) : PickerFrame(panel, "Frm_AA_OneQuery1", false, PickerColumns()) {}

// The wait belongs in this destructor: once its body ends, virtual calls no longer reach the
// overrides of this class, and its own members are destroyed.
TFrm_AA_OneQuery::~TFrm_AA_OneQuery() { WaitForReads(); }

// ---------------------------------------------------------------- setup and read

void TFrm_AA_OneQuery::ShowOneQuery(const OneQuerySetup& setup) {
    if (!BeginSetup()) return;
    SetRead(setup.mode, setup.popupPanel, setup.table, setup.keyField, setup.fieldList, setup.sortField,
            setup.extraCondition);
    // Each branch resets the members of the other mode. A target or lines table left from an
    // earlier opening would otherwise still be there for the pick and clear code.
    if (Mode == 0) {
        Target = setup.target;
        LinesTable = nullptr;
        LinesGrid = nullptr;
        LinesView = nullptr;
        CellField.clear();
        PickedId = setup.target ? setup.target->tag() : 0;
    } else {
        MemTable* lines = setup.lines;
        Target = nullptr;
        LinesTable = lines;
        LinesGrid = setup.grid;
        LinesView = setup.view ? setup.view : (setup.grid ? setup.grid->view() : nullptr);
        CellField = setup.cellField;
        const QByteArray key = setup.keyField.toUtf8();
        // The id already in the current line, read from the field named like the list's key; 0
        // without an open table or a current row.
        PickedId = lines && lines->isOpen() && lines->recNo() >= 0
                       ? static_cast<int>(CellInt(*lines, lines->recNo(), key.constData()))
                       : 0;
    }

    Condition = OneQueryStartCondition();
    BaseTable = setup.table;
    // The kind's key field and captions are kept for SpBtAddClick, which passes them to the
    // general dictionary editor.
    const OneQueryKind kind = OneQueryKindOf(setup.table, setup.keyField);
    KindKeyField = kind.kindKeyField;
    ShortCaption = kind.shortCaption;
    LongCaption = kind.longCaption;
    NameField = QStringLiteral("name");
    SpBtClear->setVisible(true);
    SpBtAdd->setVisible(true);
    // A table without an editor of its own offers nothing to add.
    SpBtAdd->setEnabled(OneQueryAddRuleOf(BaseTable).editor != OneQueryEditor::None);

    // Started last, because ReadCondition uses the Condition and BaseTable set above.
    StartRead();
    SettingUp = false;
}

QString TFrm_AA_OneQuery::SearchCondition(const QString& typed) const { return OneQuerySearchCondition(typed); }

QString TFrm_AA_OneQuery::ReadCondition(const QString& departmentCondition) const {
    return OneQueryReadCondition(Condition, ExtraCondition, BaseTable, departmentCondition);
}

// ---------------------------------------------------------------- pick, clear

void TFrm_AA_OneQuery::PickOneQueryRow() {
    // While a read fills the list there is no row to take yet.
    if (reading_) return;
    // -1 stands for a closed or empty list. The pick then goes on with an empty name and id 0, so
    // it empties the target instead of leaving it alone.
    const int row = FDM_Pop.isOpen() && !FDM_Pop.isEmpty() ? FDM_Pop.recNo() : -1;
    if (row < 0) {
        PickedText.clear();
        PickedId = 0;
    } else {
        // The byte arrays need names of their own: constData() points into them and must stay
        // valid through the reads below.
        const QByteArray name = NameField.toUtf8(), key = KeyField.toUtf8();
        PickedText = CellText(FDM_Pop, row, name.constData());
        PickedId = static_cast<int>(CellInt(FDM_Pop, row, key.constData()));
    }
    if (Mode != 0) {
        if (!LinesTable || !LinesTable->isOpen()) return;
        try {
            // The row is put into edit state before its fields are written. An exception from any
            // of the three calls ends up as a hint, and the focus stays where it is.
            EditLinesRow(*LinesTable);
            LinesTable->field(CellField.toStdString()).setString(PickedText.toStdString());
            LinesTable->field(KeyField.toStdString()).setInteger(PickedId);
        } catch (const std::exception& e) {
            ShowHint(QString::fromUtf8(e.what()));
            return;
        }
        // The row stays in edit state: the host posts it.
        if (LinesGrid) LinesGrid->focusNextCell();
        return;
    }
    // Without a target the pick stays in PickedText and PickedId, and the drop-down is not closed
    // from here.
    if (!Target) return;
    Target->setChoice(PickedText, PickedId);
    SpBtCloseClick();
}

// Clears the target, not PickedText and PickedId. In grid-cell mode the current row gets an empty
// name and id 0 and is not posted here; if that fails, the hint is shown and the drop-down is left
// open.
void TFrm_AA_OneQuery::SpBtClearClick() {
    if (Mode == 0) {
        if (Target) Target->clearChoice();
    } else if (LinesTable && LinesTable->isOpen()) {
        try {
            EditLinesRow(*LinesTable);
            LinesTable->field(CellField.toStdString()).setString("");
            LinesTable->field(KeyField.toStdString()).setInteger(0);
        } catch (const std::exception& e) {
            ShowHint(QString::fromUtf8(e.what()));
            return;
        }
    }
    SpBtCloseClick();
}

// ---------------------------------------------------------------- add

void TFrm_AA_OneQuery::SpBtAddClick() {
    // The editor writes its saved entry into the rows a running read is replacing.
    if (reading_) return;
    const OneQueryAddRule rule = OneQueryAddRuleOf(BaseTable);
    if (rule.editor == OneQueryEditor::None) return;
    // The right is tested at the click; the setup enables the button by the table's add rule
    // alone.
    if (!HasRight(Session(), rule.right)) {
        ShowHint(rule.refusal);
        return;
    }
    // Must be read before the modal editor runs, since the drop-down may be closed by the time
    // exec returns.
    const bool wasOpen = DropDownOpen();
    if (rule.editor == OneQueryEditor::Area) {
        // exec runs its own event loop, in which the editor can be destroyed together with its
        // parent. The QPointer is then null and the delete below does nothing, instead of deleting
        // the editor twice.
        QPointer<TFrm_Clt_DepartmentEdit1> editor = new TFrm_Clt_DepartmentEdit1(this);
        editor->OpenMode = 0;
        editor->TargetView = cxGrid1;
        editor->exec();
        delete editor.data();
    } else {
        QPointer<TFrm_AA_BaseEdit1> editor = new TFrm_AA_BaseEdit1(this);
        editor->OpenMode = 0;
        editor->TargetView = cxGrid1;
        editor->TableName = TableName;
        editor->KeyField = KindKeyField;
        editor->NameField = QStringLiteral("name");
        editor->FieldCaption = ShortCaption;
        editor->KindName = LongCaption;
        editor->exec();
        delete editor.data();
    }
    if (wasOpen) ReopenDropDown();
}

// ---------------------------------------------------------------- hosts

void ShowOneQuery(TFrm_AA_OneQuery* frame, const OneQuerySetup& setup) {
    if (frame) frame->ShowOneQuery(setup);
}

// The lambda outlives this call, so it copies the strings, but frame and box are copied as bare
// pointers and must still exist when a drop-down opens. The field list is not named and keeps its
// default "*".
void AttachOneQuery(TFrm_AA_OneQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& extraCondition) {
    AttachPickerToBox(frame, box, [=](QWidget* panel) {
        frame->ShowOneQuery({.mode = 0,
                             .popupPanel = panel,
                             .target = box,
                             .table = table,
                             .keyField = keyField,
                             .sortField = keyField,
                             .extraCondition = extraCondition});
    });
}

// The picked id is written to the lines field named keyField, so the grid's table needs that field
// as well as cellField. Table and view are asked from the grid at each opening, not once at
// wiring.
void AttachOneQueryToColumn(TFrm_AA_OneQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField) {
    AttachPickerToColumn(frame, grid, popupIndex, cellField, [=](QWidget* panel) {
        frame->ShowOneQuery({.mode = 1,
                             .lines = grid->table(),
                             .grid = grid,
                             .view = grid->view(),
                             .cellField = cellField,
                             .popupPanel = panel,
                             .table = table,
                             .keyField = keyField,
                             .sortField = keyField});
    });
}

}  // namespace qv
