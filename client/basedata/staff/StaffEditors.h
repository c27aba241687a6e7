#pragma once
// How the staff editor is opened from elsewhere: the code-and-name picker's
// add button for staff and the staff directory's 新增 and 修改.
#include <QString>

class QWidget;

namespace qv {

class DataGrid;

// Registers the staff editor as the picker's add editor for staff: add mode,
// the picker's list as TargetView, no preset area. The start-up calls it
// once; until then the picker's staff add button is off.
void RegisterStaffEditor();

// The editor, modal: openMode 0 adds (with the preset area), 1 edits the
// focused row of `target`'s table. True when anything was saved.
bool OpenStaffEditor(QWidget* owner, DataGrid* target, int openMode, int presetDepartmentId,
                     const QString& presetDepartmentName);

}  // namespace qv
