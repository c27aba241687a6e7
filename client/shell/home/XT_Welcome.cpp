/*
 * Shows the home page in a web view and keeps it up to date. A load job reads the notices, the
 * server's print styles and the reminder counts into the window's own tables, then has the main
 * thread fill the template, write it to disk and open it. Clicks come back as navigations, which
 * are refused and carried out a moment later as commands, notices, reminder lists or the style
 * synchronisation. That synchronisation uses the styles left by the last load and can start a new
 * one. Events around the window lead to one deferred check of whether the page needs drawing.
 */
#include "client/shell/home/XT_Welcome.h"

#include <unistd.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/core/session/Globals.h"
#include "client/shell/home/HomePageBuilder.h"
#include "client/shell/home/HomeRequests.h"
#include "client/shell/home/HomeVisibility.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/shell/home/PrintStyleSync.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/shell/home/XT_WarnList.h"

namespace qv {

namespace {

const QString kSyncWaitText = QStringLiteral("正在同步打印样式，请稍候......");

}  // namespace

void PrepareWebEngineEnvironment() {
    // The effective user id decides, and a non-empty value already in the environment is kept.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

HomeWebPage::HomeWebPage(QObject* parent) : QWebEnginePage(parent) {}

bool HomeWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // With no decide set every navigation is refused, the page's own load included.
    return decide ? decide(url, isMainFrame) : false;
}

TFrm_XT_Welcome::TFrm_XT_Welcome(QWidget* owner) : QWidget(owner), steps(this) {
    setObjectName(QStringLiteral("Frm_XT_Welcome"));
    setWindowTitle(QStringLiteral("导航窗口"));
    // The child area's size as last recorded by the main window; each dimension has its own
    // fallback while it is still 0.
    resize(gMainClientWidth > 0 ? gMainClientWidth : 835, gMainClientHeight > 0 ? gMainClientHeight : 500);

    PrepareWebEngineEnvironment();
    CppWebBrowser1 = new QWebEngineView(this);
    CppWebBrowser1->setObjectName(QStringLiteral("CppWebBrowser1"));
    CppWebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);
    Page = new HomeWebPage(CppWebBrowser1);
    // Set before the page goes into the view, so that no navigation meets an empty decide.
    Page->decide = [this](const QUrl& url, bool) { return DecideNavigation(url); };
    CppWebBrowser1->setPage(Page);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(CppWebBrowser1);

    AID_Tree = new ActivityIndicator(this);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->resize(32, 32);
    AID_Tree->hide();

    AskQuestion = [](const QString& q) { return ShowQuestion(q); };
    Inform = [](const QString& t) { ShowHint(t); };
    // After the opener has set what the links open.
    QTimer::singleShot(0, this, &TFrm_XT_Welcome::StartLoadJob);
}

TFrm_XT_Welcome::~TFrm_XT_Welcome() = default;

QString TFrm_XT_Welcome::NavigatorDir() const { return gExeDir + QStringLiteral("/Navigator"); }

QString TFrm_XT_Welcome::PageFile() const { return NavigatorDir() + QStringLiteral("/index.html"); }

void TFrm_XT_Welcome::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The indicator is not in the layout and is placed by hand, 12 pixels from the right edge: in
    // a window 835 wide, 32 wide itself, it stands at x = 791.
    AID_Tree->move(width() - AID_Tree->width() - 12, 8);
    AID_Tree->raise();
    EnsureMinChildSize(this);
}

// ---- drawing only while seen ----

void TFrm_XT_Welcome::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The constructor is too early for this: the window is put into its child frame only after it
    // has been created.
    WatchPlacement();
    PlacementChanged();
}

void TFrm_XT_Welcome::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    PlacementChanged();
}

