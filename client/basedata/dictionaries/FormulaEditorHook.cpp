/*
 * Keeps the one registered formula editor in a function-local static; registering again replaces
 * it, and registering an empty function makes the editor unavailable.
 */
#include "client/basedata/dictionaries/FormulaEditorHook.h"

#include <utility>

namespace qv {

namespace {

FormulaEditorHook& Hook() {
    static FormulaEditorHook hook;
    return hook;
}

}  // namespace

void SetFormulaEditorHook(FormulaEditorHook hook) { Hook() = std::move(hook); }

bool FormulaEditorAvailable() { return static_cast<bool>(Hook()); }

bool EditFormulaThroughHook(QWidget* owner, QString& text) { return Hook() ? Hook()(owner, text) : false; }

}  // namespace qv
