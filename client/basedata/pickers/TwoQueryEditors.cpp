/*
 * Keeps one opener per kind of rows in a map shared by the whole process, so a picker can ask for
 * an editor and run it without knowing the library behind it.
 */
#include "client/basedata/pickers/TwoQueryEditors.h"

#include <map>

namespace qv {

namespace {

std::map<TwoQueryEditor, TwoQueryAddEditorFn>& Openers() {
    // Built at the first call, so registrations made during static initialisation find it ready.
    static std::map<TwoQueryEditor, TwoQueryAddEditorFn> openers;
    return openers;
}

}  // namespace

void RegisterTwoQueryAddEditor(TwoQueryEditor kind, TwoQueryAddEditorFn open) {
    if (kind == TwoQueryEditor::None) return;
    if (open)
        Openers()[kind] = std::move(open);
    else
        Openers().erase(kind);
}

bool TwoQueryAddEditorAvailable(TwoQueryEditor kind) { return Openers().count(kind) > 0; }

bool OpenTwoQueryAddEditor(TwoQueryEditor kind, QWidget* owner, DataGrid* targetView) {
    auto it = Openers().find(kind);
    if (it == Openers().end()) return false;
    // A copy: the opener may register again while its editor is open.
    const TwoQueryAddEditorFn open = it->second;
    open(owner, targetView);
    return true;
}

}  // namespace qv
