// The charge item window's commands: the query bar, the editor and the five
// batch updates.
#include "client/charging/items/ChargeItemEditors.h"
#include "client/charging/items/ChargeItemQuery.h"
#include "client/charging/items/ChargeItemRecord.h"
#include "client/charging/items/Clt_ChargeitemList.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

void TFrm_Clt_ChargeitemList::ComboBox1Change() {
    if (ComboBox1->currentIndex() == kItemQueryShowAll) {
        List->ReadFirstPage();
        return;
    }
    Edit1->setFocus();
}

void TFrm_Clt_ChargeitemList::SpeedButton3Click() {
    const int mode = ComboBox1->currentIndex();
    if (!ChargeItemQueryReads(mode)) return;
    List->QueryCondition = ChargeItemQueryCondition(mode, Edit1->text(), List->QueryCondition);
    PageFirst(List->Pager);
    List->StartRead();
}

void TFrm_Clt_ChargeitemList::OpenEditor(int openMode) {
    int presetId = 0;
    QString presetName;
    if (openMode == 0)
        if (const QTreeWidgetItem* node = TreeView1->selectedNode())
            if (auto d = NodeData(node); d && d->id > 0) {
                presetId = d->id;
                presetName = d->name;
            }
    // The editor writes every save into the grid itself: nothing is read again.
    OpenChargeItemEditor(this, List->cxGrid1, openMode, presetId, presetName);
}

BatchUpdate TFrm_Clt_ChargeitemList::BatchTarget() const {
    BatchUpdate u;
    u.table = QString::fromLatin1(chargeitem::kTable);
    u.reloadTable = QString::fromLatin1(chargeitem::kReloadView);
    return u;
}

void TFrm_Clt_ChargeitemList::BatchByDialog(int mode, const QString& field) {
    RunBatchByDialog(this, *List, BatchTarget(), mode, field);
}

void TFrm_Clt_ChargeitemList::BatchCategory() {
    // The root "全部": the items lose their category.
    RunBatchByCategory(this, *List, BatchTarget(), kPatchChargeItemCategory, QStringLiteral("aa_chargeitemtype"),
                       QStringLiteral("chargeitemtypeid"), QStringLiteral("by_chargeitemtype"));
}

}  // namespace qv
