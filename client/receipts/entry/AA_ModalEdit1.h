#pragma once
// 修改单据 (单据明细 when only shown): one stored receipt in the receipt entry
// frame, modal. EditResult tells the opener whether the receipt was saved.
#include "client/core/jobs/JobDialog.h"

namespace qv {

class TFrm_SS_SaleInfo1;

class TFrm_AA_ModalEdit1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_AA_ModalEdit1(QWidget* owner = nullptr);

    int EditReceiptId = 0;
    int EditBillType = 0;  // the frame is built for bill type 0 only
    int EditViewFlag = 0;  // non-zero: show only
    int EditResult = 0;    // the frame's Saved once closed
    TFrm_SS_SaleInfo1* SaleInfo = nullptr;

    void done(int r) override;

protected:
    void FirstShow() override;
    void resizeEvent(QResizeEvent* e) override;
};

// Runs the window for one receipt and returns its EditResult.
int RunReceiptEdit(QWidget* owner, int receiptId, int billType, int viewFlag);

}  // namespace qv
