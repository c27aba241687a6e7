#pragma once
// How the owner editor is opened from elsewhere without its callers knowing
// its library: the code-and-name picker's add button for owners and the
// owner directory's 新增 and 修改.
namespace qv {

// Registers the owner editor as the picker's add editor for owners: add
// mode, the picker's list as TargetView, no preset category and the
// operator's own residential area (gDepartmentId, gDepartmentName). The
// start-up calls it once; until then the picker's owner add button is off.
// It also registers the editor as the owner directory's editor (add with the
// directory's presets, edit of its focused owner).
void RegisterOwnerEditor();

}  // namespace qv
