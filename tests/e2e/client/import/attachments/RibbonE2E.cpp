// 业主图文 from the real main window's ribbon against the real server: the command opens the bulk
// import modally with the main window's timers stopped, sized to three quarters of the main
// window, for owners.
#include <QApplication>
#include <QTimer>
#include <QTest>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/import/attachments/Clt_InputFile1.h"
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

class AttachmentImportRibbon : public MainWindowTest {};

TEST_F(AttachmentImportRibbon, TheCommandOpensTheImportModallyForOwners) {
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_B_Input_GoodsPic1"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    bool seen = false, timersStopped = false;
    QString title;
    int kind = -1;
    QSize size;
    // The wait window of its load may come up first: watch until the import itself is modal.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFrm_Clt_InputFile1*>(QApplication::activeModalWidget());
        if (!d || !d->FDM_Master1.isOpen() || !d->isEnabled() || RunningJobCount(d) != 0) return;
        watch.stop();
        seen = true;
        title = d->windowTitle();
        kind = d->ReferKind;
        size = d->size();
        timersStopped = !main->LockTM.isActive();
        SaveShot(d, QStringLiteral("Clt_InputFile1_from_ribbon"));
        d->close();
    });
    watch.start();
    // A stall: name what is modal and close it, so the test ends.
    QTimer::singleShot(60000, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m) return;
        auto* d = qobject_cast<TFrm_Clt_InputFile1*>(m);
        ADD_FAILURE() << "modal: " << (m ? m->metaObject()->className() : "none")
                      << (d ? (d->FDM_Master1.isOpen() ? " open" : " closed") : "") << (m && m->isEnabled() ? " enabled" : "");
        if (m) m->close();
    });
    c->trigger();
    ASSERT_TRUE(WaitFor([&] { return seen && NoModal(); }));
    EXPECT_EQ(title, QStringLiteral("导入业主图文"));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(timersStopped);
    EXPECT_GE(size.width(), 835);
    EXPECT_GE(size.height(), 500);
    EXPECT_TRUE(WaitFor([&] { return main->LockTM.isActive(); })) << "the timers run again afterwards";
}

}  // namespace
