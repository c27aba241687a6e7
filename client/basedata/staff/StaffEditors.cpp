/*
 * Runs the staff editor as a modal dialog and reports whether rows changed. The picker's add
 * button reaches the same function through a registered callback, which ignores that result.
 */
#include "client/basedata/staff/StaffEditors.h"

#include <QPointer>

#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/basedata/staff/AA_StaffEdit1.h"

namespace qv {

bool OpenStaffEditor(QWidget* owner, DataGrid* target, int openMode, int presetDepartmentId,
                     const QString& presetDepartmentName) {
    QPointer<TFrm_AA_StaffEdit1> editor = new TFrm_AA_StaffEdit1(owner);
    editor->OpenMode = openMode;
    editor->TargetView = target;
    editor->PresetDepartmentId = openMode == 0 ? presetDepartmentId : 0;
    editor->PresetDepartmentName = openMode == 0 ? presetDepartmentName : QString();
    editor->exec();
    // The dialog can be destroyed along with its owner while exec runs. QPointer then reads null,
    // the result is false and the delete does nothing.
    const bool changed = editor && editor->RowsChanged;
    delete editor.data();
    return changed;
}

void RegisterStaffEditor() {
    RegisterTwoQueryAddEditor(TwoQueryEditor::Staff, [](QWidget* owner, DataGrid* targetView) {
        OpenStaffEditor(owner, targetView, 0, 0, QString());
    });
}

}  // namespace qv
