// The main window: ribbon, commands and their refusals, child windows and
// the page strip, session commands, the idle lock, caption, status and exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

#include "client/platform/widgets/ApplicationMenu.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/FakeServer.h"
#include "client/platform/system/IdleTime.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/main/ShellRules.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "client/shell/startup/ShellWidgets.h"

using namespace qv;

namespace {

// Stands in for the parts of the main window that would show a dialog or talk to a server. Each
// override notes its call and leaves the outcome the test chose in the session globals, where the
// main window's own code picks it up.
class TestMain : public TFrm_Main {
public:
    // The mode of each dialog call, in call order, so one comparison checks which dialogs ran, how
    // often and in what sequence.
    QList<int> conCfgModes, loginModes;
    int logouts = 0, loads = 0;
    bool connectResult = true, loginResult = true;
    // Starts as true, so a test that expects false also proves that the login dialog ran and that
    // the timer was stopped by then.
    bool lockTimerDuringDialog = true;
    std::function<void(int)> duringLogin;

    void StartLoadJob() override { ++loads; }
    using TFrm_Main::closeEvent;

protected:
    // Only a failure is written. A successful dialog leaves gConnected as it was, so the caller
    // goes on to the login with the connection it had.
    void RunConCfgDialog(int mode) override {
        conCfgModes << mode;
        if (!connectResult) gConnected = false;
    }
    // The timer is sampled on entry, before the outcome is set, because the session commands can
    // start it again once the login has succeeded.
    void RunLoginDialog(int mode) override {
        loginModes << mode;
        lockTimerDuringDialog = LockTM.isActive();
        if (duringLogin) duringLogin(mode);
        gLoggedIn = loginResult;
    }
    void SendSessionLogout() override { ++logouts; }
};

// Replaces the system's idle time with a number the test sets, so minutes of idling take no time.
struct FixedIdle : IdleTimeSource {
    qint64 ms = 0;
    qint64 idleMilliseconds() override { return ms; }
};

// A plain widget with no close handling of its own: when its tab goes, it was not the widget that
// removed it.
QWidget* MakeChild(const QString& caption) {
    auto* w = new QWidget;
    w->setWindowTitle(caption);
    w->resize(300, 200);
    return w;
}

class MainWindow : public ProgramFolder {
protected:
    // The globals are reset before the window is built, since they carry over from one test to the
    // next. Administrator rights let commands through, an empty web address leaves the website
    // command disabled, and 0 minutes turns the idle lock off.
    void SetUp() override {
        ProgramFolder::SetUp();
        gMakerWebUrl.clear();
        gRoleName = QStringLiteral("管理员权限");
        gRightDetail.clear();
        gConnected = gLoggedIn = true;
        gIdleLockMinutes = 0;
        main = std::make_unique<TestMain>();
        Frm_Main = main.get();
        main->resize(1100, 700);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_EQ(main->loads, 1);  // the first show starts the session load
        // The load of the first show is taken off the count, so each test counts only the loads it
        // causes.
        main->loads = 0;
    }
    // The registered lambdas refer to locals of the finished test, so they are removed before
    // anything else is taken down.
    void TearDown() override {
        for (const ModuleCommand& c : ModuleCommands()) UnregisterModuleWindow(c.component);
        main.reset();
        ProgramFolder::TearDown();
    }
    QAction* action(const char* name) { return main->dxRibbon1->action(QString::fromLatin1(name)); }
    QStringList pages() const {
        QStringList out;
        for (int i = 0; i < main->cxPageControl1->count(); ++i) out << main->cxPageControl1->caption(i);
        return out;
    }
    // Puts a window and its tab in place directly, without a registered module or a check of
    // rights, for the tests that only need windows to be open.
    void openChild(const QString& caption) {
        main->AddChildTab(main->ShowChildWindow(MakeChild(caption)));
    }
    std::unique_ptr<TestMain> main;
};

}  // namespace

