/*
 * Sets up a drop-down list whose columns, width, search and add button depend on the table it
 * reads. An opening stores the target controls, builds the columns and starts the read; the taking
 * of a picked row is implemented apart from this setup. BaseTable, derived from the table name,
 * selects the kind, the add rule and the search, while the columns and the width go by the table
 * name as given. Columns must not change under a running read, so columnsPending_ carries that
 * step over to ReadEnding.
 */
#include "client/basedata/pickers/AA_TwoQuery.h"

#include <QLineEdit>
#include <QToolButton>

#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/basedata/pickers/TwoQueryRules.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

namespace {

// The item's value is its position in the list: the first name gets 0, the second 1. Reordering
// such a list therefore changes which name a stored number stands for.
std::vector<ImageComboItem> NameItems(const QStringList& names) {
    std::vector<ImageComboItem> items;
    for (int i = 0; i < names.size(); ++i) items.push_back({i, names[i], -1});
    return items;
}

}  // namespace

// The kind's columns are built at each opening.
TFrm_AA_TwoQuery::TFrm_AA_TwoQuery(QWidget* panel) : PickerFrame(panel, "Frm_AA_TwoQuery1", true, {}) {}

// Waits while the object is still complete: after this body a read could no longer reach
// ReadEnding or the other overrides here.
TFrm_AA_TwoQuery::~TFrm_AA_TwoQuery() { WaitForReads(); }

// ---------------------------------------------------------------- setup and read

void TFrm_AA_TwoQuery::ShowTwoQuery(const TwoQuerySetup& setup) {
    if (!BeginSetup()) return;
    SetRead(setup.mode, setup.popupPanel, setup.table, setup.keyField, setup.fieldList, setup.sortField,
            setup.extraCondition);
    // Assigned at each opening, nulls included, so a box without these controls does not fill
    // those of the box opened before. The house information edits are not part of the setup and
    // stay as SetHouseInfoEdits last stored them.
    Target = setup.target;
    LinkmanEdit = setup.linkman;
    PhoneEdit = setup.phone;
    NameEdit = setup.name;
    AreaBox = setup.area;
    BaseTable = TwoQueryBaseTable(setup.table);

    SpBtClear->setVisible(true);
    SpBtAdd->setVisible(!TwoQueryHidesAdd(setup.extraCondition));
    // A kind whose editor is not there offers nothing to add.
    SpBtAdd->setEnabled(TwoQueryAddEditorAvailable(TwoQueryAddRuleOf(BaseTable).editor));

    if (Mode == 0) {
        // Starts from the target's present id, which a pick keeps when its kind is neither owner
        // nor staff.
        PickedId = setup.target ? setup.target->tag() : 0;
        const TwoQueryKind kind = TwoQueryKindOfBase(BaseTable);
        // An owner pick rebuilds the lines; for the other kinds they are dropped here even if the
        // host passed them.
        LinesTable = kind == TwoQueryKind::Owner ? setup.lines : nullptr;
        LinesGrid = nullptr;
        LinesView = nullptr;
        CellField.clear();
    } else {
        LinesTable = setup.lines;
        LinesGrid = setup.grid;
        LinesView = setup.view ? setup.view : (setup.grid ? setup.grid->view() : nullptr);
        CellField = setup.cellField;
        // Overrides the setVisible(true) above: grid-cell mode shows no clear button.
        SpBtClear->setVisible(false);
    }

    Condition = TwoQueryStartCondition();
    // The columns read the table: while a read still fills it they follow at its end.
    if (reading_)
        columnsPending_ = true;
    else
        BuildColumns();
    // Sets the width only; the panel keeps its height.
    if (setup.popupPanel)
        setup.popupPanel->resize(TwoQueryPopupWidth(setup.table, Mode != 0), setup.popupPanel->height());

    StartRead();
    SettingUp = false;
}

