/*
 * Opens the two modal message dialogs through one template, whose QPointer turns null if the owner
 * destroys the dialog during exec, making the delete harmless.
 */
#include "client/office/messages/MessageWindows.h"

#include <QPointer>

#include "client/office/messages/Clt_SM_Send1.h"
#include "client/office/messages/SM_Cfg.h"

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

}  // namespace qv
