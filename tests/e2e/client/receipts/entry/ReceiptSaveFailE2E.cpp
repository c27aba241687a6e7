// Saves that go wrong on the way: the server dies while the receipt is in
// flight, and a reply is lost after the server stored the receipt.
#include <gtest/gtest.h>

#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

class ReceiptSaveFailE2E : public EntryFixture {
protected:
    // A cashier's receipt for the owner with his two fixed items, 本次实收 as due.
    void prepare(TFrm_AA_ModalAdd1& w) {
        loginCashier();
        open(w);
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        pickHouse(f, 53);
        DoubleClickAt(f.Edit15, f.Edit15->rect().center());
        ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
    }
    int receiptsOfTheHouse() { return std::stoi(scalar("SELECT COUNT(*) FROM ss_sale WHERE houseid=53")); }
};

TEST_F(ReceiptSaveFailE2E, TheServerKilledDuringTheSaveLeavesTheReceiptInTheFrame) {
    TFrm_AA_ModalAdd1 w;
    prepare(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    server->pause(true);
    BoxAnswer failed;
    failed.expect();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !f.isEnabled(); })) << "the save is on its way";
    server->kill();
    ASSERT_TRUE(WaitFor([&] { return failed.seen; }, 60000));
    EXPECT_EQ(failed.text, QStringLiteral("保存失败！"));
    ASSERT_TRUE(WaitFor([&] { return Idle(&f); }));
    EXPECT_EQ(f.Box_House->text(), QStringLiteral("E-301"));
    EXPECT_EQ(f.FDM_Detail1.recordCount(), 2);
    EXPECT_EQ(f.Edit15->text(), QStringLiteral("6"));
    EXPECT_EQ(f.SaleId, 0);
    EXPECT_EQ(receiptsOfTheHouse(), 0);
}

TEST_F(ReceiptSaveFailE2E, AReplyLostAfterTheServerStoredTheReceiptIsNotStoredTwice) {
    TFrm_AA_ModalAdd1 w;
    prepare(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    const QString key = f.SaveKey;
    // The first attempt waits for a paused server longer than the client listens.
    f.NHP_Edit1.setResponseTimeout(1500);
    server->pause(true);
    BoxAnswer failed;
    failed.expect();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return failed.seen; }, 60000));
    EXPECT_EQ(failed.text, QStringLiteral("保存失败！"));
    // The server goes on, stores the receipt and answers a client that has left.
    server->pause(false);
    ASSERT_TRUE(WaitFor([&] { return receiptsOfTheHouse() == 1; }, 30000));
    ASSERT_TRUE(WaitFor([&] { return Idle(&f); }));
    EXPECT_EQ(f.Box_House->text(), QStringLiteral("E-301")) << "kept for the next attempt";
    EXPECT_EQ(f.SaveKey, key);

    f.NHP_Edit1.setResponseTimeout(kResponseTimeoutMs);
    BoxAnswer none;
    none.expect();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "the second attempt counts as saved";
    EXPECT_FALSE(none.seen) << none.text.toStdString();
    none.timer.stop();
    EXPECT_EQ(receiptsOfTheHouse(), 1) << "one receipt for one payment";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ss_saledetail d JOIN ss_sale s ON s.saleid=d.saleid WHERE s.houseid=53"), "2");
}

}  // namespace
