/*
 * Holds the process-wide session values with their initial state, and the functions that fill
 * groups of them. The name tables are filled during static initialisation, while the other
 * functions act only when called. InitGlobalTexts reads gExeDir and gVersion, so both must be
 * final before it runs. UseServer turns a host and port into gBaseUrl and the session's server
 * address. CreateDataModule publishes Clt_DM1 only after its local data has opened, so a non-null
 * pointer means a module that is ready to use.
 */
#include "client/core/session/Globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QUrl>
#include <exception>

#include "client/core/session/Clt_DM2.h"
#include "client/core/http/HttpClient.h"
#include "client/core/text/TextUtils.h"

namespace qv {

QString gExeDir;
double gVersion = 22.2;
int gMajorVersion = 22;
int gClientBuild = 2021062601;
QString gAppTitle;
QString gClientGuid;
QString gLoginClient;
QString gLoginMachine;

QString gServerHost = QStringLiteral("127.0.0.1");
int gServerPort = 6222;
QString gServerAccessCode;
int gConnectMode = 0;
QString gServerAccount;
QString gBaseUrl;
int gServerBuild = 0;
int gServerSysDbVersion = 0;
int gServerActDbVersion = 3;
bool gConnected = false;
bool gConCfgFirstShow = true;
bool gLoginFirstShow = true;

bool gLoggedIn = false;
int gAccountId = 0;
QString gAccountName;
int gOperatorId = 0;
QString gOperatorName;
QString gRoleName;
QString gRightDetail;
int gDepartmentId = 0;
QString gDepartmentName;
int gIdleLockMinutes = 0;
int gPrintWayId = 0;
QString gPrintWayName;

QString gCompanyName;
QString gCompanyAddress;
QString gCompanyTel;
QString gSoftwareTitle;
QString gAmountUnit;
int gAmountDecimals = 0;
int gEndDateOffsetDays = 0;
int gChargeAheadDays = 0;
int gContractAheadDays = 0;
int gBirthdayAheadDays = 0;
bool gDefaultPrint = false;
bool gUseAccountName = false;
bool gPrintPreview = false;
bool gAllowNegativeAmount = false;
bool gPrintFixed = false;
bool gRepeatPrint = true;
bool gLowerToUpper = false;
bool gEditBillCode = false;
bool gEditBillDate = false;
bool gLimitDepartment = false;
bool gLimitChargeType = false;
bool gLimitSection = false;
int gSmsSendType = 0;
int gSmsDefaultTemplet = 0;
QString gSmsWebName;
QString gSmsWebPwd;
QString gSmsTemplet1, gSmsTemplet2, gSmsTemplet3, gSmsTemplet4, gSmsTemplet5, gSmsTemplet6;

QString gDefaultSupervisorName;
int gDefaultSupervisorId = 0;
QString gDefaultAccountantName;
int gDefaultAccountantId = 0;
QString gDefaultCashierName;
int gDefaultCashierId = 0;
QString gDefaultChargeTypeName;
int gDefaultChargeTypeId = 0;
QString gDefaultSectionName;
int gDefaultSectionId = 0;

QString gTextLoading;
QString gTextSaving;
QString gTextDeleting;
QString gTextConfiguring;
QString gTextConnecting;
QString gTextExiting;
QString gNoDataText;
QString gFooterText;
QString gFooterTextLong;
QString gMakerWebUrl;

QString gConDefConCfg;
QString gConDefGridCfg;
QString gConDefPrintCfg;

QStringList ChargeFlagNames;
QStringList CycleFlagNames;
QStringList GtFlagNames;

thread_local int gPageCount = 0;
thread_local int gRowCount = 0;
int gMainClientWidth = 0;
int gMainClientHeight = 0;
QPointer<TFrm_WaitLoading1> gDialogWaitForm;

int gCopyHeaderBillId = 0, gCopyLinesBillId = 0;
int gChargeWarnHouseId = 0, gChargeWarnItemId = 0;
int gContractWarnHouseId = 0, gContractWarnLinesHouseId = 0;
int gOwnerWarnHouseId = 0, gOwnerWarnLinesHouseId = 0;
int gReceiptEntryReuse = 0;
int gPrintBillId = 0, gPrintFlag1 = 0, gPrintFlag2 = 0;

// A plain pointer, so unlike the QPointers below it does not turn null by itself when its object
// is destroyed.
TClt_DM1* Clt_DM1 = nullptr;
QPointer<QWidget> Frm_Main;
QPointer<TFrm_WaitLoading1> Frm_WaitLoading1;

// Called from the initialiser of kSharedGlobalsReady. Statics in one source file are constructed
// from top to bottom, so the three lists must stay defined above that constant; otherwise their
// own constructors would run later and empty them again.
void InitSharedGlobals() {
    ChargeFlagNames = {QStringLiteral("周期性收费"), QStringLiteral("计量性收费"), QStringLiteral("一次性收费"),
                       QStringLiteral("预收费用类"), QStringLiteral("预收押金类"), QStringLiteral("公摊能耗类")};
    // The position is the stored code: 0 is 天, 1 is 月 and 11 is 其它. New names belong at the end,
    // because an insertion would relabel existing records. Assigning the whole list also keeps a
    // repeated call from doubling it.
    CycleFlagNames = {QStringLiteral("天"),   QStringLiteral("月"), QStringLiteral("季"), QStringLiteral("年"),
                      QStringLiteral("吨"),   QStringLiteral("度"), QStringLiteral("立方"), QStringLiteral("张"),
                      QStringLiteral("个"),   QStringLiteral("次"), QStringLiteral("平方"), QStringLiteral("其它")};
    GtFlagNames = {QStringLiteral("按户公摊"), QStringLiteral("按面积公摊")};
}

namespace {
// The name tables exist before main() runs, as every window expects.
const bool kSharedGlobalsReady = (InitSharedGlobals(), true);
}  // namespace

// Resets only the values listed here. Others, such as gBaseUrl, gAccountId and the gChargeWarn
// ids, keep what they held.
void SetStartupDefaults() {
    gVersion = 22.2;
    gMajorVersion = 22;
    gClientBuild = 2021062601;
    gServerHost = QStringLiteral("127.0.0.1");
    gServerPort = 6222;
    gServerAccessCode.clear();
    gServerActDbVersion = 3;
    gConnected = false;
    gConCfgFirstShow = true;
    gLoginFirstShow = true;
    gLoggedIn = false;
    gCopyHeaderBillId = 0;
    gCopyLinesBillId = 0;
}

QString VersionText() { return FormatOneDecimal(gVersion); }

void InitGlobalTexts() {
    // One GUID is shared by the three definition names below, which differ in their middle part. A
    // second call renames all three, so code that looks them up must read the globals again.
    const QString g = NewGuidString();
    gTextLoading = QStringLiteral("正在加载数据，请稍候......");
    gTextSaving = QStringLiteral("正在保存数据，请稍候......");
    gTextDeleting = QStringLiteral("正在删除数据，请稍候......");
    gTextConfiguring = QStringLiteral("正在配置表格，请稍候......");
    gNoDataText = QStringLiteral("提示：当前没有可显示的数据！");  // as the grids show it (GridNoDataText)
    gFooterText = QStringLiteral("Quorvel 物业收费管理系统");
    gFooterTextLong = QStringLiteral("Quorvel 物业收费管理系统  版本 %1").arg(VersionText());
    // The maker's web service is optional: without an address its look-ups
    // answer their failure results at once.
    gMakerWebUrl.clear();
    // With gExeDir still empty the file is not looked for and the address stays empty, as it does
    // when config.ini or the key is absent.
    if (!gExeDir.isEmpty()) {
        const QString ini = gExeDir + QStringLiteral("/config.ini");
        if (QFile::exists(ini)) {
            QSettings s(ini, QSettings::IniFormat);
            // Trailing slashes are dropped after trimming, so "host//" becomes "host" and a path
            // can be appended with its own slash.
            gMakerWebUrl = s.value(QStringLiteral("Other/makerweburl")).toString().trimmed();
            while (gMakerWebUrl.endsWith(u'/')) gMakerWebUrl.chop(1);
        }
    }
    const QString v = VersionText();
    gConDefConCfg = g + QStringLiteral("_Pool_Clt_ConCfg_") + v;
    gConDefGridCfg = g + QStringLiteral("_Pool_Clt_GridCfg_") + v;
    gConDefPrintCfg = g + QStringLiteral("_Pool_Clt_PrintCfg_") + v;
    gTextConnecting = QStringLiteral("正在连接服务器，请稍候......");
    gTextExiting = QStringLiteral("正在退出系统，请稍候......");
}

// The version is read at the moment of the call, so a later change of gVersion does not reach a
// gBaseUrl that was already built.
QString BuildBaseUrl(const QString& host, int port) {
    return QStringLiteral("http://") + host + u':' + QString::number(port) + QStringLiteral("/QRVSrv/") +
           VersionText() + QStringLiteral("/TServerMethods1/");
}

// Leaves gServerHost and gServerPort untouched; a caller that wants them to match sets them
// itself.
void UseServer(const QString& host, int port) {
    gBaseUrl = BuildBaseUrl(host, port);
    SetSessionServer(host.toStdString(), port);
}

bool CreateDataModule(QString* error) {
    if (Clt_DM1) return true;
    // Declared outside the try block so that the delete after the handlers can reach it. If the
    // constructor throws, it is still null and the delete does nothing; if OpenLocalData throws,
    // the finished object is destroyed.
    TClt_DM1* dm = nullptr;
    try {
        dm = new TClt_DM1(QCoreApplication::instance());
        dm->OpenLocalData();
        // Assigned last, so a failure above leaves Clt_DM1 null and a later call can try again
        // from the start.
        Clt_DM1 = dm;
        return true;
    } catch (const std::exception& e) {
        if (error) *error = QString::fromUtf8(e.what());
    } catch (...) {
        if (error) *error = QStringLiteral("未知错误");
    }
    delete dm;  // no module is left half built
    return false;
}

}  // namespace qv
