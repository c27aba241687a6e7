/*
 * Keeps four callbacks through which one window opens another. Each Set call moves a function into
 * its slot and replaces the one before; an empty function clears the slot. The Available and Open
 * calls read that same slot, so a command's state matches what it can do. While a slot is empty
 * its Open call does nothing, and the receipt editor's returns 0.
 */
#include "client/receipts/hooks/ReceiptHooks.h"

#include <utility>

namespace qv {

namespace {
// A function-local static is built on first use, so a hook may be set even while other files'
// static objects are being constructed.
ReceiptEditHook& EditHook() {
    static ReceiptEditHook hook;
    return hook;
}
OwnerHistoryHook& HistoryHook() {
    static OwnerHistoryHook hook;
    return hook;
}
CopyReceiptHook& CopyHook() {
    static CopyReceiptHook hook;
    return hook;
}
BulkSmsHook& SmsHook() {
    static BulkSmsHook hook;
    return hook;
}
}  // namespace

void SetReceiptEditHook(ReceiptEditHook hook) { EditHook() = std::move(hook); }
bool ReceiptEditAvailable() { return static_cast<bool>(EditHook()); }
int OpenReceiptEditor(QWidget* parent, int receiptId, int billType, int viewFlag) {
    return EditHook() ? EditHook()(parent, receiptId, billType, viewFlag) : 0;
}

void SetOwnerHistoryHook(OwnerHistoryHook hook) { HistoryHook() = std::move(hook); }
bool OwnerHistoryAvailable() { return static_cast<bool>(HistoryHook()); }
void OpenOwnerHistory(QWidget* parent, const QString& condition, const QString& caption) {
    if (HistoryHook()) HistoryHook()(parent, condition, caption);
}

void SetCopyReceiptHook(CopyReceiptHook hook) { CopyHook() = std::move(hook); }
bool CopyReceiptAvailable() { return static_cast<bool>(CopyHook()); }
void CopyReceiptToNewWindow(int mode) {
    if (CopyHook()) CopyHook()(mode);
}

void SetBulkSmsHook(BulkSmsHook hook) { SmsHook() = std::move(hook); }
bool BulkSmsAvailable() { return static_cast<bool>(SmsHook()); }
void OpenBulkSms(QWidget* parent, DataGrid* sourceView, MemTable* sourceTable, int sendMode) {
    if (SmsHook()) SmsHook()(parent, sourceView, sourceTable, sendMode);
}

}  // namespace qv