void TFrm_XT_Welcome::WatchPlacement() {
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Runs at every show, but installs filters only when the frame differs from the remembered
    // one.
    if (frame != frame_) {
        frame_ = frame;
        area_ = frame ? frame->mdiArea() : nullptr;
        if (area_) {
            area_->viewport()->installEventFilter(this);
            for (QMdiSubWindow* s : area_->subWindowList()) s->installEventFilter(this);
            // The unique connection keeps a second frame in the same area from connecting the
            // signal twice.
            connect(area_, &QMdiArea::subWindowActivated, this, &TFrm_XT_Welcome::PlacementChanged,
                    Qt::UniqueConnection);
        }
    }
    if (window() != top_) {
        top_ = window();
        top_->installEventFilter(this);
    }
}

bool TFrm_XT_Welcome::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (area_ && watched == area_->viewport())
                if (auto* s = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                    s->installEventFilter(this);
            PlacementChanged();
            break;
        case QEvent::ChildRemoved:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::ZOrderChange:
            PlacementChanged();
            break;
        default:
            break;
    }
    // The filter only listens: the events go on to the watched objects, handled here or not.
    return QWidget::eventFilter(watched, event);
}

void TFrm_XT_Welcome::PlacementChanged() {
    // Five events arriving before the event loop comes round again give one check: the first sets
    // the flag and the timer, the other four return here.
    if (visibilityPending_) return;
    visibilityPending_ = true;
    QPointer<TFrm_XT_Welcome> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // Cleared before the check, so that a change made during it can ask for another.
        self->visibilityPending_ = false;
        self->UpdatePageVisibility();
    });
}

void TFrm_XT_Welcome::UpdatePageVisibility() {
    HomePagePlacement p;
    QWidget* top = window();
    p.mainMinimised = !top->isVisible() || top->isMinimized();
    p.shown = isVisible();
    if (frame_ && area_ && frame_->mdiArea() == area_) {
        p.shown = p.shown && !frame_->isMinimized();
        // A frame's geometry is relative to the viewport, the same coordinates as the viewport's
        // rect(), so the rectangles can be compared directly.
        p.frame = frame_->geometry();
        p.area = area_->viewport()->rect();
        bool above = false;
        // The stacking order runs from bottom to top, so only windows listed after the frame can
        // cover it. For A, home, B, C the visible ones of B and C are taken, and A is not.
        for (QMdiSubWindow* s : area_->subWindowList(QMdiArea::StackingOrder)) {
            if (s == frame_) above = true;
            else if (above && s->isVisible()) p.above.push_back(s->geometry());
        }
    } else {
        // Outside a child area the page's own rectangle stands for both, with nothing above it.
        p.frame = p.area = rect();
    }
    const bool seen = HomePageSeen(p);
    if (Page->isVisible() != seen) Page->setVisible(seen);
}

// ---- load job ----

void TFrm_XT_Welcome::StartLoadJob() {
    // One load at a time: its tables are the window's own. A load asked for
    // meanwhile runs when the current one has ended.
    if (loading_) {
        // A flag and not a counter: three requests during one load lead to a single further load.
        loadAgain_ = true;
        return;
    }
    loading_ = true;
    StartJob(this, [this] { LoadHomePage(); });
}

void TFrm_XT_Welcome::LoadHomePage() {
    Synchronize([this] {
        AID_Tree->raise();
        AID_Tree->setBusy(true);
    });
    try {
        // The reads run one after another. The print styles catch their own failures, while an
        // exception from the notices or the counts skips the build.
        LoadNotices();
        LoadServerPrintStyles();
        LoadWarnCounts();
        Synchronize([this] { BuildPage(); });
    } catch (...) {
        // The page keeps what it showed; nothing is said.
    }
    // Reached after a failure as well; otherwise loading_ would stay set and no later load could
    // start.
    Synchronize([this] {
        AID_Tree->setBusy(false);
        // Must come before StartLoadJob below, which would otherwise only set loadAgain_ again.
        loading_ = false;
        if (loadAgain_) {
            loadAgain_ = false;
            StartLoadJob();
        }
    });
}

