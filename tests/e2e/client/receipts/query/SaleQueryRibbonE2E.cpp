// 收据查询 from the real main window against the real server: the ribbon
// command opens the window in the child area with its tab, the home page's
// link runs the same command, a second run brings the open window forward,
// 退出 closes the window and its tab.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/shell/home/HomeLinks.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class SaleQueryRibbon : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        MainWindowTest::SetUp();
    }
    void beforeServerStops() override {
        SetOwnerHistoryHook({});
        delete Clt_DM1;
        Clt_DM1 = nullptr;
    }
    helpers::LocalGridDb db;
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
