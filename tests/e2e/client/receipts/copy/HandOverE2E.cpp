// The hand-over end to end in the real main window against the real server:
// 复制单据 of the receipt query and 转入开单 of the three reminder lists open a
// new receipt window, or start an open one again, filled from the source; the
// next 收据开单 starts empty; without the right to open receipts nothing opens.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>

#include "client/platform/widgets/Ribbon.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/main/Main.h"
#include "tests/e2e/client/receipts/copy/CopyFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/e2e/MainWindowTest.h"

using namespace qv;
using namespace qv::test;

namespace {

// Starts the shell, opens the main window and works its ribbon, query and reminder lists as a user
// would, then looks for receipt windows among the main window's children. Each action on a source
// row leaves ids for the receipt window, which is either created or started again. The tests tell
// the two apart by comparing the window pointer and its SaveKey, which changes with a new start.
// Since the jobs run in the background, results are read only after entry() has seen exactly one
// idle window.
class HandOverE2E : public CopyFixture {
protected:
    void SetUp() override {
        CopyFixture::SetUp();
        if (HasFatalFailure()) return;
        StartShell();
    }
    // The main window closes first, while the shell and the hooks it may call still exist. The
    // hooks are global, so they are emptied before the next test.
    void TearDown() override {
        CloseMainWindow(main);
        StopShell();
        SetReceiptEditHook({});
        SetCopyReceiptHook({});
        SetOwnerHistoryHook({});
        SetBulkSmsHook({});
        SetWarnListHooks({});
        TFrm_SS_SaleInfo1::SetCopyCallbacks({}, {});
        CopyFixture::TearDown();
    }
    // Left to each test and not done in SetUp, so that a test can prepare data or log in as
    // someone else first.
    void openMain() { OpenMainWindow(main); }
    QList<TFrm_AA_ModalAdd1*> entries() const { return main->findChildren<TFrm_AA_ModalAdd1*>(); }
    // The one receipt entry window, once its jobs have ended.
    TFrm_AA_ModalAdd1* entry() {
        // No window or more than one keeps the wait going, so a second window opened by mistake
        // ends as a failure here.
        TFrm_AA_ModalAdd1* w = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            const QList<TFrm_AA_ModalAdd1*> all = entries();
            w = all.size() == 1 ? all.front() : nullptr;
            return w && Idle(w->SaleInfo);
        }));
        return w;
    }
    void ribbon(const char* component) {
        QAction* a = main->dxRibbon1->action(QString::fromLatin1(component));
        ASSERT_NE(a, nullptr);
        // Triggering a disabled action does nothing in Qt, so without this check the test would
        // fail later with no hint of the cause.
        ASSERT_TRUE(a->isEnabled()) << component;
        a->trigger();
    }
    void closeEntry(TFrm_AA_ModalAdd1* w) {
        // The QPointer turns null once the window is really destroyed. Returning earlier would let
        // the next entry() find the old window.
        QPointer<TFrm_AA_ModalAdd1> gone(w);
        QTest::mouseClick(w->SaleInfo->BitBtn3, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
    }
    static void ClickRow(DataGrid* g, int viewRow) {
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {},
                          g->view()->visualRect(g->gridModel()->indexOfViewRow(viewRow)).center());
    }
    // The view row of the list's row whose `key` is `id`.
    static int ViewRowOf(DataGrid* g, MemTable& t, const char* key, int id) {
        const int src = t.findRow({key}, {qv::Value{int64_t(id)}});
        return src < 0 ? -1 : g->viewRowOfSource(src);
    }
    // 转入开单 on the row of `id` in the reminder list of `kind`.
    void turnIntoReceipt(int kind, const char* key, int id) {
        TFrm_XT_WarnList list(main.get());
        // The kind is set before show(), so the list is already the right one when it loads.
        list.WarnKind = kind;
        list.show();
        ASSERT_TRUE(WaitFor([&] {
            return list.FDM_Master1.isOpen() && list.isEnabled() && RunningJobCount(&list) == 0 &&
                   list.cxGrid1->rowCount() > 0;
        }));
        ASSERT_TRUE(list.SpeedButton3->isVisible());
        ASSERT_TRUE(list.SpeedButton3->isEnabled());
        const int row = ViewRowOf(list.cxGrid1, list.FDM_Master1, key, id);
        ASSERT_GE(row, 0) << "reminder " << id << " listed";
        ClickRow(list.cxGrid1, row);
        // Makes sure the click landed on the wanted reminder before the button is pressed.
        ASSERT_EQ(list.cxGrid1->focusedRow(), row);
        QTest::mouseClick(list.SpeedButton3, Qt::LeftButton);
        EXPECT_FALSE(list.isVisible()) << "the list closes itself";
    }
    std::unique_ptr<TFrm_Main> main;
};

