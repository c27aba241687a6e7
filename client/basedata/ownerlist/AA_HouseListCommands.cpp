// The owner directory's commands: the query bar, the owner editor and the
// four batch updates.
#include <QPointer>

#include "client/basedata/categories/CategoryWindows.h"
#include "client/basedata/ownerlist/AA_HouseList.h"
#include "client/basedata/ownerlist/OwnerEditorHook.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

void TFrm_AA_HouseList::ComboBox1Change() {
    if (ComboBox1->currentText() == QStringLiteral("显示全部")) {
        List->ReadFirstPage();
        return;
    }
    Edit1->setFocus();
}

void TFrm_AA_HouseList::SpeedButton3Click() {
    const QString text = Edit1->text();
    const int mode = ComboBox1->currentIndex();
    // 显示全部 with a text typed: the change handler has shown all owners already.
    if (mode == kQueryShowAll && !text.isEmpty()) return;
    List->QueryCondition = OwnerQueryCondition(mode, text);
    PageFirst(List->Pager);
    List->StartRead();
}

void TFrm_AA_HouseList::OpenEditor(int openMode) {
    OwnerPresets presets;
    if (openMode == 0) {
        int categoryId = 0, areaId = AreaId();
        QString categoryName, areaName;
        if (const QTreeWidgetItem* node = TreeView1->selectedNode())
            if (auto d = NodeData(node); d && TreeView1->absoluteIndex(node) != 0) {
                categoryId = d->id;
                categoryName = d->name;
            }
        if (areaId > 0) areaName = TreeView2->selectedNode()->text(0);
        presets = MakeOwnerPresets(categoryId, categoryName, areaId, areaName, gDepartmentId, gDepartmentName);
    }
    if (!OpenOwnerEditor(this, List->cxGrid1, openMode, presets)) return;
    // The editor wrote the owner into the list: only his items are read again.
    StartDetailRead(true);
}

BatchUpdate TFrm_AA_HouseList::BatchTarget() {
    BatchUpdate u;
    u.table = QStringLiteral("aa_house");
    u.reloadTable = QStringLiteral("v_aa_houseList");
    u.detailReads = [this](bool on) { DetailReads(on); };
    return u;
}

void TFrm_AA_HouseList::BatchByDialog(int mode, const QString& field) {
    RunBatchByDialog(this, *List, BatchTarget(), mode, field);
}

void TFrm_AA_HouseList::BatchCategory() {
    // The root "全部" comes back as id 0: the owners lose their category.
    RunBatchByCategory(this, *List, BatchTarget(), -20, QStringLiteral("aa_housetype"), QStringLiteral("housetypeid"),
                       QStringLiteral("by_housetype"));
}

}  // namespace qv