// The order is a rule: an owner pick fills these edits by index from its own list of seven texts,
// status at 0 through prepaid at 6. Swapping two here would put the texts into the wrong edits.
void TFrm_AA_TwoQuery::SetHouseInfoEdits(QLineEdit* status, QLineEdit* area, QLineEdit* unit, QLineEdit* floor,
                                         QLineEdit* arrears, QLineEdit* deposit, QLineEdit* prepaid, int flag) {
    HouseInfoEdits = {status, area, unit, floor, arrears, deposit, prepaid};
    HouseInfoFlag = flag;
}

void TFrm_AA_TwoQuery::BuildColumns() {
    std::vector<GridColumnSpec> specs;
    for (const TwoQueryColumn& c : TwoQueryColumns(TableName)) {
        GridColumnSpec s;
        s.field = c.field;
        s.caption = c.caption;
        s.width = c.width;
        s.readOnly = true;
        // Flag columns hold numbers and are shown by name through an image combo. If both flags
        // were set, the charge names would win.
        if (c.chargeFlags || c.cycleFlags) {
            s.editor = EditorKind::ImageCombo;
            s.imageItems = NameItems(c.chargeFlags ? ChargeFlagNames : CycleFlagNames);
            s.showDescriptions = true;
        }
        specs.push_back(s);
    }
    cxGrid1->setColumns(std::move(specs));
}

QString TFrm_AA_TwoQuery::ReadCondition(const QString& departmentCondition) const {
    return TwoQueryReadCondition(Condition, ExtraCondition, BaseTable, departmentCondition);
}

// Builds the columns an opening had to put off. They follow TableName as it is now, so after
// several openings during one read the last one decides.
void TFrm_AA_TwoQuery::ReadEnding() {
    if (columnsPending_) {
        columnsPending_ = false;
        BuildColumns();
    }
}

QString TFrm_AA_TwoQuery::SearchCondition(const QString& typed) const {
    return TwoQuerySearchCondition(BaseTable, typed);
}

// The row a pick takes, or -1 when the list is closed or empty.
int TFrm_AA_TwoQuery::CurrentPopRow() const {
    return FDM_Pop.isOpen() && !FDM_Pop.isEmpty() ? FDM_Pop.recNo() : -1;
}

// ---------------------------------------------------------------- hosts

void ShowTwoQuery(TFrm_AA_TwoQuery* frame, const TwoQuerySetup& setup) {
    if (frame) frame->ShowTwoQuery(setup);
}

void AttachTwoQuery(TFrm_AA_TwoQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& fieldList, const QString& extraCondition, const TwoQueryOwnerControls& owner) {
    // The capture copies owner itself, though it is a reference parameter; this matters because
    // the default argument is a temporary that is gone when the drop-down opens.
    AttachPickerToBox(frame, box, [=](QWidget* panel) {
        const auto& i = owner.info;
        // One edit given is enough to replace all seven, the missing ones with null. A box with
        // none leaves the stored edits untouched.
        if (i[0] || i[1] || i[2] || i[3] || i[4] || i[5] || i[6])
            frame->SetHouseInfoEdits(i[0], i[1], i[2], i[3], i[4], i[5], i[6], 0);
        frame->ShowTwoQuery({.mode = 0,
                             .lines = owner.lines,
                             .popupPanel = panel,
                             .target = box,
                             .linkman = owner.linkman,
                             .phone = owner.phone,
                             .name = owner.name,
                             .area = owner.area,
                             .table = table,
                             .keyField = keyField,
                             .fieldList = fieldList,
                             .sortField = keyField,
                             .extraCondition = extraCondition});
    });
}

// Wires grid-cell mode, where the pick goes into the current row of the table the grid has at that
// opening. No extra condition is passed, so the add button is not hidden on that account.
void AttachTwoQueryToColumn(TFrm_AA_TwoQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField) {
    AttachPickerToColumn(frame, grid, popupIndex, cellField, [=](QWidget* panel) {
        frame->ShowTwoQuery({.mode = 1,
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
