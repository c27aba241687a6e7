// 收据开单 from the real main window's ribbon against the real server: one
// receipt entry window with its tab; a copy handed over while it is open
// restarts that window; closing it removes the tab.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/receipts/entry/AA_ModalAdd1.h"
#include "client/receipts/entry/SS_SaleInfo1.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/main/Main.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

class EntryRibbon : public MainWindowTest {
protected:
    void beforeServerStops() override {
        SetReceiptEditHook({});
        SetCopyReceiptHook({});
        SetWarnListHooks({});
        TFrm_SS_SaleInfo1::SetCopyCallbacks({}, {});
    }
    static bool Idle(TFrm_AA_ModalAdd1* w) {
        return w && w->SaleInfo && RunningJobCount(w) == 0 && w->SaleInfo->HeaderReady && w->isEnabled();
    }
};

TEST_F(EntryRibbon, TheCommandOpensOneEntryACopyRestartsItAndClosingRemovesItsTab) {
    EXPECT_TRUE(ReceiptEditAvailable()) << "the edit window is registered with the entry";
    QAction* c = main->dxRibbon1->action(QStringLiteral("B_Y_NewYmx"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    c->trigger();
    QList<TFrm_AA_ModalAdd1*> entries = main->findChildren<TFrm_AA_ModalAdd1*>();
    ASSERT_EQ(entries.size(), 1);
    TFrm_AA_ModalAdd1* w = entries.front();
    ASSERT_TRUE(WaitFor([&] { return Idle(w); }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("收据开单"));
    PageStrip* tabs = main->cxPageControl1;
    ASSERT_GE(tabs->indexOf(QStringLiteral("收据开单")), 0);

    // A receipt handed over while the window is open: the same window starts again and takes it.
    const QString key = w->SaleInfo->SaveKey;
    gCopyHeaderBillId = 5;
    gCopyLinesBillId = 5;
    ASSERT_TRUE(CopyReceiptAvailable()) << "the wiring hands copies to the main window";
    CopyReceiptToNewWindow(0);
    EXPECT_EQ(main->findChildren<TFrm_AA_ModalAdd1*>().size(), 1);
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && gCopyHeaderBillId == 0 && gCopyLinesBillId == 0; }));
    EXPECT_NE(w->SaleInfo->SaveKey, key);

    // 退出 closes the window and its tab.
    QPointer<TFrm_AA_ModalAdd1> gone(w);
    QTest::mouseClick(w->SaleInfo->BitBtn3, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
    EXPECT_LT(tabs->indexOf(QStringLiteral("收据开单")), 0);
}

}  // namespace
