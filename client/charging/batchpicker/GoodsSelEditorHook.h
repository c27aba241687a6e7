#pragma once
// The charge item editor lives in its own family and registers itself here,
// so the batch charge item picker can open it for "新增产品" and "修改产品"
// without linking it. While no editor is registered those entries are
// disabled. The picker checks the add or edit right before it calls the
// editor. Main thread only.
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace qv {

class DataGrid;

struct GoodsSelEditorRequest {
    int openMode = 0;        // 0 add, 1 edit of target's focused item
    int presetTypeId = 0;    // add: the category selected in the picker's tree, 0 for none or the root
    QString presetTypeName;  // its name, "" for none
};

// Shows the editor modally, owned by `owner`, with `target` (the picker's
// list) as its TargetView: a saved item is appended to the list (add) or
// rewritten in it (edit). Returns the editor's RowsChanged.
using GoodsSelEditorHook = std::function<bool(QWidget* owner, DataGrid* target, const GoodsSelEditorRequest& r)>;

// Registers (or, with an empty function, removes) the editor.
void SetGoodsSelEditorHook(GoodsSelEditorHook hook);
bool GoodsSelEditorAvailable();
// False while no editor is registered.
bool OpenGoodsSelEditor(QWidget* owner, DataGrid* target, const GoodsSelEditorRequest& r);
// A widget or action that follows the registration (enabled only with an editor).
void TrackGoodsSelEditorControl(QObject* control);

}  // namespace qv
