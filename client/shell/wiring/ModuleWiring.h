#pragma once
// The modules' windows and hooks joined to the shell, one group a call, so a
// test can wire only the module it drives. RegisterShellWindows calls them all.
namespace qv {

// 收据查询 (and the home page's link to it) opens TFrm_SS_SaleQuery1; the
// receipt entry's 业主历史收据 opens the owner history TFrm_SS_SaleQuery2.
void RegisterReceiptQuery();
// 收据开单 opens TFrm_AA_ModalAdd1 and restarts an open one for a copy; the
// receipt edit hook opens TFrm_AA_ModalEdit1; the entry's copy callbacks take
// over a copied receipt or a reminder.
void RegisterReceiptEntry();
// 短信查询 (B_D_Dxcx) and 系统日志 (B_S_SysLog).
void RegisterMessageQueryWindows();
// 短信参数设置 and 发送短信 on the ribbon, the bulk composer behind the receipt
// query's 发送短信 and the reminder lists' 发送提醒短信.
void RegisterMessageWindows();
// The import wizard for 业主资料, 导入收费项目 and 批量导入收据.
void RegisterImportWizard();

}  // namespace qv
