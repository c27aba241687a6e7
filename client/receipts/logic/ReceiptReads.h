#pragma once
// The reads of receipts that the windows send by a key or an owner: table, sort and condition
// written once, so that a test plans exactly what the windows send.
#include <QString>

namespace qv {

struct ReceiptRead {
    QString table, sort, condition;
};

// 收据查询 and an owner's history (历史收据): receipts newest first under the list's condition.
ReceiptRead ReceiptListRead(const QString& condition);
// One receipt of those lists read again after a change.
ReceiptRead ReceiptRowRead(int saleId);
// The lines of the receipt the list's cursor is on, by charge item number.
ReceiptRead ReceiptListLinesRead(int saleId);
// The receipt entry's header and lines of a receipt opened to edit or view.
ReceiptRead ReceiptEntryHeaderRead(int saleId);
ReceiptRead ReceiptEntryLinesRead(int saleId);
// An owner's receipts in the history list: " a.houseid=" + houseId.
QString OwnerConditionOf(int houseId);

}  // namespace qv
