/*
 * Fills, checks and saves the form of a single tier on top of RecordEditor, which calls the
 * overrides here. ShowRecord puts the loaded record or blanks into the fields, CheckRecord repairs
 * and compares the numbers, and BuildSaveRequest hands the texts to the rules in StepItemRules.
 * StepId and StepName must be set before the window opens, since the scheme is never read from the
 * record.
 */
#include "client/charging/steps/Clt_StepItemEdit1.h"

#include <QPalette>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/charging/steps/StepItemRules.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

TFrm_Clt_StepItemEdit1::TFrm_Clt_StepItemEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_StepItemEdit1"));
    setWindowTitle(QStringLiteral("阶梯方案资料"));
    MakeStackedFields(this, ButtonColumn(),
                      {{{"Edit1", QStringLiteral("方案名称："), 200, &Edit1},
                        {"Edit5", QStringLiteral("起始值："), 200, &Edit5},
                        {"Edit2", QStringLiteral("结束值："), 50, &Edit2},
                        {"Edit4", QStringLiteral("单价："), 10, &Edit4},
                        {"Edit3", QStringLiteral("备注："), 100, &Edit3}}},
                      &CheckBox1);

    // The scheme comes from the list: shown, never typed.
    Edit1->setReadOnly(true);
    // Gives the field the button colour as background, so it looks as locked as it is.
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    Edit1->setPalette(p);

    // Loads, failed saves and save-and-new put the caret into the start value.
    SetNameEdit(Edit5);
    SetEnterChain({Edit1, Edit5, Edit2, Edit4, Edit3});
}

RecordEditor::Record TFrm_Clt_StepItemEdit1::RecordInfo() const {
    return {QStringLiteral("0100203"), QStringLiteral("0100204"), QStringLiteral("aa_stepitem"),
            QStringLiteral("stepitemid"), {}};
}

// Without a loaded record a default form clears the fields. The scheme name comes from StepName in
// both cases.
void TFrm_Clt_StepItemEdit1::ShowRecord(bool loaded) {
    const StepItemForm f = loaded ? LoadedStepItem(FDM_Edit1) : StepItemForm{};
    Edit1->setText(StepName);
    Edit5->setText(f.startqty);
    Edit2->setText(f.endqty);
    Edit4->setText(f.price);
    Edit3->setText(f.remark);
    CheckBox1->setChecked(f.disabled);
}

void TFrm_Clt_StepItemEdit1::CheckNumberEdit(QLineEdit* edit) {
    const QString repaired = RepairTierNumber(edit->text());
    // Written back only on a real change, because setText moves the caret and emits textChanged.
    if (repaired != edit->text()) edit->setText(repaired);
}

// The repair comes first, so the comparison sees the same texts that are saved: "abc" as end
// becomes "0", and a start of 5 is then refused. Equal start and end pass.
bool TFrm_Clt_StepItemEdit1::CheckRecord() {
    CheckNumberEdit(Edit5);
    CheckNumberEdit(Edit2);
    CheckNumberEdit(Edit4);
    if (StartAboveEnd(Edit5->text(), Edit2->text())) {
        ShowHint(QStringLiteral("起始值不能大于结束值！"));
        activateWindow();  // back from the box, as after a save's message
        FocusNameEdit();
        return false;
    }
    return true;
}

// The three numbers go into the request unquoted, so they must have been through CheckNumberEdit
// by now. The loaded record goes along so that an update can be limited to what changed.
SaveRequest TFrm_Clt_StepItemEdit1::BuildSaveRequest() {
    StepItemForm f{Edit5->text(), Edit2->text(), Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
    return BuildStepItemSave(SaveAction, StepId, f, LoadedStepItem(FDM_Edit1), EditId);
}

}  // namespace qv
