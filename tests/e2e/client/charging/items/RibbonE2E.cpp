// 收费项目 from the real main window's ribbon against the real server: the
// command opens one charge item window in the child area with its tab, a
// second click brings that tab forward, and closing the window removes it.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/charging/items/Clt_ChargeitemList.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class ChargeItemRibbon : public MainWindowTest {};

TEST_F(ChargeItemRibbon, TheCommandOpensOneWindowWithItsTabAndClosingItRemovesTheTab) {
    ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, useflag) VALUES"
                           " (701, '物业费', 'SF01', 2, 0)"),
              "");
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_ChargeList"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    c->trigger();
    QList<TFrm_Clt_ChargeitemList*> lists = main->findChildren<TFrm_Clt_ChargeitemList*>();
    ASSERT_EQ(lists.size(), 1);
    TFrm_Clt_ChargeitemList* w = lists.front();
    ASSERT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.recordCount() == 1; }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收费项目"));
    PageStrip* tabs = main->cxPageControl1;
    const int tab = tabs->indexOf(QStringLiteral("收费项目"));
    ASSERT_GE(tab, 0);
    tabs->selectPage(tabs->caption(0));
    ASSERT_NE(tabs->currentIndex(), tab);
    c->trigger();
    EXPECT_EQ(main->findChildren<TFrm_Clt_ChargeitemList*>().size(), 1);
    EXPECT_EQ(tabs->currentIndex(), tab);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), w);
    // 退出 closes the window and its tab.
    QTest::mouseClick(w->List->SpBtClose, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return tabs->indexOf(QStringLiteral("收费项目")) < 0; }));
    ASSERT_TRUE(WaitFor([&] { return main->findChildren<TFrm_Clt_ChargeitemList*>().isEmpty(); }));
}

}  // namespace
