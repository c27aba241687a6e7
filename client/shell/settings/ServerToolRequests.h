#pragma once
// The requests and texts of the "工具" tab's server tools: maintenance on the
// server ("XT_Refresh/"), the clock set from a time server, a backup of the
// account set ("XT_BakMyData/") and its download ("AA_GetFile/" fileflag
// "0"), and where the calculator comes from. No function here shows
// anything or touches a widget; they run on a job's thread.
#include <QString>
#include <functional>

#include "client/platform/sntp/ClockSync.h"
#include "client/core/http/HttpClient.h"

namespace qv {

// ---- refresh ----
// refreshflag 0 views, 1 primary key values, 2 pinyin initial codes, 3 the computer's clock.
enum RefreshKind { RefreshViews = 0, RefreshKeys = 1, RefreshNameCodes = 2, RefreshClock = 3 };
using ClockSyncFunction = std::function<QString()>;
// Kinds 0 to 2: "XT_Refresh/" and the reply's "msg"; kind 3: clockSync().
// "刷新失败！" when the server cannot be read or sends no "msg".
QString PostRefresh(HttpClient& http, int refreshFlag, const ClockSyncFunction& clockSync);
// What the refresh command shows: "刷新成功！" for an empty result, else the result.
QString RefreshResultText(const QString& result);

// ---- clock ----
// "刷新成功！" when the clock was set from the time server of the ini file's
// settings (see TimeServerSettings.h), else "刷新失败！" (no answer, a bad
// answer, no right to set the clock).
QString SyncClockFromTimeServer(const QString& iniPath,
                                const sntp::ClockSetter& setter = sntp::SetSystemClockByOffset);
// The same with the program folder's "config.ini".
QString SyncClockFromTimeServer();

// ---- backup and download ----
// "XT_BakMyData/" with the operator's name: the reply's "msg" ("" = done;
// "备份失败！" when none could be read); backfile gets the reply's "backfile".
QString PostBackup(HttpClient& http, QString* backfile);
// The file-name part of a backup name: the text after its last "/" or "\".
QString BackupFilePart(const QString& backfile);
QString BackupDoneText(const QString& backfile);      // "备份成功！已备份到服务器电脑上：" + name
QString BackupDoneQuestion(const QString& backfile);  // the text above, blank lines, the download question
QString DownloadDoneText(const QString& savePath);    // "下载成功！已下载到本机电脑上：" + path
// "AA_GetFile/" fileflag "0" for backfile, written to savePath (replacing a
// file there; nothing is left half-written): "" when at least one byte was
// written, else "下载文件失败！". The server's refusal is not shown: the
// command has one failure text.
QString DownloadBackup(HttpClient& http, const QString& backfile, const QString& savePath);

// ---- calculator ----
// The program of the setting "calculator" (section "Other" of the ini file:
// a program name looked up on the search path, or a full path); without the
// setting, the first installed of the usual desktop calculators. Empty when
// there is none.
QString CalculatorProgram(const QString& iniPath);

}  // namespace qv
