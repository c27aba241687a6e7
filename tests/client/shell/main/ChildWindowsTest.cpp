// The main window's child area: its size as the windows read it, the size a
// module window opens at, and the home page that no frame control closes.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShowEvent>
#include <algorithm>

#include "client/core/jobs/WindowHelpers.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/main/ShellRules.h"
#include "client/platform/widgets/PageStrip.h"
#include "tests/support/client/ChildSizes.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"

using namespace qv;

// gtest finds this printer by argument-dependent lookup, so it stays in QSize's own namespace, the
// global one. Inside the unnamed namespace below, a failed size check would not use it. A size
// prints as 1280x800.
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace {

// The first show of the main window starts its session load. The empty override keeps the load out
// of these tests, which only need the window's layout and its child windows.
class MainWithoutLoad : public TFrm_Main {
public:
    void StartLoadJob() override {}
};

// A module dialog sizing itself on show as the client's dialogs do.
class SizedDialog : public QDialog {
public:
    // The size the dialog had once both sizing helpers had run. The test copies it out before the
    // dialog goes.
    QSize shownAt;

protected:
    // The base handler runs first, then the two helpers in turn, and the size is read only after
    // both, so a raise to the minimum is included in what the test compares.
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        SetChildFormSize(this);
        EnsureMinFormSize(this);
        shownAt = size();
        // The accept waits for the event loop, because exec() has not entered its own loop yet
        // while the show event runs. Without it exec() would never return and the test would hang.
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// A module window as the program's are: its close removes its tab.
class ChildWindow : public QWidget {
protected:
    // The tab is looked up by the window's title, so the title has to be the caption its tab was
    // opened with.
    void closeEvent(QCloseEvent* e) override {
        QWidget::closeEvent(e);
        SelectOrCloseTab(false, windowTitle());
    }
};

// The widget has no parent here. Its caption is the key for everything that follows: the tab,
// subWindow() and the close above all go by it.
QWidget* MakeChild(const QString& caption) {
    auto* w = new ChildWindow;
    w->setWindowTitle(caption);
    w->resize(260, 215);  // smaller than any window of the program
    return w;
}


class ChildArea : public ProgramFolder {
protected:
    // The role, rights and session flags are set before the window is built, so that commands are
    // not refused for want of a right. The client sizes start at 0, so a later match with the
    // child area shows that the window wrote them.
    void SetUp() override {
        ProgramFolder::SetUp();
        gRoleName = QStringLiteral("管理员权限");
        gRightDetail.clear();
        gConnected = gLoggedIn = true;
        gMainClientWidth = gMainClientHeight = 0;
        main = std::make_unique<MainWithoutLoad>();
        Frm_Main = main.get();
        main->resize(1280, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Being exposed does not mean being laid out. The child area spans the whole width of the
        // window, so a width of 1280 tells that the resize has reached it.
        ASSERT_TRUE(WaitFor([&] { return main->MdiArea->width() == 1280; }));
    }
    // Registrations outlive a test, while their lambdas hold references to its locals, so they are
    // removed first. The global pointer is then cleared before the window is destroyed, and
    // nothing run by the destruction can find it through Frm_Main.
    void TearDown() override {
        for (const ModuleCommand& c : ModuleCommands()) UnregisterModuleWindow(c.component);
        UnregisterModuleWindow(QStringLiteral("TFrm_XT_Welcome"));
        Frm_Main = nullptr;
        main.reset();
        ProgramFolder::TearDown();
    }
    QStringList pages() const {
        QStringList out;
        for (int i = 0; i < main->cxPageControl1->count(); ++i) out << main->cxPageControl1->caption(i);
        return out;
    }
    // Gives the first frame with this title, or null when there is none. The tests also wait on
    // the null to learn that a closed window is really gone.
    QMdiSubWindow* subWindow(const QString& caption) const {
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (s->windowTitle() == caption) return s;
        return nullptr;
    }
    std::unique_ptr<MainWithoutLoad> main;
};

}  // namespace

TEST_F(ChildArea, ModuleWindowsFillTheChildAreaAndTheirDialogsThreeQuarters) {
    QMdiArea* area = main->MdiArea;
    // What the windows read is the child area itself, from the first show on.
    EXPECT_EQ(QSize(gMainClientWidth, gMainClientHeight), area->size());
    EXPECT_LT(area->height(), 800 - 100) << "the ribbon, page strip and status bar take their part";

    // As in the program: the home page is open, maximised.
    RegisterModuleWindow(QStringLiteral("TFrm_XT_Welcome"),
                         ChildModuleWindow([](QWidget*) { return MakeChild(QString::fromUtf8(kHomePageCaption)); }));
    main->OpenHomePage();
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton18"),
                         ChildModuleWindow([](QWidget*) { return MakeChild(QStringLiteral("升级日志")); }));
    SizedDialog* dialog = nullptr;
    QSize dialogSize;
    // The dialog lives on the stack of this call, so its size is copied out before it is
    // destroyed. Qt::Dialog is passed along with the parent because setParent() with the owner
    // alone would turn the dialog into an embedded child widget.
    RegisterModuleWindow(QStringLiteral("B_S_SysSet"), ModalModuleWindow([&](QWidget* owner) {
                                                                        SizedDialog dlg;
                                                                        dlg.setParent(owner, Qt::Dialog);
                                                                        dialog = &dlg;
                                                                        dlg.exec();
                                                                        dialogSize = dlg.shownAt;
                                                                        dialog = nullptr;
                                                                        return 0;
                                                                    }));
    main->RunModuleCommand(QStringLiteral("dxBarLargeButton18"));
    QMdiSubWindow* log = subWindow(QStringLiteral("升级日志"));
    ASSERT_NE(log, nullptr);
    // The home page is maximised beside it, and a child area can pass that state on to the next
    // window it activates. The new window must open in its normal state at the full size instead.
    EXPECT_FALSE(log->isMaximized());
    EXPECT_EQ(log->size(), FullSize(area));
    EXPECT_TRUE(area->rect().contains(log->geometry())) << "the whole window inside the child area";
    main->RunModuleCommand(QStringLiteral("B_S_SysSet"));
    EXPECT_EQ(dialogSize, ChildSize(area));

    // A larger main window: the next window follows the child area it has now.
    log->close();
    // The frame goes only once events are processed. Without the wait, the later lookup by the
    // same caption could find the old window instead of one sized for the larger area.
    ASSERT_TRUE(WaitFor([&] { return subWindow(QStringLiteral("升级日志")) == nullptr; }));
    main->resize(1600, 1000);
    ASSERT_TRUE(WaitFor([&] { return area->width() == 1600; }));
    // The division comes first and drops the remainder: a height of 668 gives 167 * 3 = 501 and
    // passes, while 667 gives 166 * 3 = 498 and fails.
    EXPECT_GT(area->height() / 4 * 3, 500) << "three quarters, above the minimum this time";
    EXPECT_EQ(QSize(gMainClientWidth, gMainClientHeight), area->size());
    main->RunModuleCommand(QStringLiteral("dxBarLargeButton18"));
    log = subWindow(QStringLiteral("升级日志"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->size(), FullSize(area));
    EXPECT_TRUE(area->rect().contains(log->geometry())) << "the whole window inside the child area";
    main->RunModuleCommand(QStringLiteral("B_S_SysSet"));
    EXPECT_EQ(dialogSize, ChildSize(area));
}

TEST_F(ChildArea, TheHomePageStaysOpenWhateverClosesItsFrame) {
    const QString home = QString::fromUtf8(kHomePageCaption);
    RegisterModuleWindow(QStringLiteral("TFrm_XT_Welcome"), ChildModuleWindow([&](QWidget*) { return MakeChild(home); }));
    main->OpenHomePage();
    // A QPointer turns null when its object is deleted, so the checks after each close can tell a
    // surviving frame from a destroyed one without touching freed memory.
    QPointer<QMdiSubWindow> frame = subWindow(home);
    ASSERT_TRUE(frame);
    RegisterModuleWindow(QStringLiteral("dxBarLargeButton18"),
                         ChildModuleWindow([](QWidget*) { return MakeChild(QStringLiteral("升级日志")); }));

    // The entry is found by its text, in English or Chinese, after the mnemonic mark is removed:
    // "&Close" is compared as "Close". The cast on the last return gives both returns the same
    // type, which the lambda's deduced return type requires.
    const auto systemMenuClose = [&] {
        for (QAction* a : frame->systemMenu()->actions()) {
            const QString text = a->text().remove(u'&');
            if (text == QLatin1String("Close") || text.startsWith(QStringLiteral("关闭"))) return a;
        }
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(systemMenuClose(), nullptr);
    const std::vector<std::pair<const char*, std::function<void()>>> closers = {
        {"the frame's own close (×)", [&] { frame->close(); }},
        {"the system menu's close", [&] { systemMenuClose()->trigger(); }},
        {"the child area's close of the active window", [&] {
             // The command run just before has opened another window, so the home page is made the
             // active one first. Otherwise this would close the wrong window.
             main->MdiArea->setActiveSubWindow(frame);
             main->MdiArea->closeActiveSubWindow();
         }},
        {"the child area's close of every window", [&] { main->MdiArea->closeAllSubWindows(); }},
    };
    for (const auto& [what, close] : closers) {
        SCOPED_TRACE(what);
        main->RunModuleCommand(QStringLiteral("dxBarLargeButton18"));
        ASSERT_NE(subWindow(QStringLiteral("升级日志")), nullptr);
        frame->showMaximized();
        close();
        // A window deleted on close goes only when its deferred delete is handled. Sending those
        // events now makes the next check see a frame that was merely waiting to be destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->widget()->windowTitle(), home);
        EXPECT_EQ(pages().value(0), home);
        // Another window still closes as before.
        if (QMdiSubWindow* other = subWindow(QStringLiteral("升级日志"))) other->close();
        // Closing every window has already taken the other one along, hence the null test above.
        // The wait lets the next round open a new one.
        ASSERT_TRUE(WaitFor([&] { return subWindow(QStringLiteral("升级日志")) == nullptr; }));
    }
    // Opening it again brings up the one home page.
    main->OpenHomePage();
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(pages(), QStringList{home});
}
