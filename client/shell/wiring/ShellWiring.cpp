#include "client/shell/wiring/ShellWiring.h"

#include <QApplication>

#include "client/basedata/areas/Clt_DepartmentList.h"
#include "client/basedata/dictionaries/AA_BaseList.h"
#include "client/basedata/dictionaries/FormulaEditorHook.h"
#include "client/basedata/categories/CategoryWindows.h"
#include "client/basedata/ownerlist/AA_HouseList.h"
#include "client/basedata/owners/OwnerEditors.h"
#include "client/basedata/staff/StaffEditors.h"
#include "client/basedata/stafflist/AA_StaffList.h"
#include "client/charging/items/ChargeItemEditors.h"
#include "client/charging/formula/Clt_CalcformulaEdit1.h"
#include "client/charging/items/Clt_ChargeitemList.h"
#include "client/charging/steps/Clt_StepItemList.h"
#include "client/charging/printconfig/TFrm_PR_PrintCfgList.h"
#include "client/charging/printing/ReceiptPrinting.h"
#include "client/core/layouts/Clt_GridCfg.h"
#include "client/import/attachments/Clt_InputFile1.h"
#include "client/import/attachments/Clt_PicFile1.h"
#include "client/import/attachments/Clt_PicFile2.h"
#include "client/import/attachments/Clt_PicFile5.h"
#include "client/import/attachments/DocumentViewers.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/office/callboard/Clt_CallboardList.h"
#include "client/office/callboard/Clt_CallboardQuery1.h"
#include "client/office/messages/MessageWindows.h"
#include "client/office/notebook/Clt_NoteList.h"
#include "client/office/syslog/Clt_SysLog.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/RE_SS_SaleTotal1.h"
#include "client/shell/home/HomeCommands.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/settings/SettingsCommands.h"
#include "client/shell/wiring/ModuleWiring.h"

namespace qv {

namespace {

// A modal command or job without a result of its own.
ModuleWindow Run(void (*command)(QWidget*)) {
    return ModalModuleWindow([command](QWidget* m) {
        command(m);
        return 0;
    });
}

// The one main window, for the windows that hand a receipt over to the receipt entry.
TFrm_Main* FindMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TFrm_Main*>(w)) return main;
    return nullptr;
}

void CopyToNewReceipt(int mode) {
    if (TFrm_Main* main = FindMainWindow()) main->CopyReceiptToNew(mode);
}

bool HasWindow(const QString& component) { return RegisteredModuleWindow(component) != nullptr; }

// The home page's links run the ribbon's commands; those without their window
// are greyed and never run.
QWidget* CreateWiredHomePage(QWidget* mainWindow) {
    auto* main = static_cast<TFrm_Main*>(mainWindow);
    return CreateHomePage(
        mainWindow, [main](const QString& component) { main->RunModuleCommand(component); }, HasWindow);
}

}  // namespace

