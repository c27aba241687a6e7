/*
 * Connects the receipt windows to the shell through callbacks, so the shell can open, restart and
 * edit without knowing the window classes.
 */
#include "client/receipts/entry/ReceiptEntry.h"

#include "client/receipts/entry/AA_ModalAdd1.h"
#include "client/receipts/entry/AA_ModalEdit1.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/main/ModuleCommands.h"

namespace qv {

void RegisterReceiptEntry() {
    ModuleWindow entry;
    entry.create = [](QWidget* mainWindow) -> QWidget* { return new TFrm_AA_ModalAdd1(mainWindow); };
    // Triggering the menu action makes a restart take the same path as a click on it; a window of
    // another class is ignored.
    entry.restart = [](QWidget* window) {
        if (auto* w = qobject_cast<TFrm_AA_ModalAdd1*>(window)) w->N1->trigger();
    };
    RegisterModuleWindow(QStringLiteral("B_Y_NewYmx"), entry);
    // A copy or a reminder handed over fills the new receipt.
    TFrm_SS_SaleInfo1::UseOwnCopyCallbacks();
    SetReceiptEditHook(RunReceiptEdit);
}

}  // namespace qv
