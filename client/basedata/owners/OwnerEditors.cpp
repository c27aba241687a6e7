/*
 * Registers two ways to open the owner editor, one for the picker's add button and one for the
 * owner directory. Both create it, set mode, target and presets before exec(), and delete it
 * afterwards.
 */
#include "client/basedata/owners/OwnerEditors.h"

#include <QPointer>

#include "client/basedata/ownerlist/OwnerEditorHook.h"
#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/core/session/Globals.h"

namespace qv {

void RegisterOwnerEditor() {
    RegisterTwoQueryAddEditor(TwoQueryEditor::Owner, [](QWidget* owner, DataGrid* targetView) {
        // exec() runs its own event loop, in which the parent may be destroyed together with this
        // child. QPointer then turns null, and deleting null does nothing.
        QPointer<TFrm_AA_HouseEdit1> editor = new TFrm_AA_HouseEdit1(owner);
        editor->OpenMode = 0;
        editor->TargetView = targetView;
        editor->PresetTypeId = 0;
        editor->PresetTypeName.clear();
        // A new owner from the picker starts in the operator's own area, without a category.
        editor->PresetDepartmentId = gDepartmentId;
        editor->PresetDepartmentName = gDepartmentName;
        editor->exec();
        delete editor.data();
    });
    // The owner directory's 新增 (with its category and area presets) and 修改.
    SetOwnerEditorHook([](QWidget* owner, DataGrid* target, int openMode, const OwnerPresets& presets) {
        QPointer<TFrm_AA_HouseEdit1> editor = new TFrm_AA_HouseEdit1(owner);
        editor->OpenMode = openMode;
        editor->TargetView = target;
        editor->PresetTypeId = presets.categoryId;
        editor->PresetTypeName = presets.categoryName;
        editor->PresetDepartmentId = presets.areaId;
        editor->PresetDepartmentName = presets.areaName;
        editor->exec();
        // Read before the delete; an editor that is already gone reports no change.
        const bool changed = editor && editor->RowsChanged;
        delete editor.data();
        return changed;
    });
}

}  // namespace qv
