#pragma once
// Entry points of the home page, the reminder lists, the about dialog, the
// upgrade log and the online upgrade, for the main window and start-up.
// Main thread only. How they are wired:
//
// Home page ("导航窗口", the main window's first load opens it):
//     RegisterModuleWindow("TFrm_XT_Welcome", {[](QWidget* m) {
//         auto* main = static_cast<TFrm_Main*>(m);
//         return CreateHomePage(m, [main](const QString& component) {
//             // A link whose window is not part of the program yet does nothing.
//             if (RegisteredModuleWindow(component)) main->RunModuleCommand(component);
//         });
//     }, {}, {}, ReloadHomePage});
//   A new session's load (after a change of server, account set or operator)
//   finds it open and restarts it: ReloadHomePage.
//   The links name the ribbon buttons of their commands (HomeLinkComponent in
//   HomeLinks.h): B_B_ChargeList, B_B_HouseList, B_Y_NewYmx, B_Y_Input_Bill,
//   dxBarLargeButton17, B_Y_BillMxTj, B_Y_BillHzTj, B_S_SysSet, B_T_Wdsz,
//   B_T_Dypz. RunModuleCommand checks each command's right as the ribbon does.
//   The notice links open the read-only notice view once its module calls
//   SetHomeNoticeViewer.
//
// Reminder lists: the home page opens them itself; OpenWarnList(owner, kind)
//   does the same from elsewhere. "发送提醒短信" and "转入开单" stay disabled
//   until SetWarnListHooks gives them their windows, for example
//     hooks.copyReceiptToNew = [main] { main->CopyReceiptToNew(0); };
//   once the receipt entry window is registered.
//
// 关于我们 (modal):     RegisterModuleWindow("B_M_About", {{}, RunAboutDialog});
// 升级日志 (child):      RegisterModuleWindow("dxBarLargeButton18", {CreateUpdateLogWindow, {}});
//   (null after the file error has been shown: nothing is opened).
// 在线升级:  RegisterModuleWindow("B_M_Update", {{}, [](QWidget* m) {
//         return RunOnlineUpgradeCommand(m, [m] { m->close(); });
//     }});
//   RunModuleCommand then sets ExitWithoutQuestion, so the close that follows
//   a started setup program asks nothing.
// Start-up, server newer than the client (main.cpp's ServerNewer branch):
//     QWidget* up = CreateUpgradeForm();
//     app.exec();        // the form ends the run: 退出系统, Esc, or the setup program started
//     delete up;
//
// Print-style synchronisation: the home page's "需更新打印样式" link runs it.
//
// The web view's helper processes need their sandbox off for the root user:
// CreateHomePage does that before the first view (PrepareWebEngineEnvironment).
// main.cpp should set QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts)
// before the QApplication is made, as Qt WebEngine asks.
#include <QString>
#include <QWidget>
#include <functional>

#include "client/shell/home/XT_WarnList.h"

namespace qv {

using RibbonCommandRunner = std::function<void(const QString& component)>;

// The home page window, captioned "导航窗口", owned by the main window; it
// sizes itself to the main window's client area and starts loading its page.
// Links to commands that commandAvailable denies (windows not in the
// program) are shown greyed, as are the notice links before
// SetHomeNoticeViewer has run.
QWidget* CreateHomePage(QWidget* mainWindow, RibbonCommandRunner runCommand,
                        std::function<bool(const QString& component)> commandAvailable = {});
// The open home page reads its notices, print styles and counts again and
// rebuilds its page, as a new one does (the session has changed).
void ReloadHomePage(QWidget* homePage);

// The read-only notice view of the notice-board module, for the notice links.
void SetHomeNoticeViewer(std::function<void(QWidget* owner, const QString& noticeKey)> viewer);

// The reminder list of kind 5 to 8, modal, freed when it closes.
void OpenWarnList(QWidget* owner, int kind);

// "关于我们", modal; returns 0.
int RunAboutDialog(QWidget* mainWindow);

// "升级日志" as a child window of the main window, or null when its file is
// missing or unreadable (the error has then been shown).
QWidget* CreateUpdateLogWindow(QWidget* mainWindow);

// The ribbon's 在线升级: the check starts on a job with the question and the
// no-file and no-update messages; after a started setup program
// closeMainWindow runs. Returns 0 at once.
int RunOnlineUpgradeCommand(QWidget* mainWindow, std::function<void()> closeMainWindow);

// Start-up's upgrade form: the program's only window in this run (never
// shown, a tray icon), its upgrade already started. Closing it ends the run.
QWidget* CreateUpgradeForm();

}  // namespace qv
