/*
 * Registers the function that creates the receipt list window under its ribbon button's name, and
 * installs the owner history as a hook.
 */
#include "client/receipts/query/ReceiptQueryRegistration.h"

#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/receipts/query/SS_SaleQuery2.h"
#include "client/shell/main/ModuleCommands.h"

namespace qv {

void RegisterReceiptQuery() {
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton17"), {CreateReceiptQueryWindow, nullptr});
    SetOwnerHistoryHook(OpenReceiptHistory);
}

}  // namespace qv