TEST_F(HandOverE2E, CopyOfTheReceiptQueryOpensTheEntryOrStartsTheOpenOneAgainAndIsTakenOnce) {
    // Receipt 75 is dated January 2021. Both are moved to today so that the query lists them with
    // the filter it opens with.
    ASSERT_EQ(server->exec("UPDATE ss_sale SET billdate=date('now','localtime') WHERE saleid IN (72, 75)"), "");
    openMain();
    ribbon("dxBarLargeButton17");
    TFrm_SS_SaleQuery1* query = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const QList<TFrm_SS_SaleQuery1*> all = main->findChildren<TFrm_SS_SaleQuery1*>();
        query = all.size() == 1 ? all.front() : nullptr;
        return query && query->isEnabled() && RunningJobCount(query) == 0 && query->List->FDM_Master1.isOpen() &&
               query->List->cxGrid1->rowCount() >= 2;
    }));
    ReceiptList* list = query->List;
    auto copy = [&](int saleId) {
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : main->MdiArea->subWindowList())
            if (s->widget() == query) sub = s;
        ASSERT_NE(sub, nullptr);
        // After the first copy the receipt window is in front, so the query's tab is brought back
        // before its row is clicked.
        main->MdiArea->setActiveSubWindow(sub);
        const int row = ViewRowOf(list->cxGrid1, list->FDM_Master1, "saleid", saleId);
        ASSERT_GE(row, 0);
        ClickRow(list->cxGrid1, row);
        ASSERT_EQ(list->CurrentSaleId(), saleId);
        // The signal is emitted by hand so that the menu updates its items without being popped
        // up; only then does the state of N7 count.
        list->AutoResfreshPop1->aboutToShow();
        ASSERT_TRUE(query->N7->isEnabled()) << "复制单据 is offered now that a copy can be taken over";
        query->N7->trigger();
    };

    // No entry window yet: a new one takes the copy.
    copy(75);
    TFrm_AA_ModalAdd1* w = entry();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SaleInfo->Box_House->text(), QStringLiteral("E-301"));
    EXPECT_EQ(w->SaleInfo->FDM_Detail1.recordCount(), 2);
    EXPECT_EQ(w->SaleInfo->Edit14->text(), QStringLiteral("97"));
    EXPECT_EQ(gCopyHeaderBillId, 0);

    // The entry open: the same window starts again with the other receipt in place of the first.
    const QString key = w->SaleInfo->SaveKey;
    copy(72);
    TFrm_AA_ModalAdd1* again = nullptr;
    // The window may still be idle with the first receipt when entry() looks, so the wait goes on
    // until the other house appears.
    ASSERT_TRUE(WaitFor([&] {
        again = entry();
        return again && again->SaleInfo->Box_House->text() == QStringLiteral("P-102");
    }));
    EXPECT_EQ(again, w);
    EXPECT_NE(w->SaleInfo->SaveKey, key);
    // One line, where adding to the first receipt's two would give three.
    EXPECT_EQ(w->SaleInfo->FDM_Detail1.recordCount(), 1);
    EXPECT_EQ(main->MdiArea->currentSubWindow()->widget(), w) << "its tab is selected";

    // Taken once: closed and opened from the ribbon, the receipt is empty.
    closeEntry(w);
    ribbon("B_Y_NewYmx");
    TFrm_AA_ModalAdd1* fresh = entry();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->SaleInfo->Box_House->text(), QString());
    EXPECT_EQ(fresh->SaleInfo->FDM_Detail1.recordCount(), 0);
}

// The key names the column that identifies the reminder's row, and id its value. For the charge
// reminder this is the fixed item 541, while the receipt must show its house 54.
struct TurnCase {
    const char* name;
    int kind;
    const char* key;
    int id;
    int house;
    int lines;
};

TEST_F(HandOverE2E, TurnIntoReceiptOfEachReminderKindWithAndWithoutAnOpenEntry) {
    const TurnCase cases[] = {{"收费提醒", 5, "housechargeitemid", 541, 54, 1},
                              {"合同提醒", 6, "houseid", 55, 55, 3},
                              {"业主提醒", 8, "houseid", 53, 53, 2}};
    openMain();
    // Each round closes its window at the end, so the first three start without one and the last
    // three open their own.
    for (bool open : {false, true}) {
        for (const TurnCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (open ? ", entry open" : ", no entry"));
            TFrm_AA_ModalAdd1* before = nullptr;
            QString key;
            if (open) {
                ribbon("B_Y_NewYmx");
                before = entry();
                ASSERT_NE(before, nullptr);
                key = before->SaleInfo->SaveKey;
            }
            turnIntoReceipt(c.kind, c.key, c.id);
            TFrm_AA_ModalAdd1* w = nullptr;
            // With an entry already open, entry() can return it before the hand-over has taken
            // effect; the house id shows that it has.
            ASSERT_TRUE(WaitFor([&] {
                w = entry();
                return w && w->SaleInfo->Box_House->tag() == c.house;
            }));
            EXPECT_EQ(w->SaleInfo->FDM_Detail1.recordCount(), c.lines);
            if (open) {
                EXPECT_EQ(w, before);
                EXPECT_NE(w->SaleInfo->SaveKey, key);
            }
            closeEntry(w);
        }
    }
}

TEST_F(HandOverE2E, WithoutTheRightToOpenReceiptsTurnIntoReceiptIsRefusedAndNothingOpens) {
    NewStaff s;
    s.code = "C02";
    s.name = "新增无浏览";
    s.password = "Cashier-2";
    // Only one of the rights that loginCashier grants; 0101402 is among those left out.
    s.rights = {"0101403"};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("C02"), QStringLiteral("Cashier-2")), QString());
    openMain();
    BoxAnswer refusal;
    refusal.expect();
    // The list is expected to close here too, as the helper checks, although the receipt is
    // refused.
    turnIntoReceipt(8, "houseid", 53);
    EXPECT_TRUE(refusal.seen);
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("收据开单中添加【浏览】权限"))) << refusal.text.toStdString();
    EXPECT_TRUE(entries().isEmpty());
}

}  // namespace
