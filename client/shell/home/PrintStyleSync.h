#pragma once
// The print-style synchronisation of the home page: which of the styles
// stored on the server this workstation lacks or holds in an older upload,
// and taking them over into the local catalogue printcfg and the "Print"
// folder. Job thread; the local database connection is the caller's own.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "client/platform/localdb/PrintCfg.h"

namespace qv {

class MemTable;

// The rows of "PR_Warn/" in the order read; a closed table gives none.
// postdatetime is written "yyyy-mm-dd hh:mm:ss", empty stays nothing.
std::vector<PrintCfgRow> ServerStylesFromTable(const MemTable& table);

// An upload time at whole seconds; nothing for an empty or unreadable text.
std::optional<QString> UploadTimeText(const std::optional<QString>& text);

// A server style needs taking over when there is no local row, when the
// local upload time is empty (or unreadable), or when it is earlier than the
// server's, compared at whole seconds.
bool StyleNeedsSync(const std::optional<PrintCfgRow>& local, const PrintCfgRow& server);

// The number of server styles that need taking over. A local read error ends
// the count quietly with what was counted so far.
int CountStylesToSync(LocalDbConnection& conn, const std::vector<PrintCfgRow>& server);

// Gets one template's bytes by its file name; nothing when it could not.
using TemplateDownloader = std::function<std::optional<QByteArray>(const QString& printFile)>;

// Writes the template as printDir + "/" + printFile, replacing an older one
// whole (never half-written); false for a name that is not plain, empty bytes
// or a write error.
bool StorePrintTemplate(const QString& printDir, const QString& printFile, const QByteArray& bytes);

struct PrintSyncOutcome {
    int added = 0;
    int updated = 0;
    int failedDownloads = 0;  // skipped rows: their styles still wait
    bool localDbError = false;  // the run stopped at that row
    QString detail;             // what the local database reported
    // "同步成功！", or "同步失败！" when a template could not be taken over or
    // the local database failed.
    QString message() const;
    // The page is built again unless the local database failed.
    bool rebuildPage() const { return !localDbError; }
};

// Takes over every server style that needs it, from the first row on: a
// missing one is downloaded and appended with all thirteen fields from the
// server row; an older one is downloaded and gets the server's stylename,
// remark, postop and postdatetime (its other fields stay). A row whose
// template cannot be had is left unchanged and the run goes on. A local
// database error ends the run at that row; the rows before keep their changes.
PrintSyncOutcome SyncPrintStyles(LocalDbConnection& conn, const std::vector<PrintCfgRow>& server,
                                 const QString& printDir, const TemplateDownloader& download);

}  // namespace qv
