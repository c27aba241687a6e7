// The windows of the shell, wired as the program wires them, in a main window
// of 1280 × 800 against the real server: 升级日志, 系统设置 and a reminder list
// open at three quarters of the child area (at least their minimum of
// 835 × 500), with their content inside them.
//
// With QV_SCREENSHOT_DIR set they are saved there as pictures: the whole screen
// on a real display (xvfb-run), each window's own painting on the offscreen one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <algorithm>

#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/shell/home/Clt_UpdateLog.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/home/XT_Welcome.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/shell/startup/StartupLogic.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/ChildSizes.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

// Opens the shell's windows one after another in a real main window and measures their frames,
// contents and column headers. The fixture first fills a temporary program directory, then starts
// the data module, the shell and the main window, and takes them down in reverse. A modal window
// holds the call that opens it, so its checks run in a callback given to OnNextModal beforehand,
// and a flag shows afterwards that the callback met its window. The text helpers make failed
// comparisons readable.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {
// Size first, then position: a 960 × 600 rectangle at (10, 20) reads "960x600+10+20".
std::string Text(const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}
std::string Text(const QSize& s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }
}  // namespace

namespace {


// Every visible column header of the grid wide enough for its whole caption (the
// indicator column's is not a column's).
void ExpectWholeHeaders(DataGrid* grid, const char* which) {
    QHeaderView* header = grid->view()->header();
    QAbstractItemModel* model = grid->view()->model();
    int checked = 0;
    // Starts at 1 because section 0 is the indicator column.
    for (int i = 1; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        const QString caption = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.isEmpty()) continue;
        const QVariant font = model->headerData(i, Qt::Horizontal, Qt::FontRole);
        // The model may give a header its own font. Measuring with the header's general font would
        // then give the wrong width, for instance for a bold caption.
        const QFont f = font.isValid() ? font.value<QFont>() : header->font();
        const int needed = QFontMetrics(f).horizontalAdvance(caption);
        // The bare text width is the limit, without margins: a caption of 60 pixels passes at 60
        // and fails at 59.
        EXPECT_GE(header->sectionSize(i), needed) << which << ": " << caption.toStdString();
        ++checked;
    }
    // Without this, a grid whose columns are all hidden or without caption would pass with nothing
    // measured.
    EXPECT_GT(checked, 0) << which;
}

class ChildWindowSizes : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(programDir.isValid());
        // Set before the copies below, which take their target from it.
        gExeDir = programDir.path();
        // The local databases: the lists' default columns come from them.
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            const QString target = gExeDir + u'/' + QString::fromLatin1(db);
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), target));
            // QFile::copy carries the permissions over, so a read-only source would leave a
            // database that cannot be written.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
        QString failure;
        ASSERT_TRUE(StartDataModule(&failure)) << failure.toStdString();
        const QString log = QStringLiteral("WQ_updatelog") + VersionText() + QStringLiteral(".txt");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SOURCE_DIR "/resources/") + log, gExeDir + u'/' + log));
        StartShell();
        main = std::make_unique<TFrm_Main>();
        // The global only points at the window; the fixture's unique_ptr owns it.
        Frm_Main = main.get();
        main->setGeometry(0, 0, 1280, 800);
        main->show();
        ASSERT_TRUE(WaitFor([&] { return main->LockTM.isActive() && main->isEnabled(); }, 60000));
        // The home page is the one page expected at the start. Waiting for its jobs too keeps them
        // from running into the test's own steps.
        ASSERT_TRUE(WaitFor([&] { return main->cxPageControl1->count() == 1 && idle(); }, 60000));
        ASSERT_EQ(main->MdiArea->width(), 1280);
    }
    void TearDown() override {
        // The window goes first, while the shell and the data module it was started on still
        // exist.
        CloseMainWindow(main);
        StopShell();
        delete Clt_DM1;
        // Cleared so that no later code finds a pointer to the deleted module.
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    bool idle() { return RunningJobCount(main.get()) == 0 && main->isEnabled(); }
    // Searches the child windows by type, so the order of opening does not matter; null when no
    // home page is open.
    TFrm_XT_Welcome* homePage() const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (auto* w = qobject_cast<TFrm_XT_Welcome*>(s->widget())) return w;
        return nullptr;
    }
    void shot(QWidget* window, const QString& name) {
        SaveShot(main.get(), name, ShotOf::Screen);
        SaveShot(window, name + QStringLiteral("_window"));
    }

    QTemporaryDir programDir;
    std::unique_ptr<TFrm_Main> main;
};

}  // namespace

