// 收据查询 from the real main window against the real server: the ribbon
// command opens the window in the child area with its tab, the home page's
// link runs the same command, a second run brings the open window forward,
// 退出 closes the window and its tab.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/shell/home/HomeLinks.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/wiring/ShellWiring.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class SaleQueryRibbon : public LoggedInServerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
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
        SetOwnerHistoryHook({});
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }
    helpers::LocalGridDb db;
    QTemporaryDir programDir;
    std::unique_ptr<TFrm_Main> main;
};

TEST_F(SaleQueryRibbon, TheCommandAndTheHomeLinkOpenOneWindow) {
    const QString caption = QStringLiteral("收据查询");
    EXPECT_EQ(HomeLinkComponent(QStringLiteral("ShowForm_SJCX")), QStringLiteral("dxBarLargeButton17"));
    EXPECT_TRUE(OwnerHistoryAvailable()) << "the wiring registers the owner history";
    QAction* command = main->dxRibbon1->action(QStringLiteral("dxBarLargeButton17"));
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    QList<TFrm_SS_SaleQuery1*> found = main->findChildren<TFrm_SS_SaleQuery1*>();
    ASSERT_EQ(found.size(), 1);
    TFrm_SS_SaleQuery1* w = found.front();
    ASSERT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->cxGrid1->columnCount() > 0; }));
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_GE(main->cxPageControl1->indexOf(caption), 0);
    main->RunModuleCommand(HomeLinkComponent(QStringLiteral("ShowForm_SJCX")));
    EXPECT_EQ(main->findChildren<TFrm_SS_SaleQuery1*>().size(), 1);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), w);
    QTest::mouseClick(w->SpBtClose, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return main->cxPageControl1->indexOf(caption) < 0; }));
}

}  // namespace
