#pragma once
// The module commands of the ribbon and of the application menu: the right
// each checks, how a refusal reads, and how its window opens. A subsystem
// registers its window here when it is built; until then the command is
// shown disabled and opens nothing.
#include <QString>
#include <QWidget>
#include <functional>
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

// How a registered window opens. Child windows: create() makes the window
// (captioned, owned by the main window), the main window puts it into its
// child area and adds its tab. Modal windows and jobs: run() does it all and
// returns what the window reports (系统设置: 1 when it saved).
struct ModuleWindow {
    std::function<QWidget*(QWidget* mainWindow)> create;
    std::function<int(QWidget* mainWindow)> run;
};
void RegisterModuleWindow(const QString& component, ModuleWindow window);
void UnregisterModuleWindow(const QString& component);
const ModuleWindow* RegisteredModuleWindow(const QString& component);

}  // namespace qv