TEST_F(MainWindow, RibbonTabsGroupsAndButtonsInOrder) {
    // One line per tab: its caption, then a bar before each group and spaces between the buttons
    // of a group, each as name:text. The third line thus reads as the tab 短信 with a group of one
    // button and a group of two.
    const QStringList expected = {
        "基础数据|B_B_BaseList:系统字典 B_B_StepItemList:阶梯方案|B_B_DepartmentList:小区目录 B_B_StaffList:员工目录|"
        "B_B_ChargeType:收费分类 B_B_ChargeList:收费项目 dxBarLargeButton16:导入收费项目|"
        "B_B_GoodsType:业主分类 B_B_HouseList:业主目录 B_B_Input_Goods:导入业主|B_B_Close1:退出系统",
        "业务|B_Y_NewYmx:收据开单 B_Y_Input_Bill:批量导入收据|dxBarLargeButton17:收据查询|"
        "B_Y_BillMxTj:收据明细统计 B_Y_BillHzTj:收据汇总统计",
        "短信|B_D_Cspz:短信参数设置|B_D_Fsdx:发送短信 B_D_Dxcx:短信查询",
        "办公|dxBarLargeButton14:记事本 dxBarLargeButton15:内部公告|B_T_Dypz:打印配置",
        "工具|B_T_Wdsz:我的设置|dxBarLargeButton11:备份数据|dxBarLargeButton7:刷新视图 dxBarLargeButton8:刷新主键值 "
        "dxBarLargeButton9:刷新首拼码 dxBarLargeButton10:刷新电脑时间|dxBarLargeButton12:安装目录 dxBarLargeButton13:计算器",
        "窗口|dxBarLargeButton1:层叠 dxBarLargeButton2:平铺 dxBarLargeButton3:排列图标 dxBarLargeButton4:全部关闭 "
        "dxBarLargeButton5:全部最小化",
        "帮助|B_M_Update:在线升级 dxBarLargeButton18:升级日志|B_M_URL:官方网站|B_M_About:关于我们",
    };
    Ribbon* r = main->dxRibbon1;
    // A different count stops the test here, because the loop indexes the expected list by the
    // ribbon's tab number.
    ASSERT_EQ(r->tabCount(), expected.size());
    for (int t = 0; t < r->tabCount(); ++t) {
        QString line = r->tab(t)->caption();
        for (RibbonGroup* g : r->tab(t)->groups()) {
            EXPECT_TRUE(g->caption().isEmpty());
            QStringList buttons;
            for (QToolButton* b : g->buttons()) buttons << b->defaultAction()->objectName() + u':' + b->defaultAction()->text();
            line += u'|' + buttons.join(u' ');
        }
        EXPECT_EQ(line, expected[t]);
    }
    QMenu* drop = action("B_B_Input_Goods")->menu();
    ASSERT_NE(drop, nullptr);
    QStringList items;
    for (QAction* a : drop->actions()) items << a->objectName() + u':' + a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("B_B_Input_GoodsInfo:业主资料"), QStringLiteral("B_B_Input_GoodsPic1:业主图文")}));

    EXPECT_EQ(r->applicationButtonText(), QStringLiteral("系统"));
    QStringList menu;
    // A separator would appear as a dash, so the expected text also says that there is none.
    // Hidden entries are listed like the others, which is why visibility is checked apart below.
    for (QAction* a : r->applicationMenu()->items()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu.join(u' '), QStringLiteral("系统设置 数据导入 系统日志 服务器配置 更改登陆密码 更换操作员 离开锁定 更换账套 退出系统"));
    EXPECT_FALSE(action("B_S_InputData")->isVisible());
    EXPECT_EQ(action("B_S_Lock")->shortcut(), QKeySequence(Qt::Key_F12));
}