void TFrm_XT_Welcome::LoadNotices() { LoadHomeNotices(NHP_Callboard, FDM_Callboard); }

void TFrm_XT_Welcome::LoadServerPrintStyles() {
    // Count and list are emptied first, so a failed request leaves nothing of the previous load to
    // be offered for synchronisation.
    StyleUpdateCount = 0;
    FDM_Print.close();
    {
        std::lock_guard lock(stylesLock_);
        serverStyles_.clear();
    }
    try {
        LoadServerPrintStylesInto(NHP_Print, FDM_Print);
        std::vector<PrintCfgRow> styles = ServerStylesFromTable(FDM_Print);
        {
            // The lock covers the assignment only, not the request before it, so a reader on
            // another thread never waits for the server.
            std::lock_guard lock(stylesLock_);
            serverStyles_ = styles;
        }
        if (styles.empty()) return;
        LocalDbConnection conn(LocalDb::PrintCfg);
        if (!conn.open()) return;
        StyleUpdateCount = CountStylesToSync(conn, styles);
    } catch (...) {
        // The count reached so far stays.
    }
}

void TFrm_XT_Welcome::LoadWarnCounts() { LoadWarnCountsInto(NHP_Warn, FDM_Warn); }

bool TFrm_XT_Welcome::BuildPage() {
    const std::optional<HomeWarnCounts> counts = WarnCountsFromTable(FDM_Warn);
    // Without counts PageText is still the old text; a failed write further down returns after it
    // has been replaced.
    if (!counts) return false;
    PageText = HomePageTemplate();
    PageText = FillHomePage(PageText, NoticeListHtml(NoticesFromTable(FDM_Callboard)), StyleUpdateCount, *counts);
    // Done after the filling, so that links brought in with the notices are looked at too.
    PageText = MarkUnavailableLinks(PageText, [this](const QString& name) { return LinkIsLive(name); });
    if (!WriteHomePageFile(PageFile(), PageText)) return false;
    CppWebBrowser1->load(QUrl::fromLocalFile(PageFile()));
    ++pageBuilds_;
    emit pageBuilt();
    return true;
}

// ---- links ----

bool TFrm_XT_Welcome::DecideNavigation(const QUrl& url) {
    const HomeLinkAction action = DecideHomeNavigation(url, NavigatorDir());
    if (action.kind == HomeLinkKind::Load) return true;
    // Acted on after the view has cancelled the navigation, outside its callback.
    QPointer<TFrm_XT_Welcome> self = this;
    // The action is captured by value, as the call runs after this function has returned.
    QTimer::singleShot(0, this, [self, action] {
        if (self) self->RunLinkAction(action);
    });
    return false;
}

bool TFrm_XT_Welcome::CommandIsLive(const QString& component) const {
    return RunRibbonCommand && (!CommandAvailable || CommandAvailable(component));
}

bool TFrm_XT_Welcome::LinkIsLive(const QString& linkName) const {
    const HomeLinkAction action = HomeLinkActionOf(linkName);
    switch (action.kind) {
        case HomeLinkKind::RibbonCommand:
            return CommandIsLive(action.component);
        case HomeLinkKind::Notice:
            return static_cast<bool>(OpenNotice);
        // Reminder lists and the synchronisation have no hook that must be set, so their links
        // stay live.
        default:
            return true;
    }
}

