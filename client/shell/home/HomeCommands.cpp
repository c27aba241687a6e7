/*
 * Creates the home page and its related windows for the main window and connects their callbacks.
 * Modal dialogs run and are freed inside the call, while child windows are returned with the main
 * window as their parent. One function object, held in NoticeViewer, is shared by the whole
 * program: SetHomeNoticeViewer writes it and the home page's notice links read it.
 */
#include "client/shell/home/HomeCommands.h"

#include <QPointer>

#include "client/shell/home/About.h"
#include "client/shell/home/AboutLogic.h"
#include "client/shell/upgrade/Clt_OnlineUpgrade.h"
#include "client/shell/home/Clt_UpdateLog.h"
#include "client/core/session/Globals.h"
#include "client/shell/home/XT_Welcome.h"

namespace qv {

namespace {

std::function<void(QWidget*, const QString&)>& NoticeViewer() {
    static std::function<void(QWidget*, const QString&)> v;
    return v;
}

}  // namespace

QWidget* CreateHomePage(QWidget* mainWindow, RibbonCommandRunner runCommand,
                        std::function<bool(const QString& component)> commandAvailable) {
    PrepareWebEngineEnvironment();
    auto* w = new TFrm_XT_Welcome(mainWindow);
    w->RunRibbonCommand = std::move(runCommand);
    w->CommandAvailable = std::move(commandAvailable);
    // OpenNotice is set only if a viewer exists now, so a page made earlier does not gain one
    // later. The inner lookup happens at each click and thus follows a replaced or cleared viewer.
    if (NoticeViewer()) {
        w->OpenNotice = [](QWidget* owner, const QString& key) {
            if (NoticeViewer()) NoticeViewer()(owner, key);
        };
    }
    return w;
}

void ReloadHomePage(QWidget* homePage) {
    if (auto* w = qobject_cast<TFrm_XT_Welcome*>(homePage)) w->StartLoadJob();
}

void SetHomeNoticeViewer(std::function<void(QWidget*, const QString&)> viewer) { NoticeViewer() = std::move(viewer); }

void OpenWarnList(QWidget* owner, int kind) {
    if (!IsWarnKind(kind)) return;
    // If the owner is destroyed while the dialog runs, it takes the dialog with it; the QPointer
    // is then null and the delete below does nothing.
    QPointer<TFrm_XT_WarnList> w = new TFrm_XT_WarnList(owner);
    w->WarnKind = kind;
    w->exec();
    delete w.data();
}

int RunAboutDialog(QWidget* mainWindow) {
    QPointer<TFrm_About> w = new TFrm_About(mainWindow);
    w->exec();
    delete w.data();
    return 0;
}

QWidget* CreateUpdateLogWindow(QWidget* mainWindow) {
    return CreateUpdateLogWindowFor(mainWindow, UpdateLogPath(gExeDir, gVersion));
}

int RunOnlineUpgradeCommand(QWidget* mainWindow, std::function<void()> closeMainWindow) {
    // One check at a time.
    if (mainWindow && mainWindow->findChild<TOnlineUpgradeCheck*>()) return 0;
    auto* check = new TOnlineUpgradeCheck(mainWindow);
    // The callback is in place before Start, so it cannot be missed however soon the check
    // finishes.
    check->OnStarted = std::move(closeMainWindow);
    check->Start();
    return 0;
}

// The form has no parent, so the caller owns it and must delete it.
QWidget* CreateUpgradeForm() {
    auto* w = new TFrm_Clt_OnlineUpgrade;
    w->Messages = 0;
    w->StartUpgrade();
    return w;
}

}  // namespace qv
