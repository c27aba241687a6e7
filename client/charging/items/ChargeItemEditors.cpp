/*
 * Opens the charge item editor for its callers and hooks it into the two pickers. Both
 * registrations end in OpenChargeItemEditor, so the pickers share one way of passing the target
 * grid and the presets.
 */
#include "client/charging/items/ChargeItemEditors.h"

#include <QPointer>

#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/charging/batchpicker/GoodsSelEditorHook.h"
#include "client/charging/items/Clt_ChargeitemEdit1.h"

namespace qv {

bool OpenChargeItemEditor(QWidget* owner, DataGrid* target, int openMode, int presetTypeId,
                          const QString& presetTypeName) {
    QPointer<TFrm_Clt_ChargeitemEdit1> editor = new TFrm_Clt_ChargeitemEdit1(owner);
    editor->OpenMode = openMode;
    editor->TargetView = target;
    // A preset category counts only when adding; any other mode drops it.
    editor->PresetTypeId = openMode == 0 ? presetTypeId : 0;
    editor->PresetTypeName = openMode == 0 ? presetTypeName : QString();
    editor->exec();
    // The owner may have deleted the editor during exec(); the answer is then false, and deleting
    // the null pointer does nothing.
    const bool changed = editor && editor->RowsChanged;
    delete editor.data();
    return changed;
}

void RegisterChargeItemEditor() {
    RegisterTwoQueryAddEditor(TwoQueryEditor::ChargeItem, [](QWidget* owner, DataGrid* targetView) {
        OpenChargeItemEditor(owner, targetView, 0);
    });
    // The batch charge item picker's 新增产品 (with its tree's category) and 修改产品.
    SetGoodsSelEditorHook([](QWidget* owner, DataGrid* target, const GoodsSelEditorRequest& r) {
        return OpenChargeItemEditor(owner, target, r.openMode, r.presetTypeId, r.presetTypeName);
    });
}

}  // namespace qv
