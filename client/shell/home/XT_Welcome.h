#pragma once
// "导航窗口", the home page: shortcut icons of the main modules laid out as a
// work flow, today's notices and the system reminders, in one HTML page that
// the window fills from its template and writes to "Navigator/index.html".
// The web view's page decides every navigation before it happens: only the
// page file loads, every "ShowForm_…" link is cancelled and turned into a
// command. A child window of the main window that the window commands never close.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWebEnginePage>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "client/shell/home/HomeLinks.h"
#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/shell/home/PrintStyleSync.h"
#include "client/core/jobs/WaitSteps.h"

class QMdiArea;
class QMdiSubWindow;
class QWebEngineView;

namespace qv {

class ActivityIndicator;

// The page of the home page's view: asks `decide` about every navigation.
class HomeWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit HomeWebPage(QObject* parent = nullptr);
    std::function<bool(const QUrl&, bool isMainFrame)> decide;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

class TFrm_XT_Welcome : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_XT_Welcome(QWidget* owner = nullptr);
    ~TFrm_XT_Welcome() override;

    QWebEngineView* CppWebBrowser1 = nullptr;
    HomeWebPage* Page = nullptr;
    ActivityIndicator* AID_Tree = nullptr;
    HttpClient NHP_Callboard, NHP_Print, NHP_Warn;
    MemTable FDM_Callboard, FDM_Print, FDM_Warn;
    QString PageText;
    std::atomic<int> StyleUpdateCount{0};
    TWaitSteps steps;

    // The folder of the page file and its style sheet, script and pictures.
    QString NavigatorDir() const;
    QString PageFile() const;  // NavigatorDir() + "/index.html"

    // ---- what the links open (the opener sets them) ----
    // A ribbon command by its button name; the main window maps it to its command.
    std::function<void(const QString& component)> RunRibbonCommand;
    // Whether a ribbon command has its window in this program; a link to one
    // that has not is shown greyed. Unset: every command is taken as there.
    std::function<bool(const QString& component)> CommandAvailable;
    // The read-only notice view (another module's window) for a notice key;
    // unset while that module is not part of the program (the links are greyed).
    std::function<void(QWidget* owner, const QString& key)> OpenNotice;
    // The reminder list of a kind; by default TFrm_XT_WarnList, modal.
    std::function<void(QWidget* owner, int kind)> OpenWarnListOf;
    // The question before the synchronisation (tests replace it).
    std::function<bool(const QString&)> AskQuestion;
    // The synchronisation's result box (tests replace it).
    std::function<void(const QString&)> Inform;

    void StartLoadJob();
    void LoadHomePage();           // job thread
    void LoadNotices();            // job thread
    void LoadServerPrintStyles();  // job thread: FDM_Print and StyleUpdateCount
    void LoadWarnCounts();         // job thread
    // Main thread: fills the page, writes it and lets the view open it. False
    // when the counts are missing or the file could not be written (the view
    // keeps what it showed).
    bool BuildPage();

    void StartSyncJob();
    QString SyncPrintStyles();  // job thread: "" when done, "同步失败！" otherwise
    int SyncRuns() const { return syncRuns_; }
    int PageBuilds() const { return pageBuilds_; }

    // The link dispatcher: true lets the navigation go ahead.
    bool DecideNavigation(const QUrl& url);
    // False for a link that would open nothing in this program.
    bool LinkIsLive(const QString& linkName) const;
    bool CommandIsLive(const QString& component) const;
    void RunLinkAction(const HomeLinkAction& action);
    void OpenWarnList(int kind);

    // Looks again at what covers the page and lets the view draw or not (Page->isVisible()):
    // not while nothing of the page can be seen (the main window minimised, its child window
    // hidden, minimised or covered by other child windows). Called on every change of the
    // placement (deferred, once for a burst of them).
    void UpdatePageVisibility();

signals:
    void pageBuilt();
    void syncFinished(const QString& result);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SyncJob();
    std::vector<PrintCfgRow> ServerStyles() const;
    // Watches the child window, the child area and the main window the page is in.
    void WatchPlacement();
    void PlacementChanged();

    QPointer<QMdiSubWindow> frame_;
    QPointer<QMdiArea> area_;
    QPointer<QWidget> top_;
    bool visibilityPending_ = false;

    mutable std::mutex stylesLock_;
    std::vector<PrintCfgRow> serverStyles_;  // of the last load; the synchronisation works on them
    PrintSyncOutcome lastOutcome_;  // job thread of the synchronisation only
    bool syncing_ = false;          // main thread
    bool loading_ = false;          // main thread: a load job runs
    bool loadAgain_ = false;        // main thread: another load was asked for meanwhile
    int syncRuns_ = 0;
    int pageBuilds_ = 0;
};

// The sandbox of the web view's helper processes cannot run for the root
// user; only then is it switched off. Call before the first web view.
void PrepareWebEngineEnvironment();

}  // namespace qv
