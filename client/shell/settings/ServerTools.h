#pragma once
// The jobs of the "工具" tab's server tools, run for the main window: the
// three maintenance refreshes and the clock, the backup with its download
// question, the save dialog and the download. One TServerTools lives as a
// child of the main window (Of() makes it on first use) and keeps the last
// backup's names for the rest of the run.
//
// While a job runs the shared wait window shows and the main window is
// disabled, so two of these jobs never overlap.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/WaitSteps.h"

class QWidget;

namespace qv {

class TServerTools : public QObject {
    Q_OBJECT
public:
    explicit TServerTools(QWidget* mainWindow);
    // The main window's instance, made when first asked for.
    static TServerTools* Of(QWidget* mainWindow);

    int RefreshFlag = 0;     // 0 to 3, kept until the next refresh button
    QString BackupFileName;  // the server's name of the last backup
    QString BackupSavePath;  // where the last download was written

    void StartRefreshJob(int refreshFlag);
    void StartBackupJob();
    // Main thread: the save dialog proposes the backup's file name; a chosen
    // file starts the download, a cancelled dialog does nothing.
    void AskBackupTarget();
    void StartDownloadJob(const QString& savePath);

    // What the jobs ask and show (main thread); tests replace them.
    std::function<bool(const QString&)> AskQuestion;                // Yes/No box "询问"
    std::function<void(const QString&)> Inform;                     // box "提示"
    std::function<QString(QWidget*, const QString&)> AskSavePath;  // proposed name -> chosen path, "" = cancelled
    // The clock command; the default sets the clock from config.ini's time server.
    std::function<QString()> SyncClock;

    HttpClient NHP_Refresh, NHP_BackFile;

private:
    void RefreshJob(int refreshFlag);
    void BackupJob();
    void DownloadJob(const QString& backfile, const QString& savePath);
    void Waiting(bool on, const QString& text);
    void Show(const QString& text);

    QPointer<QWidget> main_;
    TWaitSteps steps_;
};

}  // namespace qv
