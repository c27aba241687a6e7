#pragma once
// The owner editor (TFrm_AA_HouseEdit1) lives in its own family and registers
// itself here, so the owner directory can open it without linking it. While
// no editor is registered the directory's 新增 and 修改 are disabled.
// Main thread only.
#include <functional>

#include "client/basedata/ownerlist/OwnerQuery.h"

class QWidget;

namespace qv {

class DataGrid;

// Shows the editor modally, owned by `owner`, in openMode 0 (add, with the
// presets) or 1 (edit of target's focused owner); the editor writes the saved
// owner into target's table itself. Returns the editor's RowsChanged.
using OwnerEditorHook =
    std::function<bool(QWidget* owner, DataGrid* target, int openMode, const OwnerPresets& presets)>;
void SetOwnerEditorHook(OwnerEditorHook hook);
bool OwnerEditorAvailable();
// False while no editor is registered.
bool OpenOwnerEditor(QWidget* owner, DataGrid* target, int openMode, const OwnerPresets& presets);
// A control that follows the registration (enabled only with an editor).
void TrackOwnerEditorControl(QWidget* control);

}  // namespace qv
