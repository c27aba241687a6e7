/*
 * Shows the dialog that creates or edits one print style. The owner sets the flags, OpenMode,
 * EditRow and SourceFile before the first show, because FormShow fills the fields from them only
 * then. BitBtn2Click hands the input to SaveNewStyle or SaveEditedStyle; a refusal keeps the
 * dialog open with what was typed, and a success fills SavedRow before the dialog is accepted.
 */
#include "client/charging/printstyles/TFrm_PR_PrintCfgEdit1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleSave.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"

namespace qv {

namespace {
QLabel* GreyLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    l->setPalette(p);
    return l;
}
}  // namespace

TFrm_PR_PrintCfgEdit1::TFrm_PR_PrintCfgEdit1(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Frm_PR_PrintCfgEdit1"));
    setWindowTitle(QStringLiteral("打印资料"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The type is only displayed: a new style is saved with StyleFlag1 and StyleFlag2, an edited
    // one keeps the flags of its row.
    ComboBox1->setEnabled(false);
    ComboBox1->setMaxVisibleItems(20);
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(50);
        return e;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit4 = edit("Edit4");
    Edit3 = edit("Edit3");
    // The file name is never typed. For a new style the field stays empty, since the number in the
    // name is chosen during the save.
    Edit3->setReadOnly(true);
    QPalette grey = Edit3->palette();
    grey.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    Edit3->setPalette(grey);
    CheckBox1 = new QCheckBox(QStringLiteral("默认样式"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // r advances only with the second column, so a label and its field share a row: the type is
    // row 0, the name row 1, and the check box ends alone in row 5.
    int r = 0;
    grid->addWidget(GreyLabel(QStringLiteral("样式类型："), this), r, 0);
    grid->addWidget(ComboBox1, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("样式名称："), this), r, 0);
    grid->addWidget(Edit1, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("自定义抬头："), this), r, 0);
    grid->addWidget(Edit2, r++, 1);
    grid->addWidget(new QLabel(QStringLiteral("说明："), this), r, 0);
    grid->addWidget(Edit4, r++, 1);
    grid->addWidget(GreyLabel(QStringLiteral("打印文件名称："), this), r, 0);
    grid->addWidget(Edit3, r++, 1);
    grid->addWidget(CheckBox1, r++, 1);

    BitBtn2 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // An auto-default button would take Enter as a click. With this off, the key reaches
    // keyPressEvent, which moves the focus on instead.
    BitBtn2->setAutoDefault(false);
    BitBtn3->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 12);
    lay->addLayout(grid);
    lay->addSpacing(8);
    lay->addLayout(buttons);
    setFixedSize(380, 270);
    // Tab also visits the check box and the cancel button, which the Enter order leaves out.
    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, CheckBox1);
    setTabOrder(CheckBox1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PR_PrintCfgEdit1::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_PR_PrintCfgEdit1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A dialog that is hidden and shown again gets another show event. Filling the fields a second
    // time would overwrite what the user has typed.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TFrm_PR_PrintCfgEdit1::FormShow() {
    ComboBox1->clear();
    // Items are added in flag2 order, so StyleFlag2 serves directly as the index below. Adding the
    // first item selects it, which is why an unknown type must set the index to -1 explicitly.
    for (int t = 0; t < kStyleTypeCount; ++t) ComboBox1->addItem(StyleTypeName(t), t);
    if (StyleFlag1 == kReceiptFamily && StyleFlag2 >= 0 && StyleFlag2 < kStyleTypeCount)
        ComboBox1->setCurrentIndex(StyleFlag2);
    else
        ComboBox1->setCurrentIndex(-1);
    // A new style's title starts as its type's name, or empty when the type is unknown. An edited
    // row replaces it below.
    Edit2->setText(ComboBox1->currentText());
    if (OpenMode == 1 && EditRow) {
        // The type is found by its stored name; a name not in the list gives -1 and leaves the box
        // without a selection.
        ComboBox1->setCurrentIndex(ComboBox1->findText(EditRow->defaultName));
        Edit1->setText(EditRow->stylename);
        Edit2->setText(EditRow->mydefineName);
        Edit3->setText(EditRow->printFile);
        Edit4->setText(EditRow->remark);
        CheckBox1->setChecked(EditRow->defaultStyle);
    }
    Edit1->setFocus();
    // After the focus has arrived, which would select the whole text.
    QTimer::singleShot(0, Edit1, [e = Edit1] { e->end(false); });
}

void TFrm_PR_PrintCfgEdit1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter moves on: type, name, title, description, file name, then the save button.
        QWidget* order[] = {ComboBox1, Edit1, Edit2, Edit4, Edit3, BitBtn2};
        // The loop covers five moves, with i from 0 to 4, so order[i + 1] ends at the save button.
        // That button has no successor and is clicked after the loop. With the focus outside this
        // order, such as on the check box, Enter reaching this point is swallowed.
        for (int i = 0; i + 1 < 6; ++i)
            if (focusWidget() == order[i]) {
                order[i + 1]->setFocus();
                return;
            }
        if (focusWidget() == BitBtn2) BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFrm_PR_PrintCfgEdit1::BitBtn2Click() {
    if (!Clt_DM1 || !Clt_DM1->Con_Print) return;
    StyleInput in{Edit1->text(), Edit2->text(), Edit4->text(), CheckBox1->isChecked()};
    PrintCfgRow saved;
    StyleSaveOutcome out;
    if (OpenMode == 1 && EditRow) {
        // EditRow points at the caller's row, which receives the new values on success, so it must
        // stay valid while the dialog is open. After a failure it is unchanged, and the copy in
        // saved goes unused.
        out = SaveEditedStyle(*Clt_DM1->Con_Print, *EditRow, in);
        saved = *EditRow;
    } else {
        out = SaveNewStyle(*Clt_DM1->Con_Print, StyleFlag1, StyleFlag2, SourceFile, in, &saved);
    }
    if (!out.ok()) {
        ShowHint(out.message);
        // Only problems with the name, such as an empty or duplicate one, move the focus; after
        // other failures it stays where it was.
        if (out.focus == StyleSaveFocus::Name) Edit1->setFocus();
        return;
    }
    // Set before accept, so the owner finds the stored row once the dialog has closed. After a
    // cancel it must not be taken as a result.
    SavedRow = saved;
    accept();
}

}  // namespace qv
