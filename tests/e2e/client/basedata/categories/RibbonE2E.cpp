// 收费分类 and 业主分类 from the real main window's ribbon, against the real
// server: each opens the tree window modally on its own table, captioned
// after the command, ready to change the tree; Esc closes it.
#include <QTest>

#include "client/basedata/categories/Clt_TreeList.h"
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

class CategoryRibbon : public MainWindowTest {};

TEST_F(CategoryRibbon, BothCommandsOpenTheTreeWindowOnTheirTable) {
    // The rows go in by SQL before any window opens. The two tables get different numbers of
    // nodes, two and one, so a window that reads the wrong table fails on its count.
    ASSERT_EQ(server->exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) "
                           "VALUES(11, -1, '住宅', '0001', '0001');"
                           "INSERT INTO aa_chargeitemtype(chargeitemtypeid, parentid, name, tablecode, levelcode) "
                           "VALUES(21, -1, '物业', '0001', '0001'), (22, 21, '住宅物业', '00010001', '00010001')"),
              "");
    struct Case {
        const char* component;
        QString caption, table, key;
        int nodes;
    } cases[] = {
        {"B_B_ChargeType", QStringLiteral("收费分类"), QStringLiteral("aa_chargeitemtype"),
         QStringLiteral("chargeitemtypeid"), 2},
        {"B_B_GoodsType", QStringLiteral("业主分类"), QStringLiteral("aa_housetype"), QStringLiteral("housetypeid"), 1},
    };
    // Brings the commands' enabled states up to date before isEnabled() is checked in the loop.
    main->UpdateCommandStates();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        QAction* command = main->dxRibbon1->action(QString::fromLatin1(c.component));
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->isEnabled()) << "registered";
        bool seen = false;
        // Set before the trigger, since the command runs its window modally and trigger() returns
        // only after Esc has closed it.
        OnNextModal([&](QWidget* m) {
            auto* w = qobject_cast<TFrm_Clt_TreeList*>(m);
            if (!w) {
                ADD_FAILURE() << m->metaObject()->className();
                m->close();
                return;
            }
            seen = true;
            // Waits until the window has no running job and accepts input again; before that the
            // node count could be taken from a tree not yet filled.
            EXPECT_TRUE(WaitFor([&] { return RunningJobCount(w) == 0 && w->isEnabled(); }));
            EXPECT_EQ(w->windowTitle(), c.caption);
            EXPECT_EQ(w->TableName, c.table);
            EXPECT_EQ(w->KeyField, c.key);
            EXPECT_FALSE(w->PickMode);
            EXPECT_EQ(w->parentWidget(), main.get());
            // The reverse of pick mode: the command to add is there and the button that picks is
            // hidden.
            EXPECT_TRUE(w->SpBtAdd1->isVisible());
            EXPECT_FALSE(w->SpeedButton1->isVisible());
            // Counts nodes at every depth, so 住宅物业 below 物业 makes two for 收费分类.
            EXPECT_EQ(w->TreeView1->nodeCount(), c.nodes);
            QTest::keyClick(w->TreeView1, Qt::Key_Escape);
        });
        command->trigger();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(NoModal()) << "Esc closed it and the command freed it";
        // A window that was only hidden would still be a child of the main window. The empty list
        // shows it was destroyed, so repeated commands don't pile windows up.
        EXPECT_TRUE(main->findChildren<TFrm_Clt_TreeList*>().isEmpty());
    }
}

}  // namespace
