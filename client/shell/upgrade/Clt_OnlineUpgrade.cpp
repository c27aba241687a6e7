/*
 * Runs the online upgrade on a job thread for two front ends: a window that lives mainly in the
 * tray, and a hidden child of the main window that shows a progress dialog. Each fills Source in
 * its constructor, and the start copies it into the job, which goes through RunUpgradeFrom.
 * Questions, messages and the end of the run come back through Synchronize, progress through
 * queued calls. The shared cancel flag is held by the job as well, so it outlives a widget that is
 * destroyed during the run.
 */
#include "client/shell/upgrade/Clt_OnlineUpgrade.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QSystemTrayIcon>

#include "client/core/session/Clt_DM2.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/upgrade/UpgradeSettings.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {

const QString kTrayHint = QStringLiteral("客户端升级程序");

// A whole percentage, or -1 when the size is unknown.
int Percent(std::uint64_t received, std::uint64_t total) {
    // The zero test guards the division. 1500 of 4000 bytes gives 37, and more bytes than
    // announced stay at 100.
    return total == 0 ? -1 : static_cast<int>(std::min<std::uint64_t>(100, received * 100 / total));
}

// The component's check, download and start for a source, as both upgrade
// jobs run it; a failure it did not report counts as a failed download.
UpgradeResult RunUpgradeFrom(const UpgradeSource& source, UpgradeMessages messages, const std::atomic<bool>* cancel,
                             const UpgradePrompts& prompts) {
    upgrade::Updater updater(source.settings);
    UpgradeRequest req;
    req.infoUrl = source.infoUrl.toStdString();
    req.currentBuild = source.currentBuild;
    req.downloadDir = source.downloadDir.toStdString();
    req.messages = messages;
    // A bare pointer: the job's own shared copy of the flag keeps it alive until this run returns.
    req.cancel = cancel;
    try {
        return RunUpgrade(updater, req, prompts);
    } catch (...) {
        UpgradeResult failed;
        failed.outcome = UpgradeOutcome::DownloadFailed;
        return failed;
    }
}

}  // namespace

UpgradeSource DefaultUpgradeSource() {
    UpgradeSource s;
    // The data module's address comes first; without the module, or with an empty address there,
    // one is built from the web address and the version text.
    if (Clt_DM1) s.infoUrl = Clt_DM1->AutoUpgrader1.InfoFileURL;
    if (s.infoUrl.isEmpty())
        s.infoUrl = QString::fromStdString(upgrade::UpgradeInfoUrl(gMakerWebUrl.toStdString(), VersionText().toStdString()));
    s.settings = upgrade::LoadUpdaterSettings(gExeDir + QStringLiteral("/config.ini"));
    s.downloadDir = UpgradeDownloadFolder();
    s.currentBuild = gClientBuild;
    return s;
}

QList<QIcon> UpgradeTrayPictures() {
    QList<QIcon> out;
    const QPixmap base = DrawnPixmap(IconKind::Upgrade, 24);
    for (int frame = 0; frame < 4; ++frame) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPixmap(4, 4, base);
        // A quarter ring that goes round tells that the upgrade is at work.
        QPen pen(QColor(255, 140, 0), 3, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Frame 0
        // starts at 90° and sweeps -90°, from twelve to three; each later frame starts 90° further
        // clockwise. The 3-pixel pen just fits: the ring's outer edge runs from 0 to 32.
        p.drawArc(QRectF(1.5, 1.5, 29, 29), (90 - frame * 90) * 16, -90 * 16);
        // The painter has to let go of the pixmap before the icon takes its copy.
        p.end();
        out.append(QIcon(pm));
    }
    return out;
}

// ---- the start-up's upgrade window ----

TFrm_Clt_OnlineUpgrade::TFrm_Clt_OnlineUpgrade(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Frm_Clt_OnlineUpgrade"));
    setWindowTitle(QStringLiteral("在线升级"));
    resize(294, 155);
    // rect() already has the new size here, so the move must follow the resize.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());

    ImageList1 = UpgradeTrayPictures();
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("退出系统"));
    // Qt sends a close event to a hidden window too, so leaving from the tray menu goes through
    // closeEvent as the button does.
    connect(N1, &QAction::triggered, this, &QWidget::close);
    TrayIcon1 = new QSystemTrayIcon(ImageList1.value(0), this);
    TrayIcon1->setToolTip(kTrayHint);
    TrayIcon1->setContextMenu(PopupMenu1);
    TrayIcon1->show();
    // Four frames at half a second each: the ring goes round once in two seconds.
    TrayTimer.setInterval(500);
    connect(&TrayTimer, &QTimer::timeout, this, &TFrm_Clt_OnlineUpgrade::NextTrayFrame);
    TrayTimer.start();

    // Without a tray the icon and its menu cannot be reached, so the window itself has to carry
    // the state and the exit button.
    ShowsItself = !QSystemTrayIcon::isSystemTrayAvailable();
    setWindowIcon(ImageList1.value(0));
    LB_Text = new QLabel(QStringLiteral("客户端自动在线升级中，请稍候......"), this);
    LB_Text->setAlignment(Qt::AlignCenter);
    LB_State = new QLabel(this);
    LB_State->setAlignment(Qt::AlignCenter);
    LB_State->setWordWrap(true);
    BitBtn_Exit = new QPushButton(QStringLiteral("退出系统"), this);
    connect(BitBtn_Exit, &QPushButton::clicked, this, &QWidget::close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(LB_Text);
    lay->addWidget(LB_State, 1);
    lay->addWidget(BitBtn_Exit, 0, Qt::AlignCenter);
    Source = DefaultUpgradeSource();
    // The default closes the window once the upgrade has started, which also quits the program
    // when QuitOnClose is set.
    OnStarted = [this] { close(); };
}

