// 员工目录 from the real main window's ribbon against the real server: the
// command opens one directory in the child area with its tab, listing the
// staff in service.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "client/basedata/stafflist/AA_StaffList.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class StaffListRibbon : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        if (HasFatalFailure()) return;
        gExeDir = programDir.path();
        RegisterShellWindows();
        Frm_WaitLoading1 = new TFrm_WaitLoading1;
        main = std::make_unique<TFrm_Main>();
        Frm_Main = main.get();
        main->resize(1280, 800);
        main->show();
        ASSERT_TRUE(WaitFor([&] { return main->LockTM.isActive() && main->isEnabled(); }, 60000));
        main->UpdateCommandStates();
    }
    void TearDown() override {
        if (main) {
            main->LockTM.stop();
            main->ExitWithoutQuestion = true;
        }
        Frm_Main = nullptr;
        main.reset();
        delete Frm_WaitLoading1.data();
        for (const ModuleCommand& c : ModuleCommands()) UnregisterModuleWindow(c.component);
        UnregisterModuleWindow(QString::fromLatin1(kHomePageWindow));
        LoggedInServerTest::TearDown();
    }
    QTemporaryDir programDir;
    std::unique_ptr<TFrm_Main> main;
};

}  // namespace

TEST_F(StaffListRibbon, TheCommandOpensOneDirectoryWithItsTab) {
    ASSERT_GT(server->addStaff({"YG201", "张三", "ZS", "pw", {}, true, false, 0}), 0);
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_StaffList"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    c->trigger();
    QList<TFrm_AA_StaffList*> lists = main->findChildren<TFrm_AA_StaffList*>();
    ASSERT_EQ(lists.size(), 1);
    TFrm_AA_StaffList* w = lists.front();
    ASSERT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.recordCount() == 2; }));
    PageStrip* tabs = main->cxPageControl1;
    const int tab = tabs->indexOf(QStringLiteral("员工目录"));
    ASSERT_GE(tab, 0);
    tabs->selectPage(tabs->caption(0));
    c->trigger();
    EXPECT_EQ(main->findChildren<TFrm_AA_StaffList*>().size(), 1);
    EXPECT_EQ(tabs->currentIndex(), tab);
}