void RegisterShellWindows() {
    RegisterGridColCfgEditor();
    // The code-and-name picker's add buttons for owners, charge items and staff.
    RegisterOwnerEditor();
    RegisterChargeItemEditor();
    RegisterStaffEditor();
    // 收费公式 of the system dictionaries composes its entries in the formula editor.
    SetFormulaEditorHook(EditFormulaText);
    RegisterPicFileManager();
    RegisterPictureViewer();
    RegisterCameraCapture();
    RegisterDocumentViewers();

    // 1 when the settings were saved: the main window then reloads the session settings.
    RegisterModuleWindow(QStringLiteral("B_S_SysSet"), ModalModuleWindow([](QWidget* m) { return OpenSysCfg(m) ? 1 : 0; },
                                                                          AfterCommand::ReloadSessionWhenSaved));
    RegisterModuleWindow(QStringLiteral("B_T_Wdsz"), Run(OpenMyCfg));
    RegisterModuleWindow(QStringLiteral("B_S_EditMyPWD"), Run(OpenUserChangePWD));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton11"), Run(BackupAccountData));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton7"), Run(RefreshServerViews));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton8"), Run(RefreshServerKeys));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton9"), Run(RefreshServerNameCodes));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton10"), Run(RefreshComputerClock));

    RegisterModuleWindow(QStringLiteral("B_B_StepItemList"), Run(OpenStepItemList));
    RegisterModuleWindow(QStringLiteral("B_B_DepartmentList"), Run(OpenDepartmentList));
    // Default payment methods and charge periods may have changed: new receipts read them again.
    RegisterModuleWindow(QStringLiteral("B_B_BaseList"), ModalModuleWindow(
                                                             [](QWidget* m) {
                                                                 OpenBaseList(m);
                                                                 return 0;
                                                             },
                                                             AfterCommand::ReloadReceiptDefaults));
    RegisterModuleWindow(QStringLiteral("B_B_ChargeType"), Run(OpenChargeTypeTree));
    RegisterModuleWindow(QStringLiteral("B_B_GoodsType"), Run(OpenHouseTypeTree));
    RegisterModuleWindow(QStringLiteral("B_B_HouseList"), ChildModuleWindow(CreateHouseListWindow));
    RegisterModuleWindow(QStringLiteral("B_B_StaffList"), ChildModuleWindow(CreateStaffListWindow));
    RegisterModuleWindow(QStringLiteral("B_B_ChargeList"), ChildModuleWindow(CreateChargeItemListWindow));

    // 收据查询 and the receipt entry's owner history.
    RegisterReceiptQuery();
    RegisterReceiptEntry();
    RegisterModuleWindow(QStringLiteral("B_Y_BillMxTj"), ChildModuleWindow(CreateSaleDetailStatsWindow));
    RegisterModuleWindow(QStringLiteral("B_Y_BillHzTj"), ChildModuleWindow(CreateSaleTotalStatsWindow));
    RegisterModuleWindow(QStringLiteral("B_B_Input_GoodsPic1"), Run(RunAttachmentImport));
    // 业主资料, 导入收费项目 and 批量导入收据: the import wizard for owners, charge items and receipts.
    RegisterImportWizard();
    RegisterModuleWindow(QStringLiteral("B_T_Dypz"), Run(OpenPrintCfgList));
    // 编辑样式 and every print in design mode open the report designer on the style's template.
    RegisterReportDesigner();

    RegisterModuleWindow(QStringLiteral("dxBarLargeButton14"), Run(OpenNoteList));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton15"), Run(OpenCallboardList));
    // 短信查询 and 系统日志.
    RegisterMessageQueryWindows();
    // The home page's notice links open the read-only notice view (before the page is made).
    SetHomeNoticeViewer(OpenNoticeView);
    // 短信参数设置, 发送短信 and the bulk composer of the receipt query and the reminder lists.
    RegisterMessageWindows();
    // 复制单据 of the receipt query and 转入开单 of the reminder lists start a
    // new receipt from the hand-over; the reminders' message hook stays the composer's.
    SetCopyReceiptHook(CopyToNewReceipt);
    WarnListHooks warn = CurrentWarnListHooks();
    warn.copyReceiptToNew = [] { CopyToNewReceipt(0); };
    SetWarnListHooks(std::move(warn));

    // A new session's load finds the home page open and has it load again.
    ModuleWindow home = ChildModuleWindow(CreateWiredHomePage);
    home.restart = ReloadHomePage;
    RegisterModuleWindow(QString::fromLatin1(kHomePageWindow), std::move(home));
    RegisterModuleWindow(QStringLiteral("B_M_About"), ModalModuleWindow(RunAboutDialog));
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton18"), ChildModuleWindow(CreateUpdateLogWindow));
    RegisterModuleWindow(QStringLiteral("B_M_Update"),
                         ModalModuleWindow([](QWidget* m) { return RunOnlineUpgradeCommand(m, [m] { m->close(); }); },
                                           AfterCommand::ExitWithoutQuestion));
}

}  // namespace qv
