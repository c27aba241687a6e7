/*
 * The editor window of one area, built on RecordEditor: it lays out the fields, fills them from
 * the loaded record, checks the name and hands the field values to BuildAreaSave. FDM_Edit1 is
 * read twice, once to show the record and once as the baseline that a save is compared with.
 */
#include "client/basedata/areas/Clt_DepartmentEdit1.h"

#include "client/basedata/areas/AreaSave.h"
#include "client/basedata/patterns/EditorLayout.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_DepartmentEdit1"));
    setWindowTitle(QStringLiteral("部门资料"));
    MakeStackedFields(this, ButtonColumn(),
                      {{{"Edit1", QStringLiteral("名称："), 50, &Edit1},
                        {"Edit5", QStringLiteral("助记码："), 50, &Edit5},
                        {"Edit2", QStringLiteral("负责人："), 50, &Edit2},
                        {"Edit4", QStringLiteral("单据代号："), 10, &Edit4},
                        {"Edit3", QStringLiteral("备注："), 100, &Edit3}}},
                      &CheckBox1);
    SetNameEdit(Edit1);
    // Follows the order of the fields on screen, which is not that of their numbers; moving a
    // field above means moving it here.
    SetEnterChain({Edit1, Edit5, Edit2, Edit4, Edit3});
    SetNameCodeEdits(Edit1, Edit5);
}

RecordEditor::Record TFrm_Clt_DepartmentEdit1::RecordInfo() const {
    return {QStringLiteral("0100303"), QStringLiteral("0100304"), QStringLiteral("aa_department"),
            QStringLiteral("departmentid"), {}};
}

// Replaces the title the constructor set.
void TFrm_Clt_DepartmentEdit1::PrepareShow() { setWindowTitle(QStringLiteral("小区资料")); }

// Without a loaded record a default AreaForm clears the fields and the box, so nothing of an
// earlier record stays visible.
void TFrm_Clt_DepartmentEdit1::ShowRecord(bool loaded) {
    const AreaForm a = loaded ? LoadedArea(FDM_Edit1) : AreaForm{};
    Edit1->setText(a.name);
    Edit5->setText(a.namecode);
    Edit2->setText(a.controller);
    Edit4->setText(a.billmark);
    Edit3->setText(a.remark);
    CheckBox1->setChecked(a.disabled);
}

bool TFrm_Clt_DepartmentEdit1::CheckRecord() {
    // Not trimmed: a name of blanks goes to the server as typed.
    if (Edit1->text().isEmpty()) {
        ShowHint(QStringLiteral("名称不能为空，请重新输入！"));
        FocusNameEdit();
        return false;
    }
    return true;
}

SaveRequest TFrm_Clt_DepartmentEdit1::BuildSaveRequest() {
    // The initialiser is positional: name, namecode, controller, billmark, remark, disabled. Hence
    // Edit5 comes second and Edit3 last; the texts share one type, so a swap would compile and
    // save into the wrong columns.
    AreaForm f{Edit1->text(), Edit5->text(), Edit2->text(), Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
    return BuildAreaSave(SaveAction, f, LoadedArea(FDM_Edit1), EditId);
}

}  // namespace qv
