#include "client/basedata/owners/OwnerEditors.h"

#include <QPointer>

#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/core/session/Globals.h"

namespace qv {

void RegisterOwnerEditor() {
    RegisterTwoQueryAddEditor(TwoQueryEditor::Owner, [](QWidget* owner, DataGrid* targetView) {
        QPointer<TFrm_AA_HouseEdit1> editor = new TFrm_AA_HouseEdit1(owner);
        editor->OpenMode = 0;
        editor->TargetView = targetView;
        editor->PresetTypeId = 0;
        editor->PresetTypeName.clear();
        editor->PresetDepartmentId = gDepartmentId;
        editor->PresetDepartmentName = gDepartmentName;
        editor->exec();
        delete editor.data();
    });
}

}  // namespace qv
