#pragma once
// The charge formula editor belongs to charging, which links the base data;
// it registers itself here so the 收费公式 dictionary can open it. While none is
// registered the dictionary's formula button is disabled. Main thread only.
#include <QString>
#include <functional>

class QWidget;

namespace qv {

// Edits text modally, owned by owner; false when the user cancelled.
using FormulaEditorHook = std::function<bool(QWidget* owner, QString& text)>;
void SetFormulaEditorHook(FormulaEditorHook hook);
bool FormulaEditorAvailable();
// False, text unchanged, while no editor is registered.
bool EditFormulaThroughHook(QWidget* owner, QString& text);

}  // namespace qv