void TFrm_XT_Welcome::RunLinkAction(const HomeLinkAction& action) {
    switch (action.kind) {
        case HomeLinkKind::RibbonCommand:
            // A greyed link can still be reached by a script; it opens nothing either way.
            if (CommandIsLive(action.component)) RunRibbonCommand(action.component);
            break;
        case HomeLinkKind::WarnList:
            OpenWarnList(action.warnKind);
            break;
        case HomeLinkKind::Notice:
            if (OpenNotice) OpenNotice(this, action.noticeKey);
            break;
        case HomeLinkKind::SyncStyles:
            // Tested from left to right: the question appears only when there are styles to take
            // over and no synchronisation is running.
            if (StyleUpdateCount > 0 && !syncing_ && AskQuestion && AskQuestion(QStringLiteral("是否确定同步打印样式？")))
                StartSyncJob();
            break;
        case HomeLinkKind::Load:
        case HomeLinkKind::Nothing:
            return;
    }
    // The window the link opened has closed: the link gives up the focus (and any
    // selection), so it is not left highlighted, nor later grey when the view loses focus.
    if (CppWebBrowser1 && CppWebBrowser1->page())
        CppWebBrowser1->page()->runJavaScript(QStringLiteral(
            "if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();"
            "if (window.getSelection) window.getSelection().removeAllRanges();"));
}

void TFrm_XT_Welcome::OpenWarnList(int kind) {
    if (OpenWarnListOf) {
        OpenWarnListOf(this, kind);
        return;
    }
    // exec() runs its own event loop, in which the dialog could be destroyed. The pointer is then
    // null, and deleting null does nothing.
    QPointer<TFrm_XT_WarnList> w = new TFrm_XT_WarnList(this);
    w->WarnKind = kind;
    w->exec();
    delete w.data();
}

// ---- print-style synchronisation ----

std::vector<PrintCfgRow> TFrm_XT_Welcome::ServerStyles() const {
    // Returns a copy, so the caller works on a fixed list while a load may replace the member.
    std::lock_guard lock(stylesLock_);
    return serverStyles_;
}

void TFrm_XT_Welcome::StartSyncJob() {
    // Tested again because the question box runs the event loop between the caller's test and this
    // one.
    if (syncing_) return;
    syncing_ = true;
    StartJob(this, [this] { SyncJob(); });
}

void TFrm_XT_Welcome::SyncJob() {
    Synchronize([this] { steps.SetWaiting(true, kSyncWaitText); });
    QString result;
    try {
        result = SyncPrintStyles();
    } catch (...) {
        result = QStringLiteral("同步失败！");
        // Counted as a local database failure, so that an exception keeps the old page.
        lastOutcome_.localDbError = true;
    }
    Synchronize([this] {
        steps.SetWaiting(false, QString());
        setEnabled(true);
        setFocus();
    });
    // An empty result is SyncPrintStyles' sign of success and gets its text only here.
    if (result.isEmpty()) result = QStringLiteral("同步成功！");
    // A template that could not be had still leaves the page with the styles
    // that were taken over; only a local database failure keeps the old page.
    if (lastOutcome_.rebuildPage()) Synchronize([this] { StartLoadJob(); });
    Synchronize([this, result] {
        // Released before the result is shown, while syncFinished is emitted only once Inform has
        // returned.
        syncing_ = false;
        ++syncRuns_;
        if (Inform) Inform(result);
        emit syncFinished(result);
    });
}

QString TFrm_XT_Welcome::SyncPrintStyles() {
    // Starts from a fresh outcome, so errors of an earlier run do not count in this one.
    lastOutcome_ = PrintSyncOutcome{};
    LocalDbConnection conn(LocalDb::PrintCfg);
    if (Status st = conn.open(); !st) {
        lastOutcome_.localDbError = true;
        lastOutcome_.detail = QString::fromStdString(st.message());
        return QStringLiteral("同步失败！");
    }
    // The qualifier picks the free function; the bare name would find this method itself.
    lastOutcome_ = qv::SyncPrintStyles(conn, ServerStyles(), gExeDir + QStringLiteral("/Print"),
                                       [this](const QString& file) { return DownloadPrintTemplate(NHP_Print, file); });
    // One failed download is enough for the failure text, even when the other templates arrived.
    return lastOutcome_.failedDownloads == 0 && !lastOutcome_.localDbError ? QString() : QStringLiteral("同步失败！");
}


}  // namespace qv