TEST_F(MainWindow, CommandsWithoutTheirWindowAreDisabledAndTheFramesOwnAreEnabled) {
    // No module window is registered at this point, so each command of the table has nothing to
    // open.
    for (const ModuleCommand& c : ModuleCommands())
        EXPECT_FALSE(main->dxRibbon1->action(c.component)->isEnabled()) << c.component.toStdString();
    EXPECT_FALSE(action("B_B_Input_Goods")->isEnabled());
    EXPECT_FALSE(main->dxRibbon1->buttonFor(action("B_B_Input_Goods"))->isEnabled());
    // Enabling a parent again also enables its children, except those disabled on their own
    // account. The button must therefore hold its own disabled state, or it would come back to
    // life after each job.
    main->setEnabled(false);  // as while a job runs
    main->setEnabled(true);
    EXPECT_FALSE(action("B_B_Input_Goods")->isEnabled());
    EXPECT_FALSE(main->dxRibbon1->buttonFor(action("B_B_Input_Goods"))->isEnabled());
    for (const char* on : {"dxBarLargeButton1", "dxBarLargeButton2", "dxBarLargeButton3", "dxBarLargeButton4",
                           "dxBarLargeButton5", "B_B_Close1", "B_S_Close2", "B_S_ConCfg", "B_S_ChangeAct", "B_S_ChangeOP",
                           "B_S_Lock", "dxBarLargeButton12", "dxBarLargeButton13"})
        EXPECT_TRUE(action(on)->isEnabled()) << on;
    EXPECT_FALSE(action("B_M_URL")->isEnabled());  // no web address set
    gMakerWebUrl = QStringLiteral("https://www.example.com");
    RegisterModuleWindow(QStringLiteral("B_B_Input_GoodsPic1"), ModalModuleWindow([](QWidget*) { return 0; }));
    // The address and the registration were both changed after the states were worked out, so they
    // are worked out again before the checks.
    main->UpdateCommandStates();
    EXPECT_TRUE(action("B_M_URL")->isEnabled());
    EXPECT_TRUE(action("B_B_Input_GoodsPic1")->isEnabled());
    // The drop-down has two entries and only one has its window now. One usable entry is enough to
    // enable the button that holds them.
    EXPECT_TRUE(action("B_B_Input_Goods")->isEnabled());
}

TEST_F(MainWindow, RefusedCommandShowsItsTextAndOpensNothing) {
    int opened = 0;
    RegisterModuleWindow(QStringLiteral("B_B_ChargeList"), ChildModuleWindow([&](QWidget*) {
                                                                           ++opened;
                                                                           return MakeChild(QStringLiteral("收费项目"));
                                                                       }));
    // The comma expression counts the call and still returns 0. Both registrations share one
    // counter, so a single check at the end covers both refusals.
    RegisterModuleWindow(QStringLiteral("B_S_SysSet"), ModalModuleWindow([&](QWidget*) { return ++opened, 0; }));
    // An ordinary role with rights that do not cover browsing the charge list. The two refusals
    // differ: the first names the right to be granted, the second asks for administrator rights.
    gRoleName = QStringLiteral("收费员");
    gRightDetail = QStringLiteral("0101602,0100102");
    // The answer is arranged before the command runs, because a message box holds the command up
    // until it is answered.
    auto box = AnswerNextBox();
    main->RunModuleCommand(QStringLiteral("B_B_ChargeList"));
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收费项目中添加【浏览】权限！"));
    box = AnswerNextBox();
    main->RunModuleCommand(QStringLiteral("B_S_SysSet"));
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_EQ(box->text, QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！"));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(pages().isEmpty());
}

TEST_F(MainWindow, ChildCommandOpensOneWindowWithItsTabAndBringsItForwardAfterwards) {
    int created = 0;
    RegisterModuleWindow(QStringLiteral("B_B_ChargeList"), ChildModuleWindow([&](QWidget*) {
                                                                           ++created;
                                                                           return MakeChild(QStringLiteral("收费项目"));
                                                                       }));
    main->UpdateCommandStates();
    ASSERT_TRUE(action("B_B_ChargeList")->isEnabled());
    action("B_B_ChargeList")->trigger();
    EXPECT_EQ(pages(), QStringList{QStringLiteral("收费项目")});
    QMdiSubWindow* w = main->MdiArea->subWindowList().value(0);
    ASSERT_NE(w, nullptr);
    // Minimised first, so that the second trigger has something to undo: the same window has to
    // come back maximised, with no second window and no second tab.
    w->showMinimized();
    action("B_B_ChargeList")->trigger();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(pages(), QStringList{QStringLiteral("收费项目")});
    EXPECT_TRUE(w->isMaximized());
}

TEST_F(MainWindow, CopyReceiptToNewReusesAnOpenReceiptEntry) {
    int copies = 0;
    QWidget* entry = nullptr;
    QWidget* restarted = nullptr;
    ModuleWindow receiptEntry;
    // The assignment keeps the pointer for the test and returns it as the new window, so the
    // restart can later be matched with the very same widget.
    receiptEntry.create = [&](QWidget*) { return entry = MakeChild(QStringLiteral("收据开单")); };
    receiptEntry.restart = [&](QWidget* w) {
        restarted = w;
        ++copies;
    };
    RegisterModuleWindow(QStringLiteral("B_Y_NewYmx"), receiptEntry);
    // Any value other than the 0 passed below would do: it shows that the call writes the
    // hand-over value and does not just find it right.
    gReceiptEntryReuse = 5;
    main->CopyReceiptToNew(0);  // a new window takes the hand-over values itself
    EXPECT_EQ(gReceiptEntryReuse, 0);
    EXPECT_FALSE(main->ReceiptEntryWasOpen);
    EXPECT_EQ(copies, 0);
    // The window is open now, so this call goes through the restart function instead of creating
    // another. The child area still holds one window afterwards.
    main->CopyReceiptToNew(0);
    EXPECT_TRUE(main->ReceiptEntryWasOpen);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(restarted, entry);  // the open window itself starts again
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 1);
    gRoleName = QStringLiteral("收费员");
    // With an ordinary role and no rights the copy is refused although the window is already open,
    // so the right is checked before the window is reused and the restart count stays at 1.
    gRightDetail.clear();
    auto box = AnswerNextBox();
    main->CopyReceiptToNew(0);
    ASSERT_TRUE(WaitFor([&] { return box->seen; }));
    EXPECT_TRUE(box->text.contains(QStringLiteral("收据开单中添加【浏览】权限")));
    EXPECT_EQ(copies, 1);
}

