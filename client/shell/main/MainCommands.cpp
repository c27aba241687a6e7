// The main window's commands: module commands with their rights, the web
// site, folder and calculator, the session commands and the idle lock.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "client/core/requests/BillRequests.h"
#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/core/session/Globals.h"
#include "client/platform/system/IdleTime.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/startup/SessionSettings.h"
#include "client/shell/settings/SettingsCommands.h"
#include "client/shell/startup/ShellExit.h"
#include "client/shell/main/ShellRules.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {
// Must equal the component name in the command table. Receipt entry is singled out because
// CopyReceiptToNew has to know whether its window was already open.
const QString kReceiptEntry = QStringLiteral("B_Y_NewYmx");
}

// Built from the globals on each call, so after a change of operator the next command is checked
// against the new rights.
RightsSession TFrm_Main::Session() const { return RightsSession{gRoleName, gRightDetail, gDepartmentId}; }

// Rights are checked before an open tab is looked up, so a refused operator cannot reach a window
// through its command even if it is already open.
void TFrm_Main::RunModuleCommand(const QString& component) {
    const ModuleCommand* command = FindModuleCommand(component);
    if (!command) return;
    const QString refusal = ModuleCommandRefusal(*command, Session());
    if (!refusal.isEmpty()) {
        ShowHint(refusal);
        return;
    }
    const ModuleWindow* window = RegisteredModuleWindow(component);
    if (!window) return;  // its window is not part of this build: the command is disabled
    if (command->window == CommandWindow::Child) {
        // An open window with this caption is reused, and create runs only when there is none.
        if (SelectChildWindow(command->childCaption)) {
            if (component == kReceiptEntry) ReceiptEntryWasOpen = true;
            return;
        }
        // Cleared before create runs, so a new entry window does not see the value of an earlier
        // copy.
        if (component == kReceiptEntry) gReceiptEntryReuse = 0;
        if (!window->create) return;
        if (QWidget* w = window->create(this)) {
            AddChildTab(ShowChildWindow(w));
        }
        return;
    }
    // Timers keep firing inside a dialog's event loop, so a running command could otherwise be
    // interrupted by the lock. start() begins a full interval again.
    if (command->suspendsIdleLock) LockTM.stop();
    const int result = window->run ? window->run(this) : 0;
    if (command->suspendsIdleLock) LockTM.start();
    switch (window->after) {
        case AfterCommand::Nothing: break;
        case AfterCommand::ReloadReceiptDefaults: LoadReceiptDefaults(NHP_DefaultData, FDM_DefaultData); break;
        case AfterCommand::ReloadSessionWhenSaved:
            // Other results, including the 0 used when there is no run function, leave the session
            // as it is.
            if (result == 1) {
                ReloadFlag = 1;
                StartLoadJob();
            }
            break;
        case AfterCommand::ExitWithoutQuestion: ExitWithoutQuestion = true; break;
    }
}

void TFrm_Main::CopyReceiptToNew(int mode) {
    // RunModuleCommand only sets this flag to true, so it has to be cleared first. Still false
    // afterwards means no open window was reused, and there is nothing to restart.
    ReceiptEntryWasOpen = false;
    if (mode == 0) RunModuleCommand(kReceiptEntry);
    if (!ReceiptEntryWasOpen) return;
    gReceiptEntryReuse = mode;
    // The open receipt entry window is the current one: the command selected its tab.
    const ModuleWindow* window = RegisteredModuleWindow(kReceiptEntry);
    QMdiSubWindow* active = MdiArea->currentSubWindow();
    if (window && window->restart && active && active->widget()) window->restart(active->widget());
}

void TFrm_Main::B_M_URLClick() { OpenOnDesktop(DesktopItem::WebAddress, gMakerWebUrl, this); }

void TFrm_Main::dxBarLargeButton12Click() { OpenProgramFolder(this); }

void TFrm_Main::dxBarLargeButton13Click() { OpenCalculator(this); }

// ---- session commands ----

bool TFrm_Main::RefuseSessionCommand() {
    const QString refusal = SessionCommandRefusal(ChildCaptions());
    if (refusal.isEmpty()) return false;
    ShowHint(refusal);
    return true;
}

// The dialogs' return values are not used: whether a session exists is read from the globals, and
// without a login no load starts.
void TFrm_Main::Reload(bool newSession) {
    if (ApplicationTerminating() || !gLoggedIn) return;
    ReloadFlag = newSession ? 0 : 1;
    StartLoadJob();
}

void TFrm_Main::RunConCfgDialog(int mode) {
    TFrm_Clt_ConCfg dlg(this);
    dlg.ConCfgMode = mode;
    dlg.exec();
}

void TFrm_Main::RunLoginDialog(int mode) {
    TFrm_Clt_LoginUser dlg;
    dlg.LoginMode = mode;
    dlg.exec();
}

void TFrm_Main::SendSessionLogout() { SendLogout(NHP_User); }

void TFrm_Main::B_S_ConCfgClick() {
    if (RefuseSessionCommand()) return;
    if (!ShowQuestion(QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前账套！"))) return;
    // Stopped before the dialogs, whose event loops would still deliver the timer and could open
    // the lock dialog on top of them.
    LockTM.stop();
    // Logs out before the configuration dialog can point the client at another server.
    SendSessionLogout();
    RunConCfgDialog(1);
    // Without a connection there is nothing to log in to, so the login dialog is skipped.
    if (ApplicationTerminating() || !gConnected) return;
    RunLoginDialog(4);
    Reload(true);
}

void TFrm_Main::B_S_ChangeActClick() {
    if (RefuseSessionCommand()) return;
    if (!ShowQuestion(QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"))) return;
    LockTM.stop();
    SendSessionLogout();
    RunLoginDialog(4);
    Reload(true);
}

void TFrm_Main::B_S_ChangeOPClick() {
    if (RefuseSessionCommand()) return;
    LockTM.stop();
    RunLoginDialog(2);
    Reload(true);
}

// Open child windows are no obstacle here, unlike in the other session commands, because the same
// session goes on.
void TFrm_Main::B_S_LockClick() {
    LockTM.stop();
    RunLoginDialog(3);
    // The same operator again: the defaults and the home page stay as they are.
    Reload(false);
}

void TFrm_Main::LockTMTimer() {
    // Zero or negative minutes switch the idle lock off, and without a time source nothing can be
    // measured.
    if (!idle_ || gIdleLockMinutes <= 0) return;
    if (IdleLockDue(gIdleLockMinutes, idle_->idleMilliseconds())) B_S_LockClick();
}

}  // namespace qv
