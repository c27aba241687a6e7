// 阶梯方案 from the real main window's ribbon against the real server: the
// command opens the tier window modally at three quarters of the main
// window's client area, with the schemes in its tree.
#include <QTest>

#include "client/charging/steps/Clt_StepItemList.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/TreeView.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class StepItemsRibbon : public MainWindowTest {};

TEST_F(StepItemsRibbon, TheCommandOpensTheTierWindowModally) {
    ASSERT_GT(server->insert("INSERT INTO aa_step(name, namecode, defaultflag, useflag) VALUES('阶梯水价', '', 0, 0)"), 0);
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_StepItemList"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    bool seen = false;
    OnNextModal([&](QWidget* m) {
        auto* w = qobject_cast<TFrm_Clt_StepItemList*>(m);
        ASSERT_NE(w, nullptr);
        seen = true;
        EXPECT_TRUE(WaitFor([&] { return w->isEnabled() && RunningJobCount(w) == 0 && w->List->FDM_Master1.isOpen(); }));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("阶梯方案"));
        EXPECT_EQ(w->parentWidget(), main.get());
        EXPECT_EQ(w->TreeView1->nodeCount(), 1);
        EXPECT_EQ(w->size(), QSize(std::max(gMainClientWidth / 4 * 3, 835), std::max(gMainClientHeight / 4 * 3, 500)));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    c->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(main->findChildren<TFrm_Clt_StepItemList*>().isEmpty()) << "freed after it closed";
}

}  // namespace
