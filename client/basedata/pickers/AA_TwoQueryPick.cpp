// The code-and-name picker's taking of a picked row, its add button and its
// clear and close buttons.
#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/basedata/pickers/TwoQueryPick.h"
#include "client/basedata/pickers/TwoQueryRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

void SetText(const QPointer<QLineEdit>& edit, const QString& text) {
    if (edit) edit->setText(text);
}

// The owner's fixed charge items, read on the main thread into the data
// module's table, then turned into the lines; the table's lock is held all along.
void RebuildFromFixedItems(MemTable& lines, int houseId) {
    if (!Clt_DM1) {
        RebuildOwnerLines(lines, MemTable());
        return;
    }
    TClt_DM1& dm = *Clt_DM1;
    SharedPairLock lock(dm.Lock_FixChargeitem);
    GetPackData(dm.FDM_FixChargeitem, dm.NHP_FixChargeitem, 0, QStringLiteral("v_aa_housechargeitemlist"),
                QStringLiteral("*"), QStringLiteral("by_chargeitemno asc"), 1,
                QStringLiteral("houseid=") + QString::number(houseId));
    RebuildOwnerLines(lines, dm.FDM_FixChargeitem);
}

}  // namespace

void TFrm_AA_TwoQuery::PickTwoQueryRow() {
    // While a read fills the list there is no row to take yet.
    if (reading_) return;
    const int row = CurrentPopRow();
    if (Mode != 0) {
        PickIntoLine(row);
        return;
    }
    if (row < 0) {
        PickedText.clear();
        PickedId = 0;
    } else {
        PickedText = CellText(FDM_Pop, row, "name");
        switch (TwoQueryKindOfBase(BaseTable)) {
            case TwoQueryKind::Owner:
                if (!PickOwner(row)) return;
                break;
            case TwoQueryKind::Staff: PickedId = static_cast<int>(CellInt(FDM_Pop, row, "staffid")); break;
            default: break;  // the id stays the target's
        }
    }
    if (!Target) return;
    Target->setChoice(PickedText, PickedId);
    SpBtCloseClick();
}

bool TFrm_AA_TwoQuery::PickOwner(int row) {
    const OwnerPick p = OwnerPickOf(FDM_Pop, row);
    PickedText = p.houseNo;
    PickedId = p.houseId;
    SetText(NameEdit, p.name);
    SetText(LinkmanEdit, p.linkman);
    SetText(PhoneEdit, p.phone);
    // An owner without an area leaves the host's area as it was.
    if (!p.department.isEmpty() && AreaBox) AreaBox->setChoice(p.department, p.departmentId);
    // The statistics windows pass an extra condition: their owner filter takes no more.
    if (!ExtraCondition.isEmpty()) return true;
    for (size_t i = 0; i < HouseInfoEdits.size(); ++i) SetText(HouseInfoEdits[i], p.info[i]);
    if (!LinesTable || !LinesTable->isOpen()) return true;
    try {
        RebuildFromFixedItems(*LinesTable, p.houseId);
    } catch (const std::exception& e) {
        // The lines posted so far stay; the box keeps what it had.
        ShowHint(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void TFrm_AA_TwoQuery::PickIntoLine(int row) {
    if (!LinesTable || !LinesTable->isOpen()) return;
    // A list that could not be read at all takes nothing into the line.
    if (!FDM_Pop.isOpen()) {
        SpBtCloseClick();
        return;
    }
    try {
        switch (TwoQueryKindOfBase(BaseTable)) {
            case TwoQueryKind::ChargeItem: WriteChargeItemLine(*LinesTable, FDM_Pop, row, Today()); break;
            case TwoQueryKind::Company: WriteCompanyLine(*LinesTable, FDM_Pop, row); break;
            default:
                EditLinesRow(*LinesTable);
                LinesTable->post();
                break;
        }
    } catch (const std::exception& e) {
        ShowHint(QString::fromUtf8(e.what()));
        return;
    }
    if (LinesGrid) LinesGrid->focusNextCell();
}

void TFrm_AA_TwoQuery::SpBtClearClick() {
    if (Mode == 0) {
        if (Target) Target->clearChoice();
    } else if (LinesTable && LinesTable->isOpen()) {
        try {
            EditLinesRow(*LinesTable);
            if (std::optional<Field> f = LinesTable->findField(CellField.toStdString())) f->setString("");
        } catch (const std::exception& e) {
            ShowHint(QString::fromUtf8(e.what()));
            return;
        }
    }
    SpBtCloseClick();
}

void TFrm_AA_TwoQuery::SpBtAddClick() {
    // The editor writes its saved record into the rows a running read is replacing.
    if (reading_) return;
    const TwoQueryAddRule rule = TwoQueryAddRuleOf(BaseTable);
    if (rule.editor == TwoQueryEditor::None || !TwoQueryAddEditorAvailable(rule.editor)) return;
    if (!HasRight(Session(), rule.right)) {
        ShowHint(rule.refusal);
        return;
    }
    const bool wasOpen = DropDownOpen();
    OpenTwoQueryAddEditor(rule.editor, this, cxGrid1);
    if (wasOpen) ReopenDropDown();
}

}  // namespace qv
