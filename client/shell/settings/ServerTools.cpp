/*
 * Runs the refresh, backup and download jobs for the main window and carries a backup's result
 * into its download. The Start methods hand the work to StartJob; the job makes its request and
 * reaches the window through Synchronize, mostly by way of Waiting and Show. A finished backup
 * leaves its name in BackupFileName, and after an administrator's yes AskBackupTarget and
 * StartDownloadJob pass it on to DownloadJob. Failed requests become texts, and no exception
 * leaves a job.
 */
#include "client/shell/settings/ServerTools.h"

#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include "client/core/session/Globals.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/rights/Rights.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {

// Returns an empty string when the dialog is cancelled, which AskBackupTarget takes as the sign to
// stop.
QString ChooseSavePath(QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存备份文件"), QDir::home().filePath(proposed),
                                        QStringLiteral("备份文件 (*.bak);;所有文件 (*)"));
}

}  // namespace

TServerTools::TServerTools(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow), steps_(mainWindow) {
    // Of() finds the instance by this name; change both together, or each call would make a new
    // one.
    setObjectName(QStringLiteral("ServerTools"));
    AskQuestion = [](const QString& q) { return ShowQuestion(q); };
    Inform = [](const QString& t) { ShowHint(t); };
    AskSavePath = ChooseSavePath;
    // The lambda selects the overload without arguments; the bare function name would be ambiguous
    // here.
    SyncClock = [] { return SyncClockFromTimeServer(); };
}

TServerTools* TServerTools::Of(QWidget* mainWindow) {
    if (!mainWindow) return nullptr;
    // Searches direct children only, so a like-named object deeper in the window tree is not
    // picked up.
    if (auto* t = mainWindow->findChild<TServerTools*>(QStringLiteral("ServerTools"), Qt::FindDirectChildrenOnly))
        return t;
    return new TServerTools(mainWindow);
}

void TServerTools::Waiting(bool on, const QString& text) {
    Synchronize([this, on, text] { steps_.SetWaiting(on, text); });
}

void TServerTools::Show(const QString& text) {
    Synchronize([this, text] { Inform(text); });
}

// ---- refresh ----

void TServerTools::StartRefreshJob(int refreshFlag) {
    RefreshFlag = refreshFlag;
    // The clock function is copied: the job never reads this object's members.
    StartJob(main_.data(), [this, refreshFlag] { RefreshJob(refreshFlag); });
}

void TServerTools::RefreshJob(int refreshFlag) {
    QString result = QStringLiteral("刷新失败！");
    // True only between a completed Waiting(true) and a completed Waiting(false), so the outer
    // catch takes the wait state down only if it is still up.
    bool waiting = false;
    try {
        Waiting(true, QStringLiteral("正在刷新，请稍候......"));
        waiting = true;
        // The inner try keeps a failed request apart from a failed window call: the former still
        // closes the wait state normally and shows its text.
        try {
            result = PostRefresh(NHP_Refresh, refreshFlag, SyncClock);
        } catch (...) {
            result = QStringLiteral("刷新失败！");
        }
        Waiting(false, QString());
        waiting = false;
        Show(RefreshResultText(result));
    } catch (...) {
        if (waiting) {
            try {
                Waiting(false, QString());
            } catch (...) {
            }
        }
    }
}

// ---- backup ----

void TServerTools::StartBackupJob() {
    StartJob(main_.data(), [this] { BackupJob(); });
}

void TServerTools::BackupJob() {
    QString result = QStringLiteral("备份失败！");
    QString backfile;
    bool waiting = false;
    try {
        Waiting(true, QStringLiteral("正在备份数据，请稍候......"));
        waiting = true;
        try {
            result = PostBackup(NHP_BackFile, &backfile);
        } catch (...) {
            result = QStringLiteral("备份失败！");
        }
        Waiting(false, QString());
        waiting = false;
        // Here a non-empty result is a failure or server message, so the name is not stored and no
        // download is offered.
        if (!result.isEmpty()) {
            Show(result);
            return;
        }
        // Runs as one step on the main thread because it writes BackupFileName and opens boxes.
        // The wait state is already down, and PostBackup has returned, so NHP_BackFile is free for
        // the download that may start from here.
        Synchronize([this, backfile] {
            BackupFileName = backfile;
            // Only administrators may fetch the file: it holds every password hash of the account set.
            if (!IsAdministrator(gRoleName)) {
                Inform(BackupDoneText(backfile));
                return;
            }
            if (AskQuestion(BackupDoneQuestion(backfile))) AskBackupTarget();
        });
    } catch (...) {
        if (waiting) {
            try {
                Waiting(false, QString());
            } catch (...) {
            }
        }
    }
}

void TServerTools::AskBackupTarget() {
    // Stays empty until a backup has succeeded in this run.
    if (BackupFileName.isEmpty()) return;
    // Proposes only the last part of the name, since the server's folders mean nothing on this
    // computer.
    const QString path = AskSavePath(main_.data(), BackupFilePart(BackupFileName));
    if (path.isEmpty()) return;
    StartDownloadJob(path);
}

void TServerTools::StartDownloadJob(const QString& savePath) {
    BackupSavePath = savePath;
    // The name is copied when the job is created, so a later change of BackupFileName cannot
    // switch the file being fetched.
    StartJob(main_.data(), [this, backfile = BackupFileName, savePath] { DownloadJob(backfile, savePath); });
}

void TServerTools::DownloadJob(const QString& backfile, const QString& savePath) {
    QString result = QStringLiteral("下载文件失败！");
    bool waiting = false;
    try {
        Waiting(true, QStringLiteral("正在下载备份文件，请稍候......"));
        waiting = true;
        try {
            result = DownloadBackup(NHP_BackFile, backfile, savePath);
        } catch (...) {
            result = QStringLiteral("下载文件失败！");
        }
        Waiting(false, QString());
        waiting = false;
        Show(result.isEmpty() ? DownloadDoneText(savePath) : result);
    } catch (...) {
        if (waiting) {
            try {
                Waiting(false, QString());
            } catch (...) {
            }
        }
    }
}

}  // namespace qv
