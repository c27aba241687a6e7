#pragma once
// The settings and server-tool commands of the main window, one entry
// function each. Every function checks the command's right itself (the
// refusal is shown with ShowHint and nothing opens), opens its window owned
// by mainWindow or starts its job for mainWindow, and returns when a modal
// window has closed or the job has started. Main thread only.
//
// Wiring in the main window (component names of the ribbon and the
// application menu). The module-command registry of ModuleCommands.h runs
// the same right check before it calls a registered function; checking
// twice changes nothing.
//
//   系统设置      B_S_SysSet          RegisterModuleWindow("B_S_SysSet", {nullptr,
//                                         [](QWidget* m) { return OpenSysCfg(m) ? 1 : 0; }});
//                                     (RunModuleCommand then sets ReloadFlag 1 and calls
//                                     StartLoadJob when the result is 1)
//   我的设置      B_T_Wdsz            {nullptr, [](QWidget* m) { OpenMyCfg(m); return 0; }}
//   更改登陆密码  B_S_EditMyPWD       {nullptr, [](QWidget* m) { OpenUserChangePWD(m); return 0; }}
//   备份数据      dxBarLargeButton11  {nullptr, [](QWidget* m) { BackupAccountData(m); return 0; }}
//   刷新视图      dxBarLargeButton7   {nullptr, [](QWidget* m) { RefreshServerViews(m); return 0; }}
//   刷新主键值    dxBarLargeButton8   {nullptr, [](QWidget* m) { RefreshServerKeys(m); return 0; }}
//   刷新首拼码    dxBarLargeButton9   {nullptr, [](QWidget* m) { RefreshServerNameCodes(m); return 0; }}
//   刷新电脑时间  dxBarLargeButton10  {nullptr, [](QWidget* m) { RefreshComputerClock(m); return 0; }}
//   安装目录      dxBarLargeButton12 and status panel 1: OpenProgramFolder(this)
//   计算器        dxBarLargeButton13  OpenCalculator(this) (honours the "calculator" setting)
//
// The refresh, backup and download jobs use the main window's shared wait
// window (Frm_WaitLoading1) and disable the main window while they run. Their
// HTTP clients and the last backup's names live in the main window's
// TServerTools child (ServerTools.h), not in fields of the main window.
#include <QString>

class QWidget;

namespace qv {

// 系统设置: administrators only (role name containing "管理员权限"), else the
// administrator refusal. True when the dialog saved: the caller then reads the
// session settings again (ReloadFlag 1 and the session load).
bool OpenSysCfg(QWidget* mainWindow);

// 我的设置: every operator. A save updates gIdleLockMinutes, gPrintWayId and
// gPrintWayName; the idle lock reads the minutes at its next tick.
void OpenMyCfg(QWidget* mainWindow);

// 更改登陆密码: every operator.
void OpenUserChangePWD(QWidget* mainWindow);

// 刷新视图, 刷新主键值, 刷新首拼码: the server's maintenance ("XT_Refresh/"
// refreshflag 0, 1, 2); no right is checked here, the server decides.
void RefreshServerViews(QWidget* mainWindow);
void RefreshServerKeys(QWidget* mainWindow);
void RefreshServerNameCodes(QWidget* mainWindow);
// 刷新电脑时间: the local clock from the time server of config.ini
// ("timeserver", "timeserverport", "timeservertimeout"); "刷新成功！" or
// "刷新失败！" (also without the right to set the clock).
void RefreshComputerClock(QWidget* mainWindow);

// 备份数据: right 0102503 (备份数据, 新增). Administrators are then offered
// the download of the backup file into a file they choose.
void BackupAccountData(QWidget* mainWindow);

// 安装目录: the program folder in the desktop's file browser.
void OpenProgramFolder(QWidget* mainWindow);
// 计算器: the setting "calculator" of config.ini, else the first usual desktop
// calculator installed; "没有找到计算器程序！" when there is none.
void OpenCalculator(QWidget* mainWindow);

}  // namespace qv
