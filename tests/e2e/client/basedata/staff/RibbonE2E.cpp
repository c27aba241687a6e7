// 员工目录 from the real main window's ribbon against the real server: the
// command opens one directory in the child area with its tab, listing the
// staff in service.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/basedata/stafflist/AA_StaffList.h"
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

// Adds nothing to the main window fixture; it only gives the test its own suite name.
class StaffListRibbon : public MainWindowTest {};

}  // namespace

TEST_F(StaffListRibbon, TheCommandOpensOneDirectoryWithItsTab) {
    // Added before the command runs, so the directory's first read can already find this member.
    // The count of 2 awaited below is this one and one other row.
    ASSERT_GT(server->addStaff({"YG201", "张三", "ZS", "pw", {}, true, false, 0}), 0);
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_StaffList"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    c->trigger();
    QList<TFrm_AA_StaffList*> lists = main->findChildren<TFrm_AA_StaffList*>();
    ASSERT_EQ(lists.size(), 1);
    TFrm_AA_StaffList* w = lists.front();
    // The window exists as soon as the command returns, but its rows come later, so the wait also
    // asks for no running jobs.
    ASSERT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.recordCount() == 2; }));
    PageStrip* tabs = main->cxPageControl1;
    const int tab = tabs->indexOf(QStringLiteral("员工目录"));
    ASSERT_GE(tab, 0);
    // Leaves the directory's page when it is not the first, so the last check shows that the
    // second trigger brought the existing tab forward again.
    tabs->selectPage(tabs->caption(0));
    c->trigger();
    EXPECT_EQ(main->findChildren<TFrm_AA_StaffList*>().size(), 1);
    EXPECT_EQ(tabs->currentIndex(), tab);
}
