// The two statistics windows from the real main window against the real
// server: each ribbon command opens its window in the child area with its tab,
// and the home page's links name the same commands.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/RE_SS_SaleTotal1.h"
#include "client/receipts/stats/StatsFilterPanel.h"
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

class StatsRibbon : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.ok);
        helpers::EnsureDataModule();
        MainWindowTest::SetUp();
    }
    void beforeServerStops() override {
        delete Clt_DM1;
        Clt_DM1 = nullptr;
    }
    template <class W>
    W* openedBy(const QString& component, const QString& caption) {
        QAction* c = main->dxRibbon1->action(component);
        EXPECT_NE(c, nullptr);
        if (!c) return nullptr;
        EXPECT_TRUE(c->isEnabled());
        c->trigger();
        QList<W*> found = main->findChildren<W*>();
        EXPECT_EQ(found.size(), 1);
        if (found.size() != 1) return nullptr;
        W* w = found.front();
        EXPECT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->cxGrid1->columnCount() > 0; }));
        EXPECT_EQ(w->windowTitle(), caption);
        EXPECT_GE(main->cxPageControl1->indexOf(caption), 0);
        return w;
    }
    helpers::LocalGridDb db;
};

TEST_F(StatsRibbon, TheCommandsAndTheHomeLinksOpenBothWindows) {
    EXPECT_EQ(HomeLinkComponent(QStringLiteral("ShowForm_SJMXTJ")), QStringLiteral("B_Y_BillMxTj"));
    EXPECT_EQ(HomeLinkComponent(QStringLiteral("ShowForm_SJHZTJ")), QStringLiteral("B_Y_BillHzTj"));
    auto* detail = openedBy<TFrm_RE_SS_SaleDetail1>(QStringLiteral("B_Y_BillMxTj"), QStringLiteral("收据明细统计"));
    ASSERT_TRUE(detail);
    auto* total = openedBy<TFrm_RE_SS_SaleTotal1>(QStringLiteral("B_Y_BillHzTj"), QStringLiteral("收据汇总统计"));
    ASSERT_TRUE(total);
    // A home link runs the same command: the open window comes forward, no second one.
    main->RunModuleCommand(HomeLinkComponent(QStringLiteral("ShowForm_SJMXTJ")));
    EXPECT_EQ(main->findChildren<TFrm_RE_SS_SaleDetail1*>().size(), 1);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), detail);
    EXPECT_EQ(main->cxPageControl1->currentIndex(), main->cxPageControl1->indexOf(QStringLiteral("收据明细统计")));
    // Esc closes the window and its tab.
    QTest::keyClick(detail->Filter, Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return main->cxPageControl1->indexOf(QStringLiteral("收据明细统计")) < 0; }));
}

}  // namespace
