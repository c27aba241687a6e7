/*
 * Keeps the fixed table of module commands, each with the right it needs and the kind of window it
 * opens, apart from a registry of the windows that can actually be opened. Both are keyed by
 * component name, and registration checks a name against the table. To run a command, a caller
 * finds its row, asks for a refusal text and then fetches the registered window. A command without
 * a window is a normal state, reported as a null pointer.
 */
#include "client/shell/main/ModuleCommands.h"

#include <map>
#include <stdexcept>

namespace qv {

namespace {

// Row for a command that needs a right code. The child caption is given for Child windows and
// stays empty for the others.
ModuleCommand Code(const char* component, const char* caption, const char* code, CommandWindow w,
                   const char* child = "", bool import = false) {
    return ModuleCommand{QString::fromUtf8(component), QString::fromUtf8(caption), CommandRight::Code,
                         QString::fromLatin1(code), w, QString::fromUtf8(child), import};
}

// Row open to every operator; the right code stays empty because the refusal check does not read
// it.
ModuleCommand Free(const char* component, const char* caption, CommandWindow w, const char* child = "") {
    return ModuleCommand{QString::fromUtf8(component), QString::fromUtf8(caption), CommandRight::None, QString(), w,
                         QString::fromUtf8(child), false};
}

ModuleCommand Admin(const char* component, const char* caption, CommandWindow w, const char* child = "") {
    return ModuleCommand{QString::fromUtf8(component), QString::fromUtf8(caption), CommandRight::Administrator,
                         QString(), w, QString::fromUtf8(child), false};
}

// Created on first use, so a registration made while other files' static objects are being built
// still finds a working map.
std::map<QString, ModuleWindow>& Registry() {
    static std::map<QString, ModuleWindow> r;
    return r;
}

}  // namespace

const std::vector<ModuleCommand>& ModuleCommands() {
    using W = CommandWindow;
    // Built once and never changed, so pointers to its rows stay valid. The last text of a Child
    // row is the caption by which an open window is found again: B_B_StaffList needs 0100402 and
    // looks for 员工目录. If the window's tab carried another caption, each click would open one more
    // window.
    static const std::vector<ModuleCommand> commands = {
        Code("B_B_BaseList", "系统字典", "0100102", W::Modal),
        Code("B_B_StepItemList", "阶梯方案", "0100202", W::Modal),
        Code("B_B_DepartmentList", "小区目录", "0100302", W::Modal),
        Code("B_B_StaffList", "员工目录", "0100402", W::Child, "员工目录"),
        Code("B_B_ChargeType", "收费分类", "0100602", W::Modal),
        Code("B_B_ChargeList", "收费项目", "0100702", W::Child, "收费项目"),
        Code("dxBarLargeButton16", "导入收费项目", "0100803", W::Modal, "", true),
        Code("B_B_GoodsType", "业主分类", "0100902", W::Modal),
        Code("B_B_HouseList", "业主目录", "0101002", W::Child, "业主目录"),
        Code("B_B_Input_GoodsInfo", "业主资料", "0101203", W::Modal, "", true),
        Code("B_B_Input_GoodsPic1", "业主图文", "0101303", W::Modal, "", true),
        Code("B_Y_NewYmx", "收据开单", "0101402", W::Child, "收据开单"),
        Code("B_Y_Input_Bill", "批量导入收据", "0101503", W::Modal, "", true),
        Code("dxBarLargeButton17", "收据查询", "0101602", W::Child, "收据查询"),
        Code("B_Y_BillMxTj", "收据明细统计", "0101702", W::Child, "收据明细统计"),
        Code("B_Y_BillHzTj", "收据汇总统计", "0101802", W::Child, "收据汇总统计"),
        Code("B_D_Cspz", "短信参数设置", "0101902", W::Modal),
        Code("B_D_Fsdx", "发送短信", "0102002", W::Modal),
        Code("B_D_Dxcx", "短信查询", "0102102", W::Child, "短信查询"),
        Code("dxBarLargeButton14", "记事本", "0102202", W::Modal),
        Code("dxBarLargeButton15", "内部公告", "0102302", W::Modal),
        Code("B_T_Dypz", "打印配置", "0102402", W::Modal),
        Free("B_T_Wdsz", "我的设置", W::Modal),
        Code("dxBarLargeButton11", "备份数据", "0102503", W::Job),
        Free("dxBarLargeButton7", "刷新视图", W::Job),
        Free("dxBarLargeButton8", "刷新主键值", W::Job),
        Free("dxBarLargeButton9", "刷新首拼码", W::Job),
        Free("dxBarLargeButton10", "刷新电脑时间", W::Job),
        Free("B_M_Update", "在线升级", W::Other),
        Free("dxBarLargeButton18", "升级日志", W::Child, "升级日志"),
        Free("B_M_About", "关于我们", W::Modal),
        Admin("B_S_SysSet", "系统设置", W::Modal),
        Admin("B_S_SysLog", "系统日志", W::Child, "系统日志"),
        Free("B_S_EditMyPWD", "更改登陆密码", W::Modal),
    };
    return commands;
}

// Exact, case-sensitive match, first row wins. Null also serves callers as the test that a name is
// not a module command.
const ModuleCommand* FindModuleCommand(const QString& component) {
    for (const ModuleCommand& c : ModuleCommands())
        if (c.component == component) return &c;
    return nullptr;
}

// An empty text means the command may run; otherwise the text is ready to show. B_S_SysLog, for
// instance, is decided by the role name alone, B_D_Fsdx by the code 0102002.
QString ModuleCommandRefusal(const ModuleCommand& command, const RightsSession& session) {
    switch (command.right) {
        case CommandRight::None: return QString();
        case CommandRight::Administrator: return IsAdministrator(session.roleName) ? QString() : AdminRefusalText();
        case CommandRight::Code:
            return HasRight(session, command.rightCode) ? QString()
                                                        : RightRefusalText(command.rightCode, RefusalMenuPath::StaffDirectory);
    }
    return QString();
}

// An unknown name throws, so a misspelt registration shows at once instead of leaving a button
// disabled. The home page is let through because it is a window without a command. Registering a
// name again replaces its window.
void RegisterModuleWindow(const QString& component, ModuleWindow window) {
    if (!FindModuleCommand(component) && component != QLatin1String(kHomePageWindow))
        throw std::invalid_argument("RegisterModuleWindow: \"" + component.toStdString() +
                                    "\" is not a command of the ribbon or the application menu");
    Registry()[component] = std::move(window);
}

// Does nothing for a name that is not registered. Pointers obtained earlier for this component
// become invalid.
void UnregisterModuleWindow(const QString& component) { Registry().erase(component); }

// The pointer leads into the map and stays valid while other components come and go, until this
// one is unregistered. A new registration of the same name changes the object it points to.
const ModuleWindow* RegisteredModuleWindow(const QString& component) {
    const auto it = Registry().find(component);
    return it == Registry().end() ? nullptr : &it->second;
}

}  // namespace qv
