#pragma once
// The module commands of the ribbon and of the application menu: the right
// each checks, how a refusal reads, and how its window opens. A subsystem
// registers its window here when it is built; until then the command is
// shown disabled and opens nothing.
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "client/core/rights/Rights.h"

namespace qv {

enum class CommandRight { None, Code, Administrator };
enum class CommandWindow { Modal, Child, Job, Other };

struct ModuleCommand {
    QString component;   // the button's name: "B_B_BaseList"
    QString caption;     // "系统字典"
    CommandRight right = CommandRight::None;
    QString rightCode;   // 7 digits for CommandRight::Code
    CommandWindow window = CommandWindow::Modal;
    QString childCaption;        // child windows: the window's and its tab's caption
    bool suspendsIdleLock = false;  // imports: the idle lock is off while the window is open
};

// Every command in ribbon order, then the application menu's.
const std::vector<ModuleCommand>& ModuleCommands();
const ModuleCommand* FindModuleCommand(const QString& component);

// "" when the operator may run the command, else the refusal text: the
// standard text naming the menu and operation of the right code, or the
// administrator text.
QString ModuleCommandRefusal(const ModuleCommand& command, const RightsSession& session);

// What the main window does after a modal command or job returned.
enum class AfterCommand {
    Nothing,
    ReloadReceiptDefaults,   // 系统字典: the receipt defaults are read again
    ReloadSessionWhenSaved,  // 系统设置: the session settings are read again when run() returned 1
    ExitWithoutQuestion,     // 在线升级: a started setup program closes the client without asking
};

// How a registered window opens. Child windows: create() makes the window
// (captioned, owned by the main window), the main window puts it into its
// child area and adds its tab. Modal windows and jobs: run() does it all and
// returns what the window reports (系统设置: 1 when it saved); `after` says
// what the main window does then. restart(): an open window starts again: the
// receipt entry from the hand-over values when CopyReceiptToNew finds it open,
// the home page with the data of a new session.
struct ModuleWindow {
    std::function<QWidget*(QWidget* mainWindow)> create;
    std::function<int(QWidget* mainWindow)> run;
    AfterCommand after = AfterCommand::Nothing;
    std::function<void(QWidget* window)> restart;
};

// A child window that create() makes.
inline ModuleWindow ChildModuleWindow(std::function<QWidget*(QWidget* mainWindow)> create) {
    ModuleWindow w;
    w.create = std::move(create);
    return w;
}

// A modal window or job that run() does; `after` says what follows it.
inline ModuleWindow ModalModuleWindow(std::function<int(QWidget* mainWindow)> run,
                                      AfterCommand after = AfterCommand::Nothing) {
    ModuleWindow w;
    w.run = std::move(run);
    w.after = after;
    return w;
}

// The home page is no ribbon command, but registers its window like one.
inline const char* const kHomePageWindow = "TFrm_XT_Welcome";

// Registers the window of a command of the ribbon or of the application menu
// (or the home page). Any other name is a programming error and throws
// std::invalid_argument naming it, so a misspelt name cannot leave its command
// greyed out unnoticed.
void RegisterModuleWindow(const QString& component, ModuleWindow window);
void UnregisterModuleWindow(const QString& component);
const ModuleWindow* RegisteredModuleWindow(const QString& component);

}  // namespace qv
