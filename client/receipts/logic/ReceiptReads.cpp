/*
 * Builds the table, sort order and condition of each receipt read as plain values; sending them is
 * left to the caller.
 */
#include "client/receipts/logic/ReceiptReads.h"

namespace qv {

namespace {

const QString kReceipts = QStringLiteral("v_ss_sale a");
const QString kLines = QStringLiteral("v_ss_saledetail a");

// The id is formatted from an int, so no quoting is needed: 42 gives "saleid=42".
QString ByKey(int saleId) { return QStringLiteral("saleid=") + QString::number(saleId); }

}  // namespace

ReceiptRead ReceiptListRead(const QString& condition) { return {kReceipts, QStringLiteral("saleid desc"), condition}; }

ReceiptRead ReceiptRowRead(int saleId) { return {kReceipts, QStringLiteral("saleid desc"), ByKey(saleId)}; }

ReceiptRead ReceiptListLinesRead(int saleId) { return {kLines, QStringLiteral("by_chargeitemno asc"), ByKey(saleId)}; }

ReceiptRead ReceiptEntryHeaderRead(int saleId) { return {kReceipts, QStringLiteral("saleid asc"), ByKey(saleId)}; }

ReceiptRead ReceiptEntryLinesRead(int saleId) { return {kLines, QStringLiteral("saledetailid asc"), ByKey(saleId)}; }

// The prefix "a." is the alias set in kReceipts, so the two must change together.
QString OwnerConditionOf(int houseId) { return QStringLiteral(" a.houseid=") + QString::number(houseId); }

}  // namespace qv