TEST_F(MainWindow, ImportsSuspendTheIdleLockAndSavedSettingsReload) {
    // Starts as true, so only a run of the import with the timer stopped can make it false.
    bool lockOnDuringImport = true;
    RegisterModuleWindow(QStringLiteral("B_Y_Input_Bill"), ModalModuleWindow([&](QWidget*) {
                                                                           lockOnDuringImport = main->LockTM.isActive();
                                                                           return 0;
                                                                       }));
    // What the dialog returns decides the reload: 0 means closed without saving and 1 means saved.
    // The lambda reads the variable at each run, so one registration serves both cases.
    int saved = 0;
    RegisterModuleWindow(QStringLiteral("B_S_SysSet"),
                         ModalModuleWindow([&](QWidget*) { return saved; }, AfterCommand::ReloadSessionWhenSaved));
    // The timer has to be running beforehand, or the check that the import leaves it running would
    // say nothing about its being started again.
    main->LockTM.start();
    main->RunModuleCommand(QStringLiteral("B_Y_Input_Bill"));
    EXPECT_FALSE(lockOnDuringImport);
    EXPECT_TRUE(main->LockTM.isActive());
    main->RunModuleCommand(QStringLiteral("B_S_SysSet"));
    EXPECT_EQ(main->loads, 0);  // closed without saving
    saved = 1;
    main->RunModuleCommand(QStringLiteral("B_S_SysSet"));
    EXPECT_EQ(main->loads, 1);
    // A reload after saved settings keeps the same session, which the flag marks with 1. A new
    // session is loaded with 0.
    EXPECT_EQ(main->ReloadFlag, 1);
}

// The home page opens from the session load just after the login dialog closes: the main
// window waits disabled behind the wait window, and may not be the active window. The child
// area then has no current window, yet the home page's tab is on the strip, as is that of a
// window a command opens then.
TEST_F(MainWindow, AWindowOpenedWhileTheMainWindowWaitsOrIsInactiveGetsItsTab) {
    RegisterModuleWindow(QString::fromLatin1(kHomePageWindow),
                         ChildModuleWindow([](QWidget*) { return MakeChild(QString::fromUtf8(kHomePageCaption)); }));
    RegisterModuleWindow(QStringLiteral("B_B_ChargeList"),
                         ChildModuleWindow([](QWidget*) { return MakeChild(QStringLiteral("收费项目")); }));
    main->UpdateCommandStates();
    // Both rounds start from an active main window, so the only thing that differs is what the
    // round itself changes: the window is disabled, or another one takes the activation.
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(WaitFor([&] { return main->isActiveWindow(); }));
    for (const bool behindAnother : {false, true}) {
        SCOPED_TRACE(behindAnother ? "behind another window" : "waiting for its load");
        QWidget other;
        if (behindAnother) {
            other.setWindowTitle(QStringLiteral("登陆"));
            other.resize(200, 100);
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
            other.activateWindow();
            QApplication::setActiveWindow(&other);
            ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &other; }));
        } else {
            main->setEnabled(false);  // as while its load job runs
        }
        // In the second round the home page is still open from the first, so this brings it up
        // again. The expected lists are the same in both rounds and would show a second tab for
        // it.
        main->OpenHomePage();
        main->RunModuleCommand(QStringLiteral("B_B_ChargeList"));
        main->setEnabled(true);
        EXPECT_EQ(pages(), (QStringList{QStringLiteral("导航窗口"), QStringLiteral("收费项目")}));
        EXPECT_EQ(main->ChildCaptions(), (QStringList{QStringLiteral("导航窗口"), QStringLiteral("收费项目")}));
        // The loop runs over a list returned by value, so deleting a frame does not disturb it.
        // Only the home page is kept for the next round.
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (s->windowTitle() != QString::fromUtf8(kHomePageCaption)) delete s;
        ASSERT_TRUE(WaitFor([&] { return pages() == QStringList{QStringLiteral("导航窗口")}; }));
    }
}

