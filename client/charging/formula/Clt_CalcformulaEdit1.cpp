/*
 * Builds the modal window in which a charge formula is typed or put together from buttons.
 * EditFormulaText fills the box and runs the dialog; showing it makes FormShow keep a copy of the
 * text, and BitBtn1Click later compares against that copy to decide whether the formula check is
 * needed. The outcome travels in Accepted, which ends up true only through BitBtn1Click; the
 * caller reads it and the box before the dialog is deleted.
 */
#include "client/charging/formula/Clt_CalcformulaEdit1.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include "client/charging/formula/FormulaCheck.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

constexpr int kButtonHeight = 28;
constexpr int kVariableWidth = 76;
constexpr int kOperatorWidth = 40;

// The layout is installed on the row widget itself, which is where addTokenButton finds it again
// through row->layout().
QHBoxLayout* ButtonRow(QWidget* row) {
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    return lay;
}

}  // namespace

TFrm_Clt_CalcformulaEdit1::TFrm_Clt_CalcformulaEdit1(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    SetUpForm(this, QStringLiteral("Frm_Clt_CalcformulaEdit1"), QStringLiteral("收费公式"));
    resize(560, 300);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(Panel1);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(4);
    auto* row1 = new QWidget(Panel1);
    auto* row2 = new QWidget(Panel1);
    rows->addWidget(row1);
    rows->addWidget(row2);
    // Both layouts must exist before the first addTokenButton call, which would otherwise call
    // addWidget on a null layout.
    QHBoxLayout* row1Layout = ButtonRow(row1);
    QHBoxLayout* row2Layout = ButtonRow(row2);

    // Row 1 holds the variables, row 2 the operators and the brackets.
    SpeedButton19 = addTokenButton(row1, "SpeedButton19", QStringLiteral("面积"), kVariableWidth);
    SpeedButton35 = addTokenButton(row1, "SpeedButton35", QStringLiteral("楼层"), kVariableWidth);
    SpeedButton21 = addTokenButton(row1, "SpeedButton21", QStringLiteral("数量"), kVariableWidth);
    SpeedButton9 = addTokenButton(row1, "SpeedButton9", QStringLiteral("单价"), kVariableWidth);
    SpeedButton20 = addTokenButton(row1, "SpeedButton20", QStringLiteral("阶梯金额"), kVariableWidth);
    SpeedButton22 = addTokenButton(row2, "SpeedButton22", QStringLiteral("+"), kOperatorWidth);
    SpeedButton23 = addTokenButton(row2, "SpeedButton23", QStringLiteral("-"), kOperatorWidth);
    SpeedButton24 = addTokenButton(row2, "SpeedButton24", QStringLiteral("*"), kOperatorWidth);
    SpeedButton25 = addTokenButton(row2, "SpeedButton25", QStringLiteral("/"), kOperatorWidth);
    SpeedButton26 = addTokenButton(row2, "SpeedButton26", QStringLiteral("("), kOperatorWidth);
    SpeedButton27 = addTokenButton(row2, "SpeedButton27", QStringLiteral(")"), kOperatorWidth);
    SpeedButton29 = addTokenButton(row2, "SpeedButton29", QStringLiteral("["), kOperatorWidth);
    SpeedButton30 = addTokenButton(row2, "SpeedButton30", QStringLiteral("]"), kOperatorWidth);
    SpeedButton31 = addTokenButton(row2, "SpeedButton31", QStringLiteral("{"), kOperatorWidth);
    SpeedButton32 = addTokenButton(row2, "SpeedButton32", QStringLiteral("}"), kOperatorWidth);
    // Added after the last button, the stretch takes up the spare width, so the fixed-size buttons
    // stay together at the left.
    row1Layout->addStretch(1);
    row2Layout->addStretch(1);

    RichEdit1 = new FormulaTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // The limit holds for what the user enters and for InsertToken; a longer text set by
    // EditFormulaText is kept whole, and then room() is 0 until enough is deleted or selected.
    RichEdit1->setMaxLength(500);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->setSpacing(8);
    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), Panel2);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    bottom->addStretch(1);
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setFixedSize(100, 30);
        // Enter belongs to the text box; a button is pressed by a click or its mnemonic.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Panel1);
    lay->addWidget(RichEdit1, 1);
    lay->addWidget(Panel2);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_CalcformulaEdit1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_CalcformulaEdit1::BitBtn2Click);
    // Esc reaches QDialog's own handling, which calls reject().
}

