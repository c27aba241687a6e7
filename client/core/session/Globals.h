#pragma once
// The session globals: one process-wide set of plain values that describes the
// running client and the operator who is logged in. Every window reads them
// directly. They are written on the main thread, or on a dialog's job thread
// while the main thread waits in that dialog.
//
// The paging counters and the detail-save working lists are per thread: a job
// builds and reads its own without seeing another job's. A synchronised step
// sees the counters of the job that runs it (see Jobs.h).
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

class TFrm_WaitLoading1;
class TClt_DM1;

// ---- program and build ----
extern QString gExeDir;        // program folder, no trailing separator
extern double gVersion;        // 22.2
extern int gMajorVersion;      // 22
extern int gClientBuild;       // 2021062601
extern QString gAppTitle;
extern QString gClientGuid;    // this run's identifier, sent as "loginguid"
extern QString gLoginClient;   // address text + ":" + port, sent as "loginclt"
extern QString gLoginMachine;  // "PC" + machine text, sent as "loginmachine"

// ---- server connection ----
extern QString gServerHost;
extern int gServerPort;
extern QString gServerAccessCode;
extern int gConnectMode;
extern QString gServerAccount;
extern QString gBaseUrl;  // "http://host:port/QRVSrv/22.2/TServerMethods1/"
extern int gServerBuild;
extern int gServerSysDbVersion;
extern int gServerActDbVersion;
extern bool gConnected;
extern bool gConCfgFirstShow;
extern bool gLoginFirstShow;

// ---- logged-in operator ----
extern bool gLoggedIn;
extern int gAccountId;
extern QString gAccountName;
extern int gOperatorId;
extern QString gOperatorName;
extern QString gRoleName;
extern QString gRightDetail;
extern int gDepartmentId;
extern QString gDepartmentName;
extern int gIdleLockMinutes;
extern int gPrintWayId;
extern QString gPrintWayName;

// ---- account-set settings and company data ----
extern QString gCompanyName;
extern QString gCompanyAddress;
extern QString gCompanyTel;
extern QString gSoftwareTitle;
extern QString gAmountUnit;
extern int gAmountDecimals;
extern int gEndDateOffsetDays;
extern int gChargeAheadDays;
extern int gContractAheadDays;
extern int gBirthdayAheadDays;
extern bool gDefaultPrint;
extern bool gUseAccountName;
extern bool gPrintPreview;
extern bool gAllowNegativeAmount;
extern bool gPrintFixed;
// "repeatprint": a receipt printed once may print again (the server keeps the count).
extern bool gRepeatPrint;
extern bool gLowerToUpper;
extern bool gEditBillCode;
extern bool gEditBillDate;
extern bool gLimitDepartment;
extern bool gLimitChargeType;
extern bool gLimitSection;
extern int gSmsSendType;
extern int gSmsDefaultTemplet;
extern QString gSmsWebName;
extern QString gSmsWebPwd;
extern QString gSmsTemplet1, gSmsTemplet2, gSmsTemplet3, gSmsTemplet4, gSmsTemplet5, gSmsTemplet6;

// ---- receipt defaults ----
extern QString gDefaultSupervisorName;
extern int gDefaultSupervisorId;
extern QString gDefaultAccountantName;
extern int gDefaultAccountantId;
extern QString gDefaultCashierName;
extern int gDefaultCashierId;
extern QString gDefaultChargeTypeName;
extern int gDefaultChargeTypeId;
extern QString gDefaultSectionName;
extern int gDefaultSectionId;

// ---- shared texts (InitGlobalTexts) ----
extern QString gTextLoading;
extern QString gTextSaving;
extern QString gTextDeleting;
extern QString gTextConfiguring;
extern QString gTextConnecting;
extern QString gTextExiting;
extern QString gNoDataText;  // the grids' empty text (GridNoDataText), set by InitGlobalTexts
extern QString gFooterText;
extern QString gFooterTextLong;
extern QString gMakerWebUrl;  // setting "makerweburl" of config.ini, section "Other"; empty = no web service

// ---- names of the three pooled local connection definitions ----
extern QString gConDefConCfg;
extern QString gConDefGridCfg;
extern QString gConDefPrintCfg;

// ---- name tables (index = stored code) ----
extern QStringList ChargeFlagNames;  // 6 charge kinds
extern QStringList CycleFlagNames;   // 12 cycles and units
extern QStringList GtFlagNames;      // 2 apportion methods

// ---- working state of the shared routines ----
// "datapage" and "datacount" of this thread's last GetPackData; 0 after a failed read.
extern thread_local int gPageCount;
extern thread_local int gRowCount;
extern int gMainClientWidth;
extern int gMainClientHeight;
// The wait window of a modal dialog that runs its own job; null otherwise.
extern QPointer<TFrm_WaitLoading1> gDialogWaitForm;

// ---- hand-over values ----
extern int gCopyHeaderBillId, gCopyLinesBillId;
extern int gChargeWarnHouseId, gChargeWarnItemId;
extern int gContractWarnHouseId, gContractWarnLinesHouseId;
extern int gOwnerWarnHouseId, gOwnerWarnLinesHouseId;
extern int gReceiptEntryReuse;
extern int gPrintBillId, gPrintFlag1, gPrintFlag2;

// ---- shared objects ----
extern TClt_DM1* Clt_DM1;
extern QPointer<QWidget> Frm_Main;
extern QPointer<TFrm_WaitLoading1> Frm_WaitLoading1;

// Empty texts and the three name tables. Runs during static initialisation;
// callable again (tests) to restore that state.
void InitSharedGlobals();
// The start-up defaults: version 22.2, build 2021062601, 127.0.0.1:6222, empty access code.
void SetStartupDefaults();
// The shared texts, the maker's web address setting and the three connection
// definition names (one new GUID per call).
void InitGlobalTexts();

// "22.2": the version segment of the server path and of file names.
QString VersionText();
// "http://" + host + ":" + port + "/QRVSrv/" + version text + "/TServerMethods1/".
QString BuildBaseUrl(const QString& host, int port);
// Points every later request at this server: sets gBaseUrl and makes it the only
// address the session cookie is sent to (the cookie of another server is dropped).
void UseServer(const QString& host, int port);

// The data module, created once at start-up, whole: its components and its
// local data (TClt_DM1::OpenLocalData, the print-style connection included).
// False with the error text when either fails; then there is no module.
bool CreateDataModule(QString* error = nullptr);

}  // namespace qv