TFrm_Clt_OnlineUpgrade::~TFrm_Clt_OnlineUpgrade() { *cancel_ = true; }

void TFrm_Clt_OnlineUpgrade::ShowState(const QString& text) {
    TrayIcon1->setToolTip(text.isEmpty() ? kTrayHint : kTrayHint + QStringLiteral(" - ") + text);
    LB_State->setText(text);
}

void TFrm_Clt_OnlineUpgrade::NextTrayFrame() {
    // An empty list would make the modulo below divide by zero.
    if (ImageList1.isEmpty()) return;
    TrayFrame = (TrayFrame + 1) % ImageList1.size();
    TrayIcon1->setIcon(ImageList1.at(TrayFrame));
}

void TFrm_Clt_OnlineUpgrade::StartUpgrade() {
    // A call during a run does nothing, so it cannot clear a cancel meant for that run. The job's
    // last step resets running_, after which a new start is possible.
    if (running_) return;
    running_ = true;
    *cancel_ = false;
    TrayIcon1->showMessage(QStringLiteral("提示"), QStringLiteral("客户端自动在线升级中，请稍候......"),
                           QSystemTrayIcon::Information, 120000);
    if (ShowsItself) show();
    // Source and Messages are copied on the calling thread; changing the members later does not
    // affect the running job.
    StartJob(this, [this, source = Source, messages = Messages, self = QPointer<TFrm_Clt_OnlineUpgrade>(this),
                    cancel = cancel_] { UpgradeJob(source, messages, self, cancel); });
}

// Job thread. `this` is touched only inside synchronised steps, which are
// skipped once the window is gone; the progress goes through `self`.
void TFrm_Clt_OnlineUpgrade::UpgradeJob(UpgradeSource source, UpgradeMessages messages,
                                        QPointer<TFrm_Clt_OnlineUpgrade> self,
                                        std::shared_ptr<std::atomic<bool>> cancel) {
    UpgradePrompts prompts;
    prompts.ask = [](const QString& q) {
        bool yes = false;
        // The answer is written to a local by reference, which works because Synchronize returns
        // only after the step is done. A skipped step leaves it false, which counts as a no.
        Synchronize([&] { yes = ShowQuestion(q); });
        return yes;
    };
    prompts.inform = [](const QString& text) { Synchronize([text] { ShowHint(text); }); };
    // -2 is a value Percent never returns, so the first report gets through even when the size is
    // unknown (-1). The progress lambda holds this local by reference and must not be used after
    // RunUpgradeFrom returns.
    int last = -2;
    prompts.progress = [self, &last](std::uint64_t got, std::uint64_t total) {
        const int pc = Percent(got, total);
        // Reports with an unchanged percentage are dropped, so the main thread's queue is not
        // filled by every block received.
        if (pc == last) return;
        last = pc;
        // Posted to the application object, so the download does not wait for the display; self is
        // tested on the main thread, when the call is run.
        QMetaObject::invokeMethod(qApp, [self, pc] {
            if (self) self->ShowState(pc < 0 ? QString() : QStringLiteral("已下载 %1%").arg(pc));
        }, Qt::QueuedConnection);
    };
    const UpgradeResult result = RunUpgradeFrom(source, messages, cancel.get(), prompts);
    Synchronize([this, result] {
        LastResult = result;
        running_ = false;
        // The messages are off; a form that shows itself still says where the run ended.
        const bool failed = result.outcome != UpgradeOutcome::Started;
        ShowState(ShowsItself && failed ? result.message : QString());
        if (failed) LB_Text->setText(QStringLiteral("客户端在线升级未完成。"));
        // Comes last, after the result and running_ are set, because the handler may close the
        // window.
        if (result.outcome == UpgradeOutcome::Started && OnStarted) OnStarted();
    });
}

