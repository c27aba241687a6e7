/*
 * Ties ribbon command names to the windows they open, and sets the hooks through which receipts,
 * reminders and message windows reach one another. Nothing is opened here: each function stores
 * factories and callbacks that run later, when a command or button is used. List-like windows are
 * registered as child windows, while dialogs and wizards are wrapped as modal runs that return 0.
 */
#include "client/shell/wiring/ModuleWiring.h"

#include "client/import/logic/ImportKinds.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/office/messages/MessageWindows.h"
#include "client/office/messages/SM_Send2.h"
#include "client/office/smsquery/Clt_SM_Query1.h"
#include "client/office/syslog/Clt_SysLog.h"
#include "client/receipts/entry/AA_ModalAdd1.h"
#include "client/receipts/entry/AA_ModalEdit1.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/receipts/query/SS_SaleQuery2.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/main/ModuleCommands.h"

namespace qv {

namespace {

// The kind is captured by value because the wizard runs long after this function has returned. One
// wizard thus serves three commands that differ only in this number.
ModuleWindow ImportWizard(int kind) {
    return ModalModuleWindow([kind](QWidget* m) {
        RunDataImportWizard(m, kind);
        return 0;
    });
}

}  // namespace

void RegisterReceiptQuery() {
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton17"), ChildModuleWindow(CreateReceiptQueryWindow));
    SetOwnerHistoryHook(OpenReceiptHistory);
}

void RegisterReceiptEntry() {
    ModuleWindow entry = ChildModuleWindow([](QWidget* mainWindow) -> QWidget* { return new TFrm_AA_ModalAdd1(mainWindow); });
    // Restarting an open entry window triggers its own N1 action instead of building a second
    // window. The cast makes it do nothing for a window of another type.
    entry.restart = [](QWidget* window) {
        if (auto* w = qobject_cast<TFrm_AA_ModalAdd1*>(window)) w->N1->trigger();
    };
    RegisterModuleWindow(QStringLiteral("B_Y_NewYmx"), entry);
    // A copy or a reminder handed over fills the new receipt.
    TFrm_SS_SaleInfo1::UseOwnCopyCallbacks();
    SetReceiptEditHook(RunReceiptEdit);
}

void RegisterMessageQueryWindows() {
    RegisterModuleWindow(QStringLiteral("B_D_Dxcx"), ChildModuleWindow(CreateSmsQueryWindow));
    RegisterModuleWindow(QStringLiteral("B_S_SysLog"), ChildModuleWindow(CreateSysLogWindow));
}

void RegisterMessageWindows() {
    RegisterModuleWindow(QStringLiteral("B_D_Cspz"), ModalModuleWindow([](QWidget* m) {
                             OpenSmsCfg(m);
                             return 0;
                         }));
    RegisterModuleWindow(QStringLiteral("B_D_Fsdx"), ModalModuleWindow([](QWidget* m) {
                             OpenSmsSend(m);
                             return 0;
                         }));
    SetBulkSmsHook(OpenBulkSmsComposer);
    // Only the message button is this module's: the hand-over to a new receipt stays as it was set.
    WarnListHooks hooks = CurrentWarnListHooks();
    hooks.sendReminderSms = [](TFrm_XT_WarnList* list) {
        // Grid, data and WarnKind are read from the list when the button is used, so one hook
        // serves every reminder list.
        OpenBulkSmsComposer(list, list->cxGrid1, &list->FDM_Master1, list->WarnKind);
    };
    SetWarnListHooks(std::move(hooks));
}

void RegisterImportWizard() {
    RegisterModuleWindow(QStringLiteral("B_B_Input_GoodsInfo"), ImportWizard(import::kOwnersKind));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton16"), ImportWizard(import::kChargeItemsKind));
    RegisterModuleWindow(QStringLiteral("B_Y_Input_Bill"), ImportWizard(import::kReceiptsKind));
}

}  // namespace qv
