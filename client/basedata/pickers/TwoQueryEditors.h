#pragma once
// The editors the code-and-name picker's add button opens, one per kind of
// rows. Each editor's library registers its own opener (the owner editor:
// RegisterOwnerEditor() of client/basedata/owners/OwnerEditors.h); a kind
// without one shows its add button disabled. The picker checks the kind's
// add right before it calls the opener. Main thread only.
#include <functional>

#include "client/basedata/pickers/TwoQueryRules.h"

class QWidget;

namespace qv {

class DataGrid;

// Opens the kind's editor modally in add mode, owned by `owner`, with the
// picker's list grid as its TargetView (the saved record is appended to the
// list and can be picked at once), and destroys it when it closes.
using TwoQueryAddEditorFn = std::function<void(QWidget* owner, DataGrid* targetView)>;

// Registers (or, with an empty function, removes) the opener of a kind.
void RegisterTwoQueryAddEditor(TwoQueryEditor kind, TwoQueryAddEditorFn open);
bool TwoQueryAddEditorAvailable(TwoQueryEditor kind);
// Runs the kind's opener; false when none is registered.
bool OpenTwoQueryAddEditor(TwoQueryEditor kind, QWidget* owner, DataGrid* targetView);

}  // namespace qv
