#include "client/shell/main/Main.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "client/core/requests/BillRequests.h"
#include "client/core/jobs/Closures.h"
#include "client/core/session/Clt_DM2.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/system/FolderTree.h"
#include "client/core/session/Globals.h"
#include "client/platform/system/IdleTime.h"
#include "client/core/jobs/Jobs.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/startup/SessionSettings.h"
#include "client/shell/startup/ShellExit.h"
#include "client/shell/startup/ShellPictures.h"
#include "client/shell/main/ShellRules.h"
#include "client/shell/startup/ShellWidgets.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {
// The home page registers its window under this name when it exists.
const QString kHomePageComponent = QString::fromLatin1(kHomePageWindow);
const QString kHomePage = QString::fromUtf8(kHomePageCaption);
}  // namespace

TFrm_Main::TFrm_Main(QWidget* parent) : QMainWindow(parent), steps_(this) {
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(ApplicationTitle());
    setWindowIcon(ProgramIcon());
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(12);
    setFont(f);
    setMinimumSize(835, 500);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    dxRibbon1 = new Ribbon(central);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    v->addWidget(dxRibbon1);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(QColor(171, 198, 230));
    // A window opens at its own size even while another one is maximised.
    MdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    MdiArea->installEventFilter(this);
    v->addWidget(MdiArea, 1);
    cxPageControl1 = new PageStrip(central);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setMdiArea(MdiArea);
    cxPageControl1->setFixedHeight(20);
    cxPageControl1->setCloseHook([this](int index) { return cxPageControl1CanClose(index); });
    // A page that becomes current brings its window up (minimised ones maximised): the strip does it.
    v->addWidget(cxPageControl1);
    setCentralWidget(central);

    cxImgs_Tree = {DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)};
    cxImgs_Toolbar = {DrawnIcon(IconKind::Refresh),       DrawnIcon(IconKind::Search),  DrawnIcon(IconKind::Clear),
                      DrawnIcon(IconKind::Close),         DrawnIcon(IconKind::ImportOwners), DrawnIcon(IconKind::OwnerPictures),
                      DrawnIcon(IconKind::ImportItems),   DrawnIcon(IconKind::ImportReceipts), DrawnIcon(IconKind::Owner),
                      DrawnIcon(IconKind::Staff),         DrawnIcon(IconKind::ProgramFolder), DrawnIcon(IconKind::Exit)};

    BuildRibbon();
    BuildStatusBar();

    LockTM.setInterval(10000);
    connect(&LockTM, &QTimer::timeout, this, &TFrm_Main::LockTMTimer);
    inputIdle_ = std::make_unique<InputIdleTracker>();
    sessionIdle_ = std::make_unique<SessionIdleTime>(inputIdle_.get());
    idle_ = sessionIdle_.get();
}

TFrm_Main::~TFrm_Main() {
    if (Frm_Main == this) Frm_Main = nullptr;
}

void TFrm_Main::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!firstShow_) return;
    firstShow_ = false;
    StartLoadJob();
}

// ---- session load ----

void TFrm_Main::StartLoadJob() {
    const int reload = ReloadFlag;
    StartJob(this, [this, reload] { LoadJob(reload); });
}

void TFrm_Main::LoadJob(int reloadFlag) {
    RunLoadJob(
        steps_,
        [this, reloadFlag] {
            // The session's texts change on the main thread: a print or a caption may read them
            // at any moment (a reload runs while the window is in use).
            LoadUserInfo(NHP_SysSet, FDM_SysSet, NHP_SmsCfg, FDM_SmsCfg,
                         [](const std::function<void()>& step) { Synchronize(step); });
            Synchronize([this] { RefreshCaptionAndStatus(); });
            // A new session only: a reload of the same operator keeps its defaults and home page.
            if (reloadFlag == 0) {
                LoadReceiptDefaults(NHP_DefaultData, FDM_DefaultData);
                Synchronize([this] { OpenHomePage(); });
            }
        },
        gTextLoading, 1);
}

void TFrm_Main::RefreshCaptionAndStatus() {
    setWindowTitle(MainCaption(gSoftwareTitle));
    const QStringList texts = StatusPanelTexts(QDate::currentDate(), gExeDir, gAccountName, gOperatorName, gRoleName);
    for (int i = 1; i < StatusPanels.size() && i < texts.size(); ++i) StatusPanels[i]->setText(texts[i]);
    LockTM.start();
}

void TFrm_Main::OpenHomePage() {
    // The home page window comes with its own module; until it registers,
    // there is nothing to open here.
    const ModuleWindow* home = RegisteredModuleWindow(kHomePageComponent);
    if (SelectChildWindow(kHomePage)) {
        // Open since an earlier session: its counts and notices are read again for this one.
        if (home && home->restart && homeFrame_ && homeFrame_->widget()) home->restart(homeFrame_->widget());
        return;
    }
    if (!home || !home->create) return;
    if (QWidget* w = home->create(this)) {
        QMdiSubWindow* s = ShowChildWindow(w);
        // Open for the whole run: its frame's ×, system menu and the child area's closes are refused.
        homeFrame_ = s;
        s->installEventFilter(this);
        s->showMaximized();
        AddChildTab(s);
    }
}

// ---- child windows ----