TEST_F(MainWindow, PageStripNeverClosesTheHomePage) {
    openChild(QStringLiteral("导航窗口"));
    openChild(QStringLiteral("业主目录"));
    ASSERT_EQ(pages(), (QStringList{QStringLiteral("导航窗口"), QStringLiteral("业主目录")}));
    // Each page is made the current one before its close is requested, so the only difference
    // between the two requests is which page they are for.
    main->cxPageControl1->setCurrentIndex(0);
    main->cxPageControl1->requestClose(0);  // refused
    main->cxPageControl1->setCurrentIndex(1);
    main->cxPageControl1->requestClose(1);
    // The second close is done: the first would have been done before it.
    ASSERT_TRUE(WaitFor([&] { return main->MdiArea->subWindowList().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return pages() == QStringList{QStringLiteral("导航窗口")}; }));
    EXPECT_EQ(main->MdiArea->subWindowList().at(0)->windowTitle(), QStringLiteral("导航窗口"));
}

TEST_F(MainWindow, CloseAllAndMinimiseAllLeaveTheHomePage) {
    openChild(QStringLiteral("导航窗口"));
    openChild(QStringLiteral("业主目录"));
    openChild(QStringLiteral("收费项目"));
    main->dxBarLargeButton5Click();
    // Comparing the two conditions checks both directions at once: every other window is
    // minimised, and the home page is not.
    for (QMdiSubWindow* s : main->MdiArea->subWindowList())
        EXPECT_EQ(s->isMinimized(), s->windowTitle() != QStringLiteral("导航窗口")) << s->windowTitle().toStdString();
    EXPECT_EQ(main->cxPageControl1->caption(main->cxPageControl1->currentIndex()), QStringLiteral("导航窗口"));
    // Answering No must leave all three windows. The text can be read straight after the click,
    // which returns only once the question has been answered.
    auto no = AnswerNextBox(false);
    main->dxBarLargeButton4Click();
    EXPECT_EQ(no->text, QStringLiteral("是否确定全部关闭当前子窗口？"));
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 3);
    auto yes = AnswerNextBox(true);
    main->dxBarLargeButton4Click();
    // The closed frames are removed through the event loop, so the count is awaited and not read
    // at once.
    ASSERT_TRUE(WaitFor([&] { return main->MdiArea->subWindowList().size() == 1; }));
    EXPECT_EQ(main->ChildCaptions(), QStringList{QStringLiteral("导航窗口")});
}

TEST_F(MainWindow, SessionCommandsRefuseWhileOtherWindowsAreOpen) {
    openChild(QStringLiteral("导航窗口"));
    openChild(QStringLiteral("业主目录"));
    main->LockTM.start();
    // All three commands share one refusal, each with its own box to answer. The checks after the
    // loop show that it comes before any side effect: nobody is logged out, no dialog opens and
    // the idle lock keeps running.
    for (auto command : {&TFrm_Main::B_S_ConCfgClick, &TFrm_Main::B_S_ChangeActClick, &TFrm_Main::B_S_ChangeOPClick}) {
        auto box = AnswerNextBox();
        (main.get()->*command)();
        ASSERT_TRUE(WaitFor([&] { return box->seen; }));
        EXPECT_EQ(box->text, QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！"));
    }
    EXPECT_EQ(main->logouts, 0);
    EXPECT_TRUE(main->loginModes.isEmpty());
    EXPECT_TRUE(main->LockTM.isActive());
    // The lock keeps open windows open behind the dialog.
    main->B_S_LockClick();
    // Mode 3 is the login dialog of the lock. It runs with both windows still open, where the
    // other commands refused.
    EXPECT_EQ(main->loginModes, QList<int>{3});
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 2);
}

