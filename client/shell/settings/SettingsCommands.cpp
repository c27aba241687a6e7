/*
 * Gives the main window one function for each settings or server-tool command. Dialog commands go
 * through RunModal and return once the dialog has closed; refreshes and the backup go to the
 * window's TServerTools and return with the job started. OpenSysCfg and BackupAccountData check
 * the role or the right first and show a refusal instead of going on.
 */
#include "client/shell/settings/SettingsCommands.h"

#include <QPointer>
#include <QProcess>

#include "client/shell/settings/Clt_MyCfg.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/shell/settings/Clt_UserChangePWD.h"
#include "client/core/session/Globals.h"
#include "client/core/rights/Rights.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "client/shell/settings/ServerTools.h"
#include "client/core/jobs/DesktopOpenBoxes.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {

constexpr char kRightBackup[] = "0102503";  // 备份数据, 新增

// Built anew for each check, so it reflects the session globals at that moment.
RightsSession Session() { return RightsSession{gRoleName, gRightDetail, gDepartmentId}; }

// Owned by the main window, shown modally and freed when it returns.
template <class Dialog, class After>
void RunModal(QWidget* mainWindow, After after) {
    // exec() runs a nested event loop in which the main window may destroy its child dialog. The
    // QPointer then turns null, and both the callback and the delete are skipped.
    QPointer<Dialog> dlg = new Dialog(mainWindow);
    dlg->exec();
    if (dlg) {
        // Must come before the delete, because the callback reads fields of the dialog.
        after(*dlg);
        delete dlg.data();
    }
}

void Refresh(QWidget* mainWindow, int kind) {
    // Of() returns null for a null window, and the command then does nothing.
    if (TServerTools* tools = TServerTools::Of(mainWindow)) tools->StartRefreshJob(kind);
}

}  // namespace

bool OpenSysCfg(QWidget* mainWindow) {
    if (!IsAdministrator(gRoleName)) {
        ShowHint(AdminRefusalText());
        return false;
    }
    // Stays false if the dialog was destroyed before its callback could run.
    bool saved = false;
    RunModal<TFrm_Clt_SysCfg>(mainWindow, [&saved](TFrm_Clt_SysCfg& d) { saved = d.SettingsSaved == 1; });
    return saved;
}

void OpenMyCfg(QWidget* mainWindow) {
    RunModal<TFrm_Clt_MyCfg>(mainWindow, [](TFrm_Clt_MyCfg&) {});
}

void OpenUserChangePWD(QWidget* mainWindow) {
    RunModal<TFrm_Clt_UserChangePWD>(mainWindow, [](TFrm_Clt_UserChangePWD&) {});
}

void RefreshServerViews(QWidget* mainWindow) { Refresh(mainWindow, RefreshViews); }
void RefreshServerKeys(QWidget* mainWindow) { Refresh(mainWindow, RefreshKeys); }
void RefreshServerNameCodes(QWidget* mainWindow) { Refresh(mainWindow, RefreshNameCodes); }
void RefreshComputerClock(QWidget* mainWindow) { Refresh(mainWindow, RefreshClock); }

void BackupAccountData(QWidget* mainWindow) {
    if (!HasRight(Session(), QString::fromLatin1(kRightBackup))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightBackup), RefusalMenuPath::StaffDirectory));
        return;
    }
    if (TServerTools* tools = TServerTools::Of(mainWindow)) tools->StartBackupJob();
}

void OpenProgramFolder(QWidget* mainWindow) { OpenOnDesktop(DesktopItem::Folder, gExeDir, mainWindow); }

void OpenCalculator(QWidget*) {
    // An empty program is tested before the launch, so nothing is started without a name; a failed
    // launch gives the same hint.
    const QString program = CalculatorProgram(gExeDir + QStringLiteral("/config.ini"));
    // A fixed, empty argument list: nothing of the setting is read as a command line.
    if (program.isEmpty() || !QProcess::startDetached(program, {}))
        ShowHint(QStringLiteral("没有找到计算器程序！"));
}

}  // namespace qv
