#include "client/basedata/areas/Clt_DepartmentEdit1.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/areas/AreaSave.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

TFrm_Clt_DepartmentEdit1::TFrm_Clt_DepartmentEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_Clt_DepartmentEdit1"));
    setWindowTitle(QStringLiteral("部门资料"));
    auto* fields = new QVBoxLayout;
    fields->setSpacing(3);
    auto edit = [&](const char* name, const QString& caption, int maxLength) {
        auto* label = new QLabel(caption, this);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        label->setBuddy(e);
        fields->addWidget(label);
        fields->addWidget(e);
        fields->addSpacing(4);
        return e;
    };
    Edit1 = edit("Edit1", QStringLiteral("名称："), 50);
    Edit5 = edit("Edit5", QStringLiteral("助记码："), 50);
    Edit2 = edit("Edit2", QStringLiteral("负责人："), 50);
    Edit4 = edit("Edit4", QStringLiteral("单据代号："), 10);
    Edit3 = edit("Edit3", QStringLiteral("备注："), 100);
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    fields->addWidget(CheckBox1);
    fields->addStretch(1);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(16);
    lay->addLayout(fields, 1);
    lay->addLayout(ButtonColumn());
    setFixedSize(347, 336);

    setTabOrder(Edit1, Edit5);
    setTabOrder(Edit5, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, CheckBox1);
    SetNameEdit(Edit1);
    SetEnterChain({Edit1, Edit5, Edit2, Edit4, Edit3});
    SetNameCodeEdits(Edit1, Edit5);
}

RecordEditor::Record TFrm_Clt_DepartmentEdit1::RecordInfo() const {
    return {QStringLiteral("0100303"), QStringLiteral("0100304"), QStringLiteral("aa_department"),
            QStringLiteral("departmentid"), {}};
}

void TFrm_Clt_DepartmentEdit1::PrepareShow() { setWindowTitle(QStringLiteral("小区资料")); }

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
    AreaForm f{Edit1->text(), Edit5->text(), Edit2->text(), Edit4->text(), Edit3->text(), CheckBox1->isChecked()};
    return BuildAreaSave(SaveAction, f, LoadedArea(FDM_Edit1), EditId);
}

}  // namespace qv
