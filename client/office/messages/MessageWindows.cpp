#include "client/office/messages/MessageWindows.h"

#include <QPointer>

#include "client/office/messages/Clt_SM_Send1.h"
#include "client/office/messages/SM_Cfg.h"
#include "client/office/messages/SM_Send2.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/main/ModuleCommands.h"

namespace qv {

namespace {

template <class Dialog>
void RunModal(QWidget* owner) {
    QPointer<Dialog> dlg = new Dialog(owner);
    dlg->exec();
    delete dlg.data();
}

}  // namespace

void OpenSmsCfg(QWidget* mainWindow) { RunModal<TFrm_SM_Cfg>(mainWindow); }

void OpenSmsSend(QWidget* mainWindow) { RunModal<TFrm_Clt_SM_Send1>(mainWindow); }

void RegisterMessageWindows() {
    RegisterModuleWindow(QStringLiteral("B_D_Cspz"), {nullptr, [](QWidget* m) {
                                                          OpenSmsCfg(m);
                                                          return 0;
                                                      }});
    RegisterModuleWindow(QStringLiteral("B_D_Fsdx"), {nullptr, [](QWidget* m) {
                                                          OpenSmsSend(m);
                                                          return 0;
                                                      }});
    SetBulkSmsHook(OpenBulkSmsComposer);
    // Only the message button is this module's: the hand-over to a new receipt stays as it was set.
    WarnListHooks hooks = CurrentWarnListHooks();
    hooks.sendReminderSms = [](TFrm_XT_WarnList* list) {
        OpenBulkSmsComposer(list, list->cxGrid1, &list->FDM_Master1, list->WarnKind);
    };
    SetWarnListHooks(std::move(hooks));
}

}  // namespace qv