bool TFrm_Main::SelectChildWindow(const QString& caption) {
    bool found = false;
    if (caption != kHomePage) found = cxPageControl1->selectPage(caption);
    for (QMdiSubWindow* s : MdiArea->subWindowList()) {
        if (s->windowTitle() != caption) continue;
        if (s->isMinimized()) {
            s->showMaximized();
        } else {
            MdiArea->viewport()->setUpdatesEnabled(false);
            s->show();
            MdiArea->setActiveSubWindow(s);
            MdiArea->viewport()->setUpdatesEnabled(true);
        }
        return true;
    }
    return found;
}

QMdiSubWindow* TFrm_Main::ShowChildWindow(QWidget* window) {
    QMdiSubWindow* s = MdiArea->addSubWindow(window);
    s->setAttribute(Qt::WA_DeleteOnClose);
    // Every module window opens at the size of the child area, frame included, and no
    // smaller than the windows' minimum (dialogs opened from them take three quarters).
    s->resize(gMainClientWidth, gMainClientHeight);
    EnsureMinFormSize(s);
    // At the area's top left: its own placement puts it beside a maximised home page,
    // partly outside.
    s->move(0, 0);
    s->show();
    MdiArea->setActiveSubWindow(s);
    return s;
}

void TFrm_Main::AddChildTab(QMdiSubWindow* window) {
    // The window just opened, not the child area's current one: that is none while the main
    // window is not the active window (just after the login dialog closes).
    if (!window) return;
    NewTabSheet = cxPageControl1->addPage(window);
}

QStringList TFrm_Main::ChildCaptions() const {
    QStringList out;
    for (QMdiSubWindow* s : MdiArea->subWindowList()) out.append(s->windowTitle());
    return out;
}

bool TFrm_Main::cxPageControl1CanClose(int) {
    // The strip never removes a tab itself: the window closes, and its end removes the tab.
    QMdiSubWindow* active = MdiArea->currentSubWindow();
    if (active && active->windowTitle() != kHomePage) active->close();
    return false;
}

// ---- window commands ----

void TFrm_Main::dxBarLargeButton1Click() { MdiArea->cascadeSubWindows(); }

void TFrm_Main::dxBarLargeButton2Click() { MdiArea->tileSubWindows(); }

void TFrm_Main::dxBarLargeButton3Click() {
    // The minimised windows in a row along the bottom of the child area.
    int x = 0;
    const int bottom = MdiArea->viewport()->height();
    for (QMdiSubWindow* s : MdiArea->subWindowList()) {
        if (!s->isMinimized()) continue;
        s->move(x, bottom - s->height());
        x += s->width();
    }
}

void TFrm_Main::dxBarLargeButton4Click() {
    if (!ShowQuestion(QStringLiteral("是否确定全部关闭当前子窗口？"))) return;
    const QList<QMdiSubWindow*> list = MdiArea->subWindowList();
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i]->windowTitle() != kHomePage) list[i]->close();
}

void TFrm_Main::dxBarLargeButton5Click() {
    const QList<QMdiSubWindow*> list = MdiArea->subWindowList();
    for (int i = list.size() - 1; i >= 0; --i)
        if (!list[i]->isMinimized() && list[i]->windowTitle() != kHomePage) list[i]->showMinimized();
    cxPageControl1->selectPage(kHomePage);
}

// ---- resize and exit ----

void TFrm_Main::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    const QVector<int> widths = StatusPanelWidths(frameGeometry().width());
    for (int i = 0; i < StatusPanels.size() && i < widths.size(); ++i) StatusPanels[i]->setFixedWidth(widths[i]);
}

bool TFrm_Main::eventFilter(QObject* watched, QEvent* e) {
    // Taken from the child area itself: this window's own resize comes before its layout
    // has given the child area its new size, and the ribbon can change it alone.
    if (watched == MdiArea && e->type() == QEvent::Resize) {
        gMainClientWidth = MdiArea->width();
        gMainClientHeight = MdiArea->height();
    } else if (watched == homeFrame_ && e->type() == QEvent::Close) {
        e->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFrm_Main::closeEvent(QCloseEvent* e) {
    // The window stays: the exit job ends the program.
    e->ignore();
    if (exiting_) return;
    LockTM.stop();
    if (ExitWithoutQuestion || ShowQuestion(QStringLiteral("是否确定退出系统？"))) {
        StartExitJob();
        return;
    }
    LockTM.start();
}

void TFrm_Main::StartExitJob() {
    exiting_ = true;
    StartJob(this, [this] { ExitJob(); });
}

void TFrm_Main::ExitJob() {
    try {
        _di_TThreadProcedure wait;
        Synchronize(MakeSyncProcedure2(wait, [this](bool on, QString t) { steps_.SetWaiting(on, t); }, true,
                                       gTextExiting));
        SendLogout(NHP_User);
        DeleteTmpFolder();
    } catch (...) {
    }
    try {
        _di_TThreadProcedure off;
        Synchronize(MakeSyncProcedure2(off, [this](bool on, QString t) { steps_.SetWaiting(on, t); }, false, QString()));
    } catch (...) {
    }
    Synchronize([this] { FinishExit(); });
}

void TFrm_Main::FinishExit() {
    if (Clt_DM1) {
        try {
            Clt_DM1->CloseLocalData();
        } catch (...) {
        }
    }
    TerminateApplication();
}

void TFrm_Main::DeleteTmpFolder() { RemoveFolderTree(gExeDir, QStringLiteral("Tmp")); }

}  // namespace qv