TEST_F(MainWindow, SessionCommandsLogOutAndReloadAfterTheirDialogs) {
    main->LockTM.start();
    // Set to the opposite of what is expected, so the 0 checked below must have been written by
    // the command.
    main->ReloadFlag = 1;
    auto q = AnswerNextBox();
    main->B_S_ConCfgClick();
    EXPECT_EQ(q->text, QStringLiteral("是否确定更改服务器配置？更换前将自动关闭当前账套！"));
    EXPECT_EQ(main->logouts, 1);
    EXPECT_EQ(main->conCfgModes, QList<int>{1});
    EXPECT_EQ(main->loginModes, QList<int>{4});
    EXPECT_FALSE(main->lockTimerDuringDialog);
    EXPECT_EQ(main->loads, 1);
    EXPECT_EQ(main->ReloadFlag, 0) << "another server: a new session, loaded as the first one";

    // The override now leaves gConnected false. The logout has already happened, as it comes
    // before the dialog, so its count rises to 2 while no further login mode is recorded.
    main->connectResult = false;  // a test that failed: no login dialog
    auto yes = AnswerNextBox();
    main->B_S_ConCfgClick();
    EXPECT_EQ(main->logouts, 2);
    EXPECT_EQ(main->loginModes, QList<int>{4});

    // Each session command's load: a new session's but after the lock, where the operator is the same.
    struct Reload {
        const char* command;
        void (TFrm_Main::*click)();
        int reloadFlag;
    };
    const Reload reloads[] = {{"更换账套", &TFrm_Main::B_S_ChangeActClick, 0},
                              {"更换操作员", &TFrm_Main::B_S_ChangeOPClick, 0},
                              {"离开锁定", &TFrm_Main::B_S_LockClick, 1}};
    for (const Reload& r : reloads) {
        SCOPED_TRACE(r.command);
        // Starts from the opposite value: 0 where 1 is expected and 1 where 0 is. A command that
        // forgot to set the flag would fail.
        main->ReloadFlag = 1 - r.reloadFlag;
        auto box = AnswerNextBox();
        (main.get()->*r.click)();
        EXPECT_EQ(main->ReloadFlag, r.reloadFlag);
        // Only the change of account asks first. The other two show no box, so its text stays
        // empty.
        EXPECT_EQ(box->text, r.click == &TFrm_Main::B_S_ChangeActClick
                                 ? QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！")
                                 : QString());
    }
    EXPECT_EQ(main->logouts, 3) << "更换操作员 and 离开锁定 log nobody out";
    // One 4 from the server change above, then 4, 2 and 3 from the loop in table order. The loads
    // add up the same way: 1 before the loop and 3 in it make 4.
    EXPECT_EQ(main->loginModes, (QList<int>{4, 4, 2, 3}));
    EXPECT_EQ(main->loads, 4);

    main->loginResult = false;  // the login did not succeed: no reload, the idle lock stays off
    main->B_S_ChangeOPClick();
    EXPECT_EQ(main->loads, 4);
    EXPECT_FALSE(main->LockTM.isActive());

    // The question comes before the logout, so No leaves the count at 3.
    auto no = AnswerNextBox(false);
    main->B_S_ChangeActClick();
    EXPECT_EQ(main->logouts, 3);  // No: nothing is logged out
}

TEST_F(MainWindow, IdleLockAfterTheConfiguredMinutes) {
    FixedIdle idle;
    main->SetIdleTimeSource(&idle);
    EXPECT_EQ(main->LockTM.interval(), 10000);
    gIdleLockMinutes = 0;
    // A whole day idle, 86,400,000 ms, yet 0 minutes means that the lock is off and no dialog
    // opens.
    idle.ms = 24LL * 3600 * 1000;
    main->LockTMTimer();
    EXPECT_TRUE(main->loginModes.isEmpty());
    gIdleLockMinutes = 1;
    // One minute is 60000 ms and the limit itself counts: 59999 does not lock, 60000 does. The
    // timer's handler is called directly, so the test need not wait for its interval of ten
    // seconds.
    idle.ms = 59999;
    main->LockTMTimer();
    EXPECT_TRUE(main->loginModes.isEmpty());
    idle.ms = 60000;
    // Started by hand so that the dialog can find it stopped. The handler stops it before the
    // login, and the successful login is followed by one load.
    main->LockTM.start();
    main->LockTMTimer();
    EXPECT_EQ(main->loginModes, QList<int>{3});
    EXPECT_FALSE(main->lockTimerDuringDialog);
    EXPECT_EQ(main->loads, 1);
}

