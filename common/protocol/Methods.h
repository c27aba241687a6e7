#pragma once
// The server methods both programs speak, by the name the server dispatches on.
// The client posts to "/QRVSrv/<version>/TServerMethods1/" + name + "/".
namespace qv::method {

// Connection, login and session.
inline constexpr char kLinkSrv[] = "AA_LinkSrv";
inline constexpr char kGetUserInfo[] = "XT_GetUserInfo";
inline constexpr char kGetLoginData[] = "AA_GetLoginData";
inline constexpr char kLoginUser[] = "XT_LoginUser";
inline constexpr char kLoginPwd[] = "XT_LoginPWD";
// A login or password change sent with this request header ("1") is told at once, by an interim
// "102 Processing" answer before its reply, when it waits in line for the password check.
inline constexpr char kQueueNoticeHeader[] = "X-QV-Queue-Notice";
// Tables and views.
inline constexpr char kGetPackData[] = "AA_GetPackData";
inline constexpr char kInsert1[] = "AA_Insert1";
inline constexpr char kUpdate1[] = "AA_Update1";
inline constexpr char kDelete1[] = "AA_Delete1";
inline constexpr char kEditMulit[] = "AA_EditMulit";
inline constexpr char kEditBill[] = "AA_EditBill";
inline constexpr char kYesNoDelBill[] = "AA_YesNoDelBill";
inline constexpr char kTree1[] = "AA_Tree1";
// Grid layouts.
inline constexpr char kColCfg[] = "XT_ColCfg";
inline constexpr char kColCopy[] = "XT_ColCopy";
// Maintenance, backups and files.
inline constexpr char kRefresh[] = "XT_Refresh";
inline constexpr char kBakMyData[] = "XT_BakMyData";
inline constexpr char kGetFile[] = "AA_GetFile";
inline constexpr char kPostFile[] = "AA_PostFile";
inline constexpr char kInputFile[] = "AA_InputFile";
inline constexpr char kInputData[] = "AA_InputData";
// Home page, print styles and messages.
inline constexpr char kWarn[] = "XT_Warn";
inline constexpr char kPrintStyleList[] = "PR_Warn";
inline constexpr char kPrintStyleFile[] = "PR_File";
inline constexpr char kPrintData[] = "PR_Print";
// One print of a receipt has reached the printer: its stored print count grows by one.
inline constexpr char kPrintDone[] = "PR_Printed";
inline constexpr char kQueueSms[] = "AA_OA_Mysms";
// Statistics.
inline constexpr char kReport[] = "RE_Report";

}  // namespace qv::method
