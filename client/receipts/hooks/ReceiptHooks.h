#pragma once
// The receipt windows, the message composer and the main window open one
// another through these hooks, so no window library depends on another's.
// The shell's wiring sets them once the windows exist; a command whose hook
// is not set is shown disabled. Main thread only.
#include <QString>
#include <functional>

class QWidget;

namespace qv {

class DataGrid;
class MemTable;

// The modal receipt edit window (单据明细 / 修改单据) for one stored receipt;
// returns its EditResult (1 when it saved, 0 when it was left), 0 while no
// edit window is registered.
using ReceiptEditHook = std::function<int(QWidget* parent, int receiptId, int billType, int viewFlag)>;
void SetReceiptEditHook(ReceiptEditHook hook);
bool ReceiptEditAvailable();
int OpenReceiptEditor(QWidget* parent, int receiptId, int billType, int viewFlag);

// The owner's receipt history: the receipt list under `condition`
// (" a.houseid=" + id) with `caption` (the house number + "历史收据"), modal.
using OwnerHistoryHook = std::function<void(QWidget* parent, const QString& condition, const QString& caption)>;
void SetOwnerHistoryHook(OwnerHistoryHook hook);
bool OwnerHistoryAvailable();
void OpenOwnerHistory(QWidget* parent, const QString& condition, const QString& caption);

// The main window's CopyReceiptToNew(mode), after the hand-over globals are set.
using CopyReceiptHook = std::function<void(int mode)>;
void SetCopyReceiptHook(CopyReceiptHook hook);
bool CopyReceiptAvailable();
void CopyReceiptToNewWindow(int mode);

// The bulk message composer over a list: one message for each ticked row of
// `sourceView` (rows of `sourceTable`), `sendMode` as the composer's mode
// (3 for receipts).
using BulkSmsHook = std::function<void(QWidget* parent, DataGrid* sourceView, MemTable* sourceTable, int sendMode)>;
void SetBulkSmsHook(BulkSmsHook hook);
bool BulkSmsAvailable();
void OpenBulkSms(QWidget* parent, DataGrid* sourceView, MemTable* sourceTable, int sendMode);

}  // namespace qv