// The cancel goes out before anything else, so a running download is told to stop as soon as
// closing is asked for.
void TFrm_Clt_OnlineUpgrade::closeEvent(QCloseEvent* e) {
    *cancel_ = true;
    QWidget::closeEvent(e);
    if (!e->isAccepted()) return;
    TrayTimer.stop();
    // Closing does not destroy the window or its tray icon, so the icon is taken away by hand.
    TrayIcon1->hide();
    if (QuitOnClose) QCoreApplication::quit();
}

// A plain QWidget, unlike a dialog, does not close on Escape by itself.
void TFrm_Clt_OnlineUpgrade::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- the ribbon's 在线升级 ----

TOnlineUpgradeCheck::TOnlineUpgradeCheck(QWidget* mainWindow) : QWidget(mainWindow) {
    setObjectName(QStringLiteral("OnlineUpgradeCheck"));
    // An explicit hide keeps the widget from appearing when its parent is shown.
    hide();
    Source = DefaultUpgradeSource();
    Ask = [](const QString& q) { return ShowQuestion(q); };
    Inform = [](const QString& t) { ShowHint(t); };
}

TOnlineUpgradeCheck::~TOnlineUpgradeCheck() {
    *cancel_ = true;
    // The dialog's parent is the main window, not this object, so it is not deleted along with it.
    // A pointer that is already null does no harm.
    delete progress_.data();
}

// One object serves one run: the job's last step schedules its deletion.
void TOnlineUpgradeCheck::Start() {
    StartJob(this, [this, source = Source, messages = Messages, self = QPointer<TOnlineUpgradeCheck>(this),
                    cancel = cancel_] { Job(source, messages, self, cancel); });
}

// The bar is set directly: the dialog's own setValue runs the event loop for a
// modal dialog, and the end of the run (which deletes the dialog) could come in
// there, under the dialog's feet.
void TOnlineUpgradeCheck::ShowProgress(std::uint64_t received, std::uint64_t total) {
    if (!bar_) return;
    const int pc = Percent(received, total);
    // A range of 0 to 0 makes the bar a moving busy sign, used while the size is unknown.
    bar_->setMaximum(pc < 0 ? 0 : 100);
    if (pc >= 0) bar_->setValue(pc);
}

// Job thread, as the upgrade window's job.
void TOnlineUpgradeCheck::Job(UpgradeSource source, UpgradeMessages messages, QPointer<TOnlineUpgradeCheck> self,
                              std::shared_ptr<std::atomic<bool>> cancel) {
    UpgradePrompts prompts;
    prompts.ask = [this](const QString& q) {
        bool yes = false;
        // Without an Ask handler the answer is no.
        Synchronize([&] { yes = Ask && Ask(q); });
        return yes;
    };
    prompts.inform = [this](const QString& text) {
        Synchronize([this, text] {
            // The progress dialog goes before the message appears; the guarded pointer then turns
            // null, so the later deletes find nothing.
            delete progress_.data();
            if (Inform) Inform(text);
        });
    };
    prompts.downloading = [this] {
        Synchronize([this] {
            progress_ = new QProgressDialog(QStringLiteral("正在下载升级程序，请稍候......"), QStringLiteral("取消"), 0,
                                            100, parentWidget());
            progress_->setWindowTitle(QStringLiteral("在线升级"));
            progress_->setWindowModality(Qt::WindowModal);
            // By default the dialog would hold itself back for some seconds; 0 shows it at once.
            progress_->setMinimumDuration(0);
            // The dialog gets a bar of this class's own, so that ShowProgress can reach it without
            // the dialog's setValue.
            bar_ = new QProgressBar(progress_);
            bar_->setRange(0, 100);
            progress_->setBar(bar_);
            // Cancelling only raises the flag; the job goes on until the updater reads it and
            // returns.
            connect(progress_, &QProgressDialog::canceled, this, [c = cancel_] { *c = true; });
            progress_->show();
        });
    };
    int last = -2;
    prompts.progress = [self, &last](std::uint64_t got, std::uint64_t total) {
        const int pc = Percent(got, total);
        if (pc == last) return;
        last = pc;
        QMetaObject::invokeMethod(qApp, [self, got, total] {
            if (self) self->ShowProgress(got, total);
        }, Qt::QueuedConnection);
    };
    const UpgradeResult result = RunUpgradeFrom(source, messages, cancel.get(), prompts);
    Synchronize([this, result] {
        // The dialog is removed first, so OnStarted does not run under a modal window. The result
        // is stored before the handler is called. deleteLater waits for the event loop, so the
        // members stay valid to the end of this step; the handler itself must not delete the
        // object directly.
        delete progress_.data();
        LastResult = result;
        finished_ = true;
        if (result.outcome == UpgradeOutcome::Started && OnStarted) OnStarted();
        deleteLater();
    });
}

}  // namespace qv
