// 短信查询 from the ribbon and 系统日志 from the application menu in the real
// main window: each opens one child window with its tab (a second command
// brings it forward), the close box removes the tab; an operator who is no
// administrator gets the refusal of 系统日志 and still opens 短信查询 with its right.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

#include "client/core/jobs/Jobs.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/Clt_SM_Query1.h"
#include "client/office/syslog/Clt_SysLog.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class QueryRibbon : public MainWindowTest {
protected:
    // A test may log in as another operator first.
    QueryRibbon() { openMainAtSetUp = false; }
    // The main window once its home page has loaded.
    void openMain() {
        MainWindowTest::openMain();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitFor([&] { return main->cxPageControl1->count() == 1 && idle(); }, 60000));
        main->UpdateCommandStates();
    }
    bool idle() { return RunningJobCount(main.get()) == 0 && main->isEnabled(); }
    // Runs the command; the one child window of that class once its first read ended.
    template <class W>
    W* run(const char* component) {
        QAction* c = main->dxRibbon1->action(QString::fromLatin1(component));
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        EXPECT_TRUE(c->isEnabled()) << component;
        c->trigger();
        const QList<W*> ws = main->findChildren<W*>();
        EXPECT_EQ(ws.size(), 1);
        if (ws.size() != 1) return nullptr;
        W* w = ws.front();
        EXPECT_TRUE(WaitFor([&] { return w->FDM_Master1.isOpen() && w->isEnabled() && RunningJobCount(w) == 0; }));
        return w;
    }
};

}  // namespace

TEST_F(QueryRibbon, BothCommandsOpenOneChildWindowWithItsTab) {
    openMain();
    PageStrip* tabs = main->cxPageControl1;
    struct Case {
        const char* component;
        QString caption;
    } cases[] = {{"B_D_Dxcx", QStringLiteral("短信查询")}, {"B_S_SysLog", QStringLiteral("系统日志")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        DateTreeQueryWindow* w = std::string(c.component) == "B_D_Dxcx"
                                     ? static_cast<DateTreeQueryWindow*>(run<TFrm_Clt_SM_Query1>(c.component))
                                     : static_cast<DateTreeQueryWindow*>(run<TFrm_Clt_SysLog>(c.component));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), c.caption);
        const int tab = tabs->indexOf(c.caption);
        ASSERT_GE(tab, 0);
        QMdiSubWindow* frame = main->MdiArea->activeSubWindow();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->widget(), w);
        SaveShot(main.get(), QStringLiteral("ribbon_") + QString::fromLatin1(c.component));
        // The home page forward, then the command again: the same window, its tab current.
        tabs->selectPage(tabs->caption(0));
        ASSERT_NE(tabs->currentIndex(), tab);
        main->dxRibbon1->action(QString::fromLatin1(c.component))->trigger();
        EXPECT_EQ(tabs->currentIndex(), tab);
        EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), w);
        // 退出 closes the frame and the tab goes with it.
        QTest::mouseClick(w->SpBtClose, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return tabs->indexOf(c.caption) < 0; }));
    }
}

TEST_F(QueryRibbon, AnOperatorWithoutTheAdministratorRoleIsRefusedTheSystemLog) {
    NewStaff clerk{"DX02", "短信员二", "", "Sms-pw-2", {"0102102"}, true, false, 0};
    ASSERT_GT(server->addStaff(clerk), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("DX02"), QStringLiteral("Sms-pw-2")), QString());
    openMain();
    BoxAnswer refusal;
    refusal.expect();
    main->dxRibbon1->action(QStringLiteral("B_S_SysLog"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return refusal.seen; }));
    EXPECT_EQ(refusal.text, AdminRefusalText());
    EXPECT_TRUE(refusal.text.endsWith(QStringLiteral("建议：增加管理员权限！")));
    EXPECT_TRUE(main->findChildren<TFrm_Clt_SysLog*>().isEmpty());
    // 短信查询 needs its browse right only.
    TFrm_Clt_SM_Query1* w = run<TFrm_Clt_SM_Query1>("B_D_Dxcx");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("短信查询"));
}