// The caption is both the button's face and the text it inserts, and the lambda keeps its own copy
// of it. The row must already have its layout. Buttons enter tokenButtons_ in the order of the
// calls, which is the order TokenButtons() gives.
QToolButton* TFrm_Clt_CalcformulaEdit1::addTokenButton(QWidget* row, const char* name, const QString& caption,
                                                       int width) {
    auto* b = new QToolButton(row);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setFixedSize(width, kButtonHeight);
    // The caret and the selection stay where they are while a button is pressed.
    b->setFocusPolicy(Qt::NoFocus);
    row->layout()->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, caption] { InsertToken(caption); });
    tokenButtons_.push_back(b);
    return b;
}

void TFrm_Clt_CalcformulaEdit1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Running FormShow then would take the half-edited text as ShownText, and
    // BitBtn1Click would accept it without a check.
    if (!e->spontaneous()) FormShow();
}

// The text must be in the box before the dialog is shown, since this is where the copy for the
// later comparison is taken. It is read back from the box and not from the caller, so both sides
// of that comparison have passed through the same widget.
void TFrm_Clt_CalcformulaEdit1::FormShow() {
    Accepted = false;
    ShownText = RichEdit1->toPlainText();
    RichEdit1->moveCursor(QTextCursor::End);
    RichEdit1->setFocus();
}

// The room counts the selection as free, because the caption replaces it. With 498 characters and
// nothing selected the room is 2, so 阶梯金额 (4 characters) only beeps; with 2 of them selected the
// room is 500 - (498 - 2) = 4 and it goes in. LastToken is set in both cases.
void TFrm_Clt_CalcformulaEdit1::InsertToken(const QString& caption) {
    LastToken = caption;
    // A caption is put in whole or not at all.
    if (RichEdit1->room() >= caption.size()) RichEdit1->insertLimited(caption);
    else QApplication::beep();
    RichEdit1->setFocus();
}

bool TFrm_Clt_CalcformulaEdit1::CheckFormulaText(const QString& text) {
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function that does the check.
    const FormulaCheckResult result = qv::CheckFormulaText(text);
    if (!result.ok) ShowHint(result.message);
    return result.ok;
}

// An empty or refused text leaves the dialog open with the focus back in the box, so the user can
// go on editing. The empty test comes first and holds even if the formula was empty when shown.
void TFrm_Clt_CalcformulaEdit1::BitBtn1Click() {
    const QString text = RichEdit1->toPlainText().trimmed();
    if (text.isEmpty()) {
        ShowHint(QStringLiteral("收费公式不能为空！"));
        RichEdit1->setFocus();
        return;
    }
    // A stored formula accepted unchanged is not checked again; blanks around it are no change.
    if (text != ShownText.trimmed() && !CheckFormulaText(text)) {
        RichEdit1->setFocus();
        return;
    }
    // Set before accept(), which ends the exec() loop in EditFormulaText; that function goes by
    // this flag and not by exec()'s result.
    Accepted = true;
    accept();
}

void TFrm_Clt_CalcformulaEdit1::BitBtn2Click() { reject(); }

// QDialog sends Esc and the close box through this virtual method too, so clearing the flag here
// covers every way of cancelling.
void TFrm_Clt_CalcformulaEdit1::reject() {
    Accepted = false;
    QDialog::reject();
}

bool EditFormulaText(QWidget* owner, QString& text) {
    // exec() runs its own event loop, in which the owner may be destroyed and take this child
    // dialog with it. The QPointer turns null in that case, where a plain pointer would dangle.
    QPointer<TFrm_Clt_CalcformulaEdit1> dlg = new TFrm_Clt_CalcformulaEdit1(owner);
    dlg->RichEdit1->setPlainText(text);
    dlg->exec();
    if (!dlg) return false;  // its owner went first
    const bool accepted = dlg->Accepted;
    // The text is taken while the dialog still exists; when it was cancelled, the caller's string
    // stays as it was.
    if (accepted) text = dlg->RichEdit1->toPlainText().trimmed();
    delete dlg.data();
    return accepted;
}

}  // namespace qv