TEST_F(MainWindow, CaptionAndStatusBarOfTheSession) {
    gAccountName = QStringLiteral("演示账套");
    gOperatorName = QStringLiteral("系统管理员");
    gRoleName = QStringLiteral("管理员权限");
    // A title of nothing but spaces counts as no title, and the caption falls back to the
    // program's own. A title with text in it is used as it stands, with the spaces around it, as
    // checked further down.
    gSoftwareTitle = QStringLiteral("   ");
    main->RefreshCaptionAndStatus();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
    // The refresh also starts the idle timer, which the test has not started itself.
    EXPECT_TRUE(main->LockTM.isActive());
    ASSERT_EQ(main->StatusPanels.size(), 5);
    EXPECT_EQ(main->StatusPanels[0]->text(), QStringLiteral("就绪"));
    EXPECT_EQ(main->StatusPanels[1]->text(), QStringLiteral("安装目录：") + gExeDir);
    // Only the beginning is compared, up to and including the date; what follows it in the panel
    // is left open.
    EXPECT_TRUE(main->StatusPanels[2]->text().startsWith(QStringLiteral("今天是：") +
                                                         QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_EQ(main->StatusPanels[3]->text(), QStringLiteral("演示账套"));
    EXPECT_EQ(main->StatusPanels[4]->text(), QStringLiteral("系统管理员(管理员权限)"));
    gSoftwareTitle = QStringLiteral(" 阳光物业收费 ");
    main->RefreshCaptionAndStatus();
    EXPECT_EQ(main->windowTitle(), QStringLiteral(" 阳光物业收费 "));
    gSoftwareTitle.clear();
    main->resize(1000, 700);
    // Waits for the resize to have reached both the window and the stored client width, so the
    // panel is measured after the new layout.
    ASSERT_TRUE(WaitFor([&] { return main->width() == 1000 && gMainClientWidth == main->MdiArea->width(); }));
    // The share is taken of the frame, borders included, and the fraction is cut off: a frame of
    // 1016 gives 304.8 and so a panel of 304.
    EXPECT_EQ(main->StatusPanels[1]->width(), static_cast<int>(main->frameGeometry().width() * 0.3));
}

TEST_F(MainWindow, ExitAsksOnceLogsOutAndRemovesTmp) {
    FakeServer server;
    UseServer(QStringLiteral("127.0.0.1"), server.port());
    // Nested folders, so the removal at exit has to go down the tree and cannot stop at a folder
    // that is not empty.
    QDir(gExeDir).mkpath(QStringLiteral("Tmp/a/b"));
    main->LockTM.start();
    auto no = AnswerNextBox(false);
    main->close();
    EXPECT_EQ(no->text, QStringLiteral("是否确定退出系统？"));
    // No must leave all as it was: the window visible, the idle lock running and no logout request
    // sent.
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->LockTM.isActive());
    EXPECT_TRUE(server.requests().empty());

    gTerminateCalls = 0;
    main->ExitWithoutQuestion = true;  // as after the online upgrade: no question
    main->close();
    // Ending the process only raises this counter here, so the test can look at what the exit left
    // behind. The wait lets the exit run to its end first.
    ASSERT_TRUE(WaitFor([&] { return gTerminateCalls == 1; }));
    EXPECT_FALSE(QFileInfo::exists(gExeDir + QStringLiteral("/Tmp")));
    // Exactly one request, the logout. The count is asserted before last() is used, as there would
    // be nothing to read without a request.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.last().path.find("XT_LoginUser/"), std::string::npos);
    EXPECT_NE(server.last().body.find(R"("loginstatus":"-1")"), std::string::npos);
    EXPECT_TRUE(main->isVisible());  // the window itself never closes
    main.reset();  // its kept-alive connection goes before the server does
}
