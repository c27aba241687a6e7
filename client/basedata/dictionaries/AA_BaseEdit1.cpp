/*
 * Edits one dictionary entry on top of RecordEditor, which supplies the buttons and calls the
 * overrides here to prepare the window, show the record, check it and build the save. The kind
 * members must be set before exec(), since the captions, length limits, target table and formula
 * behaviour derive from them. For the formula table the name box is read-only, and its text
 * changes through the formula editor, opened by the red button or by a click in the box.
 */
#include "client/basedata/dictionaries/AA_BaseEdit1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/dictionaries/BaseItemSave.h"
#include "client/basedata/dictionaries/DictionaryKinds.h"
#include "client/basedata/dictionaries/FormulaEditorHook.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/text/TextUtils.h"

namespace qv {

TFrm_AA_BaseEdit1::TFrm_AA_BaseEdit1(QWidget* owner) : RecordEditor(owner) {
    setObjectName(QStringLiteral("Frm_AA_BaseEdit1"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(12);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Label4->setBuddy(Edit1);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("编辑收费公式"));
    SpeedButton3->setAutoRaise(true);
    SpeedButton3->setStyleSheet(QStringLiteral("QToolButton { color: #ff0000; }"));
    // Shown by PrepareShow for the formula table only, as the kind is not yet known during
    // construction.
    SpeedButton3->setVisible(false);
    Label1 = new QLabel(QStringLiteral("助记码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(50);
    Label1->setBuddy(Edit2);
    CheckBox2 = new QCheckBox(QStringLiteral("默认标志"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(Label4, 0, 0, Qt::AlignRight);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label1, 1, 0, Qt::AlignRight);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(SpeedButton3, 2, 1, Qt::AlignRight);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(CheckBox2);
    boxes->addSpacing(24);
    boxes->addWidget(CheckBox1);
    boxes->addStretch(1);
    grid->addLayout(boxes, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(14, 16, 14, 12);
    lay->setSpacing(16);
    lay->addLayout(grid, 1);
    lay->addLayout(ButtonColumn());
    setFixedSize(430, 190);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, CheckBox2);
    setTabOrder(CheckBox2, CheckBox1);
    SetNameEdit(Edit1);
    SetEnterChain({Edit1, Edit2});
    SetNameCodeEdits(Edit1, Edit2);
    // A read-only line edit has no clicked signal, so eventFilter watches its mouse releases.
    Edit1->installEventFilter(this);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_AA_BaseEdit1::SpeedButton3Click);
}

void TFrm_AA_BaseEdit1::SetKind(const QString& kindName) {
    const DictionaryKind* k = FindDictionaryKind(kindName);
    // An unknown name leaves the members as they were, so the editor keeps its previous kind.
    if (!k) return;
    KindName = k->kindName;
    TableName = k->tableName;
    KeyField = k->keyField;
    FieldCaption = k->fieldCaption;
    NameField = QStringLiteral("name");
}

// Decided by the table, not by KindName, so TableName must be set before PrepareShow runs.
bool TFrm_AA_BaseEdit1::FormulaKind() const { return TableName == QLatin1String(kFormulaTable); }

RecordEditor::Record TFrm_AA_BaseEdit1::RecordInfo() const {
    return {QStringLiteral("0100103"), QStringLiteral("0100104"), TableName, KeyField, {}};
}

void TFrm_AA_BaseEdit1::PrepareShow() {
    // The limit depends on the kind and replaces the 50 set in the constructor. The mnemonic code
    // gets the same limit and, unlike the name, keeps it for formulas.
    const int length = DictionaryNameLength(KindName);
    Edit1->setMaxLength(length);
    Edit2->setMaxLength(length);
    Label4->setText(FieldCaption + QStringLiteral("："));
    setWindowTitle(FieldCaption);
    if (FormulaKind()) {
        SpeedButton3->setVisible(true);
        SpeedButton3->setEnabled(FormulaEditorAvailable());
        Edit1->setReadOnly(true);
        Edit1->setPlaceholderText(QStringLiteral("点击编辑收费公式"));
        // Only typing is limited: the formula editor's text goes in whole (the server has the last word).
        Edit1->setMaxLength(32767);
    }
}

void TFrm_AA_BaseEdit1::ShowRecord(bool loaded) {
    // Without a loaded record a default form is shown, which clears whatever the boxes held
    // before.
    const BaseItemForm f = loaded ? LoadedBaseItem(FDM_Edit1) : BaseItemForm{};
    Edit1->setText(f.name);
    Edit2->setText(f.namecode);
    CheckBox2->setChecked(f.isDefault);
    CheckBox1->setChecked(f.disabled);
}

bool TFrm_AA_BaseEdit1::CheckRecord() {
    if (Edit1->text().isEmpty()) {
        ShowHint(FieldCaption + QStringLiteral("不能为空，请重新输入！"));
        FocusNameEdit();
        return false;
    }
    return true;
}

SaveRequest TFrm_AA_BaseEdit1::BuildSaveRequest() {
    const BaseItemTarget target{KindName, TableName, NameField, KeyField, FieldCaption};
    const BaseItemForm form{Edit1->text(), Edit2->text(), CheckBox2->isChecked(), CheckBox1->isChecked()};
    // The record as it was read goes along with the form, so the save is built from both the old
    // and the new values. SaveAction and EditId come from the base editor.
    return BuildBaseItemSave(target, SaveAction, form, LoadedBaseItem(FDM_Edit1), EditId);
}

void TFrm_AA_BaseEdit1::SpeedButton3Click() {
    // Kept because the hook changes text in place, and the old formula is needed below to
    // recognise a code derived from it. When the hook returns false, both boxes stay untouched.
    const QString before = Edit1->text();
    QString text = before;
    if (!EditFormulaThroughHook(this, text)) return;
    Edit1->setText(text);
    // A code made from the old formula follows the new one; a typed code stays.
    if (!Edit2->text().isEmpty() && Edit2->text() == MakeNameCode(before).left(Edit2->maxLength()))
        Edit2->setText(MakeNameCode(text));
}

bool TFrm_AA_BaseEdit1::eventFilter(QObject* watched, QEvent* event) {
    // The read-only formula edit invites a click ("点击编辑收费公式").
    if (watched == Edit1 && FormulaKind() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled() &&
        FormulaEditorAvailable()) {
        // Takes the same path as the button, so the mnemonic code is updated here too.
        SpeedButton3Click();
        // Returning true keeps the release from reaching the line edit.
        return true;
    }
    // Everything else goes to the base class, whose own event handling would be cut off without
    // this call.
    return RecordEditor::eventFilter(watched, event);
}

}  // namespace qv
