/*
 * Shows one stored receipt in a modal window and returns what its frame reports as saved.
 * RunReceiptEdit assigns the id, type and view flag after construction and before exec, so the
 * frame is built in FirstShow, where those values are known, and not in the constructor.
 */
#include "client/receipts/entry/AA_ModalEdit1.h"

#include <QVBoxLayout>

#include "client/core/jobs/WindowHelpers.h"
#include "client/receipts/entry/SS_SaleInfo1.h"

namespace qv {

TFrm_AA_ModalEdit1::TFrm_AA_ModalEdit1(QWidget* owner) : JobDialog(owner) {
    setObjectName(QStringLiteral("Frm_AA_ModalEdit1"));
    setWindowTitle(QStringLiteral("修改单据"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    resize(751, 417);
}

void TFrm_AA_ModalEdit1::FirstShow() {
    if (EditBillType == 0) {
        SaleInfo = new TFrm_SS_SaleInfo1(this);
        layout()->addWidget(SaleInfo);
        // These three values must be in place before InitBillForm: the mode selects loading,
        // SaleId says what to load, and ViewOnly is read when the header is filled.
        SaleInfo->EditMode = 1;
        SaleInfo->SaleId = EditReceiptId;
        SaleInfo->ViewOnly = EditViewFlag;
        SaleInfo->InitBillForm();
    }
    setWindowTitle(EditViewFlag != 0 ? QStringLiteral("单据明细") : QStringLiteral("修改单据"));
    SetChildFormSize(this);
    EnsureMinFormSize(this);
    CentreOnScreen();
}

void TFrm_AA_ModalEdit1::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    EnsureMinFormSize(this);
}

void TFrm_AA_ModalEdit1::done(int r) {
    // The result is taken over before the base class ends the dialog. Without a frame, EditResult
    // keeps its 0.
    if (EditBillType == 0 && SaleInfo) EditResult = SaleInfo->Saved;
    JobDialog::done(r);
}

int RunReceiptEdit(QWidget* owner, int receiptId, int billType, int viewFlag) {
    TFrm_AA_ModalEdit1 w(owner);
    w.EditReceiptId = receiptId;
    w.EditBillType = billType;
    w.EditViewFlag = viewFlag;
    w.exec();
    return w.EditResult;
}

}  // namespace qv