TEST_F(ChildWindowSizes, UpgradeLogFillsTheChildAreaSettingsAndAReminderListThreeQuarters) {
    QMdiArea* area = main->MdiArea;
    EXPECT_EQ(QSize(gMainClientWidth, gMainClientHeight), area->size());

    // 升级日志: a child window, its text box filling it and nothing of it outside.
    main->dxRibbon1->action(QStringLiteral("dxBarLargeButton18"))->trigger();
    QMdiSubWindow* logFrame = area->currentSubWindow();
    ASSERT_NE(logFrame, nullptr);
    // Tells the new window from the home page, which is a child window of the same area.
    ASSERT_EQ(logFrame->windowTitle(), QStringLiteral("升级日志"));
    // Lets pending resize and layout events through before anything is measured.
    QCoreApplication::processEvents();
    EXPECT_FALSE(logFrame->isMaximized());
    // Measured against FullSize, unlike the two modal windows below, which are held to ChildSize.
    EXPECT_EQ(logFrame->size(), FullSize(area));
    EXPECT_TRUE(area->rect().contains(logFrame->geometry())) << Text(logFrame->geometry());
    auto* log = qobject_cast<TFrm_Clt_UpdateLog*>(logFrame->widget());
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(logFrame->rect().contains(log->geometry())) << Text(log->geometry()) << " in " << Text(logFrame->size());
    // Equal rectangles mean that the text box starts at (0, 0) and leaves no margin on any side.
    EXPECT_EQ(log->RichEdit1->geometry(), log->rect());
    EXPECT_TRUE(log->RichEdit1->verticalScrollBar()->isVisible());
    shot(logFrame, QStringLiteral("upgrade_log"));
    logFrame->close();
    // Only the home page is left once the log has gone.
    ASSERT_TRUE(WaitFor([&] { return area->subWindowList().size() == 1; }));

    // 系统设置: modal, both tabs, every header whole.
    bool sawSettings = false;
    // Registered before the trigger, which does not return until the dialog is closed.
    OnNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<TFrm_Clt_SysCfg*>(w);
        // Another window leaves sawSettings false, and the check after the trigger reports it.
        if (!dlg) return;
        sawSettings = true;
        const bool loaded = WaitFor(
            [&] { return dlg->FDM_Master1.recordCount() > 0 && dlg->FDM_Master2.recordCount() > 0 &&
                         dlg->isEnabled() && RunningJobCount(dlg) == 0; },
            60000);
        // EXPECT rather than ASSERT: an ASSERT would leave the callback before reject() and the
        // dialog would stay open.
        EXPECT_TRUE(loaded);
        EXPECT_EQ(dlg->size(), ChildSize(area));
        ExpectWholeHeaders(dlg->cxGDBTV_M1, "功能设置");
        shot(dlg, QStringLiteral("settings_functions"));
        // The second grid is measured only after its tab is shown and the events are processed, so
        // that its columns have their final widths.
        dlg->PageControl1->setCurrentWidget(dlg->TabSheet2);
        QCoreApplication::processEvents();
        ExpectWholeHeaders(dlg->cxGDBTV_M2, "编号设置");
        shot(dlg, QStringLiteral("settings_numbering"));
        dlg->reject();
    });
    main->dxRibbon1->action(QStringLiteral("B_S_SysSet"))->trigger();
    EXPECT_TRUE(sawSettings);
    ASSERT_TRUE(WaitFor([&] { return idle(); }, 60000));

    // A reminder list from the home page.
    TFrm_XT_Welcome* home = homePage();
    ASSERT_NE(home, nullptr);
    bool sawList = false;
    OnNextModal([&](QWidget* w) {
        auto* list = qobject_cast<TFrm_XT_WarnList*>(w);
        if (!list) return;
        sawList = true;
        // Waits for an open table, not for rows as the settings do, so a list without reminders
        // passes as well.
        EXPECT_TRUE(WaitFor([&] { return list->FDM_Master1.isOpen() && list->isEnabled() && RunningJobCount(list) == 0; },
                            60000));
        EXPECT_EQ(list->size(), ChildSize(area));
        ExpectWholeHeaders(list->cxGrid1, "收费提醒");
        shot(list, QStringLiteral("reminder_list"));
        list->SpBtClose->click();
    });
    // Returns only after the callback has clicked the close button, so sawList is final on the
    // next line.
    home->OpenWarnList(5);
    EXPECT_TRUE(sawList);
}
