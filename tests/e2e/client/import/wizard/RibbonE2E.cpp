// 业主资料, 导入收费项目 and 批量导入收据 from the real main window's ribbon against the real server: each
// command opens the import wizard modally for its kind with the main window's timers stopped.
#include <QApplication>
#include <QTimer>
#include <QTest>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// One loop drives three ribbon commands through the same steps. A polling timer is started before
// the action is triggered, copies the wizard's title, kind, selected entry and the state of LockTM
// into locals, and clicks BitBtn4. The comparisons run on those copies after the last modal window
// is gone, when the wizard itself may no longer exist.
class ImportWizardRibbon : public MainWindowTest {};

TEST_F(ImportWizardRibbon, EachCommandOpensTheWizardForItsKind) {
    struct Case {
        const char* command;
        int kind;
        const char* title;
        const char* entry;
    } cases[] = {{"B_B_Input_GoodsInfo", 0, "导入业主资料", "业主资料"},
                 {"dxBarLargeButton16", 1, "导入收费项目资料", "收费项目资料"},
                 {"B_Y_Input_Bill", 3, "导入收据资料", "收据资料"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        QAction* c = main->dxRibbon1->action(QString::fromLatin1(k.command));
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->isEnabled());
        bool seen = false, timersStopped = false;
        QString title, entry;
        int kind = -1;
        QTimer watch;
        watch.setInterval(20);
        // Timer ticks are delivered by whichever event loop is running, so this works even while
        // trigger() is still inside the modal wizard. A tick that finds no visible wizard returns
        // and the next one tries 20 ms later. The first hit stops the timer, so the values are
        // read and the button is clicked once.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TFrm_Clt_InputData1*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            watch.stop();
            seen = true;
            title = d->windowTitle();
            entry = d->Box_InputFlag->currentText();
            kind = d->ImportKind;
            timersStopped = !main->LockTM.isActive();
            d->BitBtn4->click();
        });
        watch.start();
        c->trigger();
        ASSERT_TRUE(WaitFor([&] { return seen && NoModal(); }));
        EXPECT_EQ(title, QString::fromUtf8(k.title));
        EXPECT_EQ(kind, k.kind);
        EXPECT_EQ(entry, QString::fromUtf8(k.entry));
        EXPECT_TRUE(timersStopped);
        EXPECT_TRUE(WaitFor([&] { return main->LockTM.isActive(); })) << "the timers run again afterwards";
    }
}

}  // namespace
