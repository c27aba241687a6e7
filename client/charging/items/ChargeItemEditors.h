#pragma once
// How the charge item editor is opened by the windows that list charge
// items: the charge item window, the code-and-name picker's add button and
// the batch charge item picker. The opener checks its own right first.
// Main thread only.
#include <QString>

class QWidget;

namespace qv {

class DataGrid;

// Shows the editor modally, owned by `owner`: openMode 0 adds an item (with
// the preset category, 0 and "" for none), 1 edits the focused row of
// `target`. Every save lands in target's table (appended or rewritten).
// Returns whether anything was saved.
bool OpenChargeItemEditor(QWidget* owner, DataGrid* target, int openMode, int presetTypeId = 0,
                          const QString& presetTypeName = QString());

// Registers the editor as the code-and-name picker's add editor for charge
// items (add mode, the picker's list as target, no preset category). The
// start-up calls it once; until then that add button is off.
void RegisterChargeItemEditor();

}  // namespace qv
