/*
 * Moves a style's template between the "Print" folder, the samples, an export target and the
 * server, and keeps the catalogue row in step. Templates are read whole into memory before
 * anything is written or posted. The upload has two halves: PostStyleUpload only reads and posts,
 * and ApplyStyleUpload then stores the outcome through the local connection.
 */
#include "client/charging/printstyles/StyleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/session/Globals.h"
#include "client/platform/system/WholeFile.h"
#include "common/Base64.h"

namespace qv {

namespace {
const QString kUploadFailed = QStringLiteral("上传失败！");

// readAll gives no failure of its own, so the device's error is checked afterwards. On false,
// bytes may hold part of the file and must not be used.
bool ReadWhole(const QString& path, QByteArray* bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *bytes = f.readAll();
    return f.error() == QFile::NoError;
}
}  // namespace

QString ExportStyleFile(const PrintCfgRow& row, const QString& targetPath) {
    QByteArray bytes;
    const auto source = TemplatePath(row.printFile);
    if (!source || !ReadWhole(*source, &bytes) || !WriteWholeFile(targetPath, bytes)) return QStringLiteral("导出失败！");
    return QStringLiteral("导出成功！");
}

QString RestoreSampleFile(const PrintCfgRow& row) {
    if (row.printFile.isEmpty()) return QStringLiteral("请选择您要恢复的报表！");
    const auto sample = SamplePath(row.flag1, row.flag2);
    if (!sample || !QFileInfo(*sample).isFile()) return QStringLiteral("报表文件不存在或丢失！");
    const auto target = TemplatePath(row.printFile);
    QByteArray bytes;
    // The sample is read completely before the template is written, so an unreadable sample leaves
    // the template untouched.
    if (!target || !ReadWhole(*sample, &bytes) || !WriteWholeFile(*target, bytes)) return QStringLiteral("恢复失败！");
    return QStringLiteral("恢复成功！");
}

QString DeleteStyle(LocalDbConnection& conn, const PrintCfgRow& row) {
    if (Status s = DeletePrintCfg(conn, row.recId); !s) return QString::fromStdString(s.message());
    // A row whose file name is not plain loses only its row. The result of the removal is not
    // reported; CopyTemplate clears a leftover file when its number is given out again.
    if (const auto path = TemplatePath(row.printFile); path && QFileInfo::exists(*path)) QFile::remove(*path);
    return {};
}

RequestBody UploadBody(const PrintCfgRow& row, const QByteArray& templateBytes) {
    RequestBody body = RequestBody::Envelope();
    body.add("stylename", row.stylename)
        .add("defaultname", row.defaultName)
        .add("mydefinename", row.mydefineName)
        .add("printfile", row.printFile)
        .add("flag1", row.flag1)
        .add("flag2", row.flag2)
        .add("qty", row.qty)
        .add("curno", row.curno)
        .add("defaultstyle", row.defaultStyle ? "-1" : "0")
        .add("remark", row.remark)
        .add("filedata", QString::fromLatin1(Base64EncodeLines(
                             std::string_view(templateBytes.constData(), size_t(templateBytes.size())))))
        .add("postop", gOperatorName);
    return body;
}

// An empty "msg" in the reply means success and a filled one is the server's refusal. A reply
// without "msg" counts as a failed upload, like no reply at all.
StyleUploadReply PostStyleUpload(HttpClient& http, const PrintCfgRow& row) {
    try {
        QByteArray bytes;
        const auto path = TemplatePath(row.printFile);
        if (!path || !ReadWhole(*path, &bytes)) return {kUploadFailed, {}};
        const auto reply = PostRequest(http, MethodPath(method::kPrintStyleFile), UploadBody(row, bytes));
        if (!reply) return {kUploadFailed, {}};
        const auto msg = ResultText(*reply, "msg");
        if (!msg) return {kUploadFailed, {}};
        if (!msg->isEmpty()) return {*msg, {}};
        return {QString(), ResultText(*reply, "postdatetime").value_or(QString())};
    } catch (...) {
        // Exceptions end here as the ordinary failure text, so none leaves the job that posts.
        return {kUploadFailed, {}};
    }
}

QString ApplyStyleUpload(LocalDbConnection& conn, PrintCfgRow& row, const StyleUploadReply& reply) {
    if (!reply.message.isEmpty()) return reply.message;
    try {
        // The new values go into a copy, and the caller's row takes them only after the catalogue
        // has accepted the update.
        PrintCfgRow uploaded = row;
        uploaded.postop = gOperatorName;
        uploaded.postdatetime = reply.postdatetime;
        if (Status s = UpdatePrintCfg(conn, uploaded); !s) return QString::fromStdString(s.message());
        row = uploaded;
        return {};
    } catch (...) {
        return kUploadFailed;
    }
}

QString UploadStyle(HttpClient& http, LocalDbConnection& conn, PrintCfgRow& row) {
    return ApplyStyleUpload(conn, row, PostStyleUpload(http, row));
}

}  // namespace qv
