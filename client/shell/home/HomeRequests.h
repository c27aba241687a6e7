#pragma once
// The home page's server requests: today's notices, the reminder counts
// ("XT_Warn/"), the print styles stored on the server ("PR_Warn/") and one
// print template ("AA_GetFile/" with fileflag "2"). Job thread; nothing is
// shown and nothing throws: a failure leaves the table closed or gives nothing.
#include <QByteArray>
#include <QString>
#include <optional>

namespace qv {

class HttpClient;
class MemTable;

// Notices whose start date is today or earlier and whose end date is today or later.
QString HomeNoticeCondition();
// "title,by_op,opdate,callboardid" of "v_oa_callboard", newest key first.
void LoadHomeNotices(HttpClient& http, MemTable& dest);
// The one row of balances and counts.
void LoadWarnCountsInto(HttpClient& http, MemTable& dest);
// One row per print style stored on the server.
void LoadServerPrintStylesInto(HttpClient& http, MemTable& dest);
// The template's bytes; nothing for a name that is not plain (nothing is then
// sent), an empty file or any failure.
std::optional<QByteArray> DownloadPrintTemplate(HttpClient& http, const QString& printFile);

}  // namespace qv
