// 业主目录 from the real main window's ribbon against the real server: the
// command opens one directory in the child area with its tab; a second click
// brings that tab forward instead of opening another.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/basedata/ownerlist/AA_HouseList.h"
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

class HouseListRibbon : public MainWindowTest {};

TEST_F(HouseListRibbon, TheCommandOpensOneDirectoryAndASecondClickBringsItsTabForward) {
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES (1, '甲', 'A1', 0)"), "");
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_HouseList"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    c->trigger();
    QList<TFrm_AA_HouseList*> lists = main->findChildren<TFrm_AA_HouseList*>();
    ASSERT_EQ(lists.size(), 1);
    TFrm_AA_HouseList* w = lists.front();
    ASSERT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.recordCount() == 1; }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("业主目录"));
    PageStrip* tabs = main->cxPageControl1;
    const int tab = tabs->indexOf(QStringLiteral("业主目录"));
    ASSERT_GE(tab, 0);
    // Another page forward, then the command again: the same window, its tab current.
    tabs->selectPage(tabs->caption(0));
    ASSERT_NE(tabs->currentIndex(), tab);
    c->trigger();
    EXPECT_EQ(main->findChildren<TFrm_AA_HouseList*>().size(), 1);
    EXPECT_EQ(tabs->currentIndex(), tab);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), w);
}

}  // namespace
