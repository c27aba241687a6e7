/*
 * Brings the local print styles up to the server's. Server rows are first turned into PrintCfgRow
 * values; StyleNeedsSync then compares each with the local row of the same print file. The count
 * for the page and the actual run share that test, so they agree on what is outstanding. A run
 * stores the template file first and touches the catalogue row afterwards.
 */
#include "client/shell/home/PrintStyleSync.h"

#include <QDir>
#include <QSaveFile>

#include "client/platform/model/CellRead.h"
#include "client/platform/system/WholeFile.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// A missing text is stored empty: the catalogue's text columns hold no NULL.
QString PlainText(const MemTable& t, int row, const char* name) {
    const std::optional<QString> v = CellTextOrNull(t, row, name);
    // QLatin1String("") makes an empty string that is not null; a default QString() would be null.
    return v && !v->isNull() ? *v : QString(QLatin1String(""));
}

// Cuts the milliseconds off, so 10:20:30.457 becomes 10:20:30.000. Without this, a server time
// with a fraction would look newer than the same time stored locally as text in whole seconds.
std::optional<DateTime> WholeSeconds(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const auto dt = ParseDateTime(text->trimmed().toStdString());
    if (!dt) return std::nullopt;
    return DateTime{dt->msecs - dt->msec()};
}

}  // namespace

std::optional<QString> UploadTimeText(const std::optional<QString>& text) {
    const auto dt = WholeSeconds(text);
    if (!dt) return std::nullopt;
    return QString::fromStdString(FormatDateTime(*dt));
}

std::vector<PrintCfgRow> ServerStylesFromTable(const MemTable& t) {
    std::vector<PrintCfgRow> out;
    if (!t.isOpen()) return out;
    for (int r = 0; r < t.recordCount(); ++r) {
        PrintCfgRow s;
        s.printFile = PlainText(t, r, "PrintFile");
        s.stylename = PlainText(t, r, "stylename");
        s.defaultName = PlainText(t, r, "DefaultName");
        s.mydefineName = PlainText(t, r, "MydefineName");
        s.remark = PlainText(t, r, "remark");
        // The row keeps its default recId: that key belongs to the local catalogue.
        s.curno = static_cast<int>(CellInt(t, r, "curno"));
        s.flag1 = static_cast<int>(CellInt(t, r, "flag1"));
        s.flag2 = static_cast<int>(CellInt(t, r, "flag2"));
        s.qty = static_cast<int>(CellInt(t, r, "qty"));
        s.defaultStyle = CellBool(t, r, "defaultstyle");
        s.postop = CellTextOrNull(t, r, "postop");
        s.postdatetime = UploadTimeText(CellTextOrNull(t, r, "postdatetime"));
        // A missing column or a NULL leaves postaccountid at its default instead of turning it
        // into a number.
        if (const int f = t.fieldIndex("postaccountid"); f >= 0 && !IsNull(t.valueAt(r, f)))
            s.postaccountid = static_cast<int>(CellInt(t, r, "postaccountid"));
        out.push_back(std::move(s));
    }
    return out;
}

bool StyleNeedsSync(const std::optional<PrintCfgRow>& local, const PrintCfgRow& server) {
    if (!local) return true;
    const auto mine = WholeSeconds(local->postdatetime);
    if (!mine) return true;  // never uploaded here: the server's copy is offered
    const auto theirs = WholeSeconds(server.postdatetime);
    // A server time that is missing or unreadable never replaces a local row that has one, and
    // equal seconds count as up to date.
    return theirs && *mine < *theirs;
}

int CountStylesToSync(LocalDbConnection& conn, const std::vector<PrintCfgRow>& server) {
    int count = 0;
    for (const PrintCfgRow& s : server) {
        // Declared inside the loop so that a row found for the previous style cannot be taken for
        // this one. A successful read that leaves it empty means there is no local row.
        std::optional<PrintCfgRow> local;
        if (!ReadPrintCfgByFile(conn, s.printFile, local)) break;
        if (StyleNeedsSync(local, s)) ++count;
    }
    return count;
}

bool StorePrintTemplate(const QString& printDir, const QString& printFile, const QByteArray& bytes) {
    // The name is joined to the folder below, so it is tested before any folder or file is
    // created.
    if (!IsPlainPrintFileName(printFile) || bytes.isEmpty()) return false;
    if (!QDir().mkpath(printDir)) return false;
    QSaveFile file(QDir(printDir).filePath(printFile));
    // QSaveFile writes to a temporary file and replaces the target on commit. A failed open or
    // short write returns before the commit, and the old template stays.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && CommitWhole(file);
}

QString PrintSyncOutcome::message() const {
    // failedDownloads also counts templates that arrived but could not be stored, so either case
    // reports a failure.
    return localDbError || failedDownloads > 0 ? QStringLiteral("同步失败！") : QStringLiteral("同步成功！");
}

PrintSyncOutcome SyncPrintStyles(LocalDbConnection& conn, const std::vector<PrintCfgRow>& server,
                                 const QString& printDir, const TemplateDownloader& download) {
    PrintSyncOutcome out;
    // Gives false for a name that is not plain, a missing downloader, no bytes or a failed write;
    // the caller treats them alike.
    const auto fetchAndStore = [&](const QString& printFile) {
        if (!IsPlainPrintFileName(printFile) || !download) return false;
        const std::optional<QByteArray> bytes = download(printFile);
        return bytes && StorePrintTemplate(printDir, printFile, *bytes);
    };
    for (const PrintCfgRow& s : server) {
        std::optional<PrintCfgRow> local;
        Status st = ReadPrintCfgByFile(conn, s.printFile, local);
        if (!st) {
            out.localDbError = true;
            out.detail = QString::fromStdString(st.message());
            break;
        }
        if (!StyleNeedsSync(local, s)) continue;
        // The file comes before the row because the row's postdatetime marks the style as done. If
        // the download fails, the old time stays and the next run tries again; written the other
        // way round, the style would look current with an old template.
        if (!fetchAndStore(s.printFile)) {
            ++out.failedDownloads;
            continue;
        }
        if (!local) {
            PrintCfgRow row = s;
            row.recId = 0;
            st = InsertPrintCfg(conn, row);
            if (st) ++out.added;
        } else {
            // Starts from the local row, so recId, the default flags and the other local settings
            // survive.
            PrintCfgRow row = *local;
            row.stylename = s.stylename;
            row.remark = s.remark;
            row.postop = s.postop;
            row.postdatetime = s.postdatetime;
            st = UpdatePrintCfg(conn, row);
            if (st) ++out.updated;
        }
        // One check serves both insert and update. The template is already on disk here, but the
        // catalogue row was not confirmed, so a later run can fetch it again.
        if (!st) {
            out.localDbError = true;
            out.detail = QString::fromStdString(st.message());
            break;
        }
    }
    return out;
}

}  // namespace qv
