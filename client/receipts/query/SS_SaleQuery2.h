#pragma once
// 历史收据: the receipts of one owner, modal, opened from the receipt entry;
// the receipt list without tree, filter and commands: paging, 刷新 and
// 操作日志 only, the layout the operator configured in 收据查询.
#include <QToolButton>
#include <QWidget>

#include "client/core/jobs/JobDialog.h"
#include "client/receipts/query/ReceiptList.h"

namespace qv {

class TFrm_SS_SaleQuery2 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_SS_SaleQuery2(QWidget* owner = nullptr);

    ReceiptList* List = nullptr;
    QString OwnerCondition;  // " a.houseid=N"

    QWidget* Panel3 = nullptr;
    QToolButton* SpBtPass = nullptr;       // present, hidden
    QToolButton* SpBtDelete = nullptr;     // present, hidden
    QToolButton* SpeedButton19 = nullptr;  // present, hidden
    QToolButton* SpBtClose = nullptr;      // 退出

    QString BuildQueryCondition() const;

protected:
    void FirstShow() override;
};

// The owner history as the receipt entry opens it: the condition, the
// caption (house number + "历史收据"), modal, freed afterwards.
void OpenReceiptHistory(QWidget* parent, const QString& ownerCondition, const QString& caption);

}  // namespace qv
