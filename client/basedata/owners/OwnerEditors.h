#pragma once
// How the owner editor is opened from elsewhere without its callers knowing
// its library: the code-and-name picker's add button for owners.
namespace qv {

// Registers the owner editor as the picker's add editor for owners: add
// mode, the picker's list as TargetView, no preset category and the
// operator's own residential area (gDepartmentId, gDepartmentName). The
// start-up calls it once; until then the picker's owner add button is off.
void RegisterOwnerEditor();

}  // namespace qv
