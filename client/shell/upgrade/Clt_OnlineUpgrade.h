#pragma once
// The online upgrade. TFrm_Clt_OnlineUpgrade is the program's only window in
// a run whose server is newer than the client: never shown, it keeps an
// animated tray icon ("客户端升级程序", menu "退出系统") while the upgrade
// component checks, downloads and, once the setup program is verified,
// starts it, with every message of the component switched off.
// TOnlineUpgradeCheck is the ribbon's 在线升级: the same component with the
// question before upgrading and the no-file and no-update messages on.
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "client/shell/upgrade/UpgradeFlow.h"
#include "client/platform/upgrade/Updater.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QProgressBar;
class QProgressDialog;
class QSystemTrayIcon;

namespace qv {

// Where this installation looks for updates and how it checks them.
struct UpgradeSource {
    QString infoUrl;                      // the data module's address, or built from gMakerWebUrl
    upgrade::UpdaterSettings settings;    // config.ini: public key, time-out
    QString downloadDir;
    std::int64_t currentBuild = 0;
};
UpgradeSource DefaultUpgradeSource();

class TFrm_Clt_OnlineUpgrade : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_Clt_OnlineUpgrade(QWidget* owner = nullptr);
    ~TFrm_Clt_OnlineUpgrade() override;

    QSystemTrayIcon* TrayIcon1 = nullptr;
    // Without a notification area the icon cannot be seen, so the form shows
    // itself instead: the text, the progress and "退出系统".
    bool ShowsItself = false;
    QLabel* LB_Text = nullptr;
    QLabel* LB_State = nullptr;
    QPushButton* BitBtn_Exit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;  // 退出系统
    QTimer TrayTimer;       // 500 ms, the next picture
    QList<QIcon> ImageList1;
    int TrayFrame = 0;

    UpgradeMessages Messages = 0;  // every message switched off
    UpgradeSource Source;
    // Closing the window ends the program (it is the program's main window).
    bool QuitOnClose = true;
    // What happens once the verified setup program runs: the program ends.
    std::function<void()> OnStarted;

    // The component's check, download and start on a job.
    void StartUpgrade();
    bool Running() const { return running_; }
    UpgradeResult LastResult;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void NextTrayFrame();
    void ShowState(const QString& text);
    void UpgradeJob(UpgradeSource source, UpgradeMessages messages, QPointer<TFrm_Clt_OnlineUpgrade> self,
                    std::shared_ptr<std::atomic<bool>> cancel);

    // Shared with the job, which may outlive the window.
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    bool running_ = false;
};

// The ribbon command's run: a hidden helper of the main window that lives
// until the run ends.
class TOnlineUpgradeCheck : public QWidget {
    Q_OBJECT
public:
    explicit TOnlineUpgradeCheck(QWidget* mainWindow);
    ~TOnlineUpgradeCheck() override;

    UpgradeSource Source;
    UpgradeMessages Messages = kRibbonUpgradeMessages;
    std::function<void()> OnStarted;  // the main window closes
    // The prompts (tests replace them); defaults: the "询问" and "提示" boxes.
    std::function<bool(const QString&)> Ask;
    std::function<void(const QString&)> Inform;

    void Start();
    UpgradeResult LastResult;
    bool Finished() const { return finished_; }

private:
    void Job(UpgradeSource source, UpgradeMessages messages, QPointer<TOnlineUpgradeCheck> self,
             std::shared_ptr<std::atomic<bool>> cancel);
    void ShowProgress(std::uint64_t received, std::uint64_t total);

    QPointer<QProgressDialog> progress_;
    QPointer<QProgressBar> bar_;  // the dialog's own
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    bool finished_ = false;
};

// The animation pictures of the tray icon.
QList<QIcon> UpgradeTrayPictures();

}  // namespace qv
