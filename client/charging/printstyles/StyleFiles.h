#pragma once
// What the print style window does with a style's template and row: export,
// restore from the sample, delete, and upload to the server ("PR_File/").
// Each returns the message to show; none leaves a style without its template
// or a row without a file it once had, when a step fails.
#include <QByteArray>
#include <QString>

#include "client/core/http/HttpClient.h"
#include "client/core/requests/Requests.h"
#include "client/platform/localdb/PrintCfg.h"

namespace qv {

// "导出成功！", or "导出失败！" when the template is missing or the copy fails.
QString ExportStyleFile(const PrintCfgRow& row, const QString& targetPath);

// The sample goes to a temporary file in "Print" first and replaces the
// template only once that copy is whole: "恢复成功！"; "恢复失败！" keeps the
// old template. "请选择您要恢复的报表！" / "报表文件不存在或丢失！" as the checks say.
QString RestoreSampleFile(const PrintCfgRow& row);

// The row is deleted first, its template only after that: empty when done,
// else the database's message (row and file stay).
QString DeleteStyle(LocalDbConnection& conn, const PrintCfgRow& row);

// The "PR_File/" body: the style's columns in their order, the template in
// Base64 lines of 76 characters joined by CR LF, the operator's name.
RequestBody UploadBody(const PrintCfgRow& row, const QByteArray& templateBytes);
// Reads the template, posts it and, on the server's success, writes postop
// (gOperatorName) and the server's postdatetime into the row and the
// catalogue: empty then. A missing file, no reply or an unreadable one gives
// "上传失败！" and the row stays as it was; a refusal gives the server's text.
QString UploadStyle(HttpClient& http, LocalDbConnection& conn, PrintCfgRow& row);
// The same in its two halves, for a window that posts on a job: the post
// (any thread; nothing local is written) and, on the thread that owns the
// catalogue's connection, the row update from its outcome.
struct StyleUploadReply {
    QString message;       // "" done, else the refusal or "上传失败！"
    QString postdatetime;  // the server's, when done
};
StyleUploadReply PostStyleUpload(HttpClient& http, const PrintCfgRow& row);
QString ApplyStyleUpload(LocalDbConnection& conn, PrintCfgRow& row, const StyleUploadReply& reply);

}  // namespace qv
