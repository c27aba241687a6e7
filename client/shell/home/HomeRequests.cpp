/*
 * Fetches the home page's data over HTTP. Notices go through a table query with a date condition,
 * while the two "Warn" reads share one helper that turns any failure into a closed table. Callers
 * therefore test whether the table is open instead of catching errors.
 */
#include "client/shell/home/HomeRequests.h"

#include "common/MemTable.h"
#include "client/shell/home/PrintStyleSync.h"
#include "client/core/requests/Requests.h"

namespace qv {

namespace {

// Envelope only; the reply's "datacontent" into dest, dest closed otherwise.
void LoadEnvelopeRead(HttpClient& http, const QString& method, MemTable& dest) {
    // Closed before the request, so rows of an earlier load cannot pass for the new answer.
    dest.close();
    try {
        const auto result = PostRequest(http, method, RequestBody::Envelope());
        // An absent reply and one whose "datacontent" does not load end the same way; the second
        // close drops whatever a failed load may have left behind.
        if (!result || !LoadDatacontent(*result, "datacontent", dest)) dest.close();
        else dest.first();
    } catch (...) {
        dest.close();
    }
}

}  // namespace

QString HomeNoticeCondition() {
    // Style 23 gives yyyy-mm-dd, whose text order is date order. The time of day drops out, so a
    // notice ending today at 00:00 still shows all day. "Today" is the database server's.
    return QStringLiteral(
        "convert(nvarchar(20),startdate,23)<=convert(nvarchar(20),getdate(),23) and "
        "convert(nvarchar(20),enddate,23)>=convert(nvarchar(20),getdate(),23)");
}

void LoadHomeNotices(HttpClient& http, MemTable& dest) {
    GetPackData(dest, http, 0, QStringLiteral("v_oa_callboard"), QStringLiteral("title,by_op,opdate,callboardid"),
                QStringLiteral("callboardid desc"), 1, HomeNoticeCondition());
}

void LoadWarnCountsInto(HttpClient& http, MemTable& dest) { LoadEnvelopeRead(http, MethodPath(method::kWarn), dest); }

void LoadServerPrintStylesInto(HttpClient& http, MemTable& dest) {
    LoadEnvelopeRead(http, MethodPath(method::kPrintStyleList), dest);
}

std::optional<QByteArray> DownloadPrintTemplate(HttpClient& http, const QString& printFile) {
    // The name is tested before anything is sent.
    if (!IsPlainPrintFileName(printFile)) return std::nullopt;
    const std::optional<std::string> bytes = PostGetFile(http, QStringLiteral("2"), printFile);
    if (!bytes) return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

}  // namespace qv
