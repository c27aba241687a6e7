// A new receipt started from a source against the real server: a stored
// receipt copied (header but not its number or date, lines recomputed, totals
// from the lines whichever job ends last, saved), the three reminder kinds
// with their owner and fixed items, a source deleted meanwhile, and the text
// receipt on the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDate>
#include <QFile>
#include <QGuiApplication>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/shell/wiring/ModuleWiring.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/main/ModuleCommands.h"
#include "tests/e2e/client/receipts/copy/CopyFixture.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

// Puts record ids into the global hand-over variables, opens a real receipt window and checks what
// its header read and its lines read make of them. The two reads run as separate jobs, so each
// source is handed over as a pair of globals, and a test must set the pair before the window is
// shown. After that it waits for the window to be idle, reads the widgets and the line table, and
// in the saving tests queries the database for the stored row. The globals and the copy callbacks
// are shared by the whole process, so set-up and tear-down reset them around each test.
class CopyE2E : public CopyFixture {
protected:
    // A fatal failure in the base set-up returns only from that function, so it is checked here
    // before going on without a usable server.
    void SetUp() override {
        CopyFixture::SetUp();
        if (HasFatalFailure()) return;
        TFrm_SS_SaleInfo1::UseOwnCopyCallbacks();
    }
    // The callbacks are static and would outlive this test, so they are emptied before the base
    // fixture goes down.
    void TearDown() override {
        TFrm_SS_SaleInfo1::SetCopyCallbacks({}, {});
        CopyFixture::TearDown();
    }
    // Both globals get the same id because header and lines are fetched independently; setting one
    // alone would hand over half a receipt.
    static void HandOverReceipt(int id) { gCopyHeaderBillId = gCopyLinesBillId = id; }
    // Zero means nothing is pending. All four pairs are checked, so an id left behind by another
    // source also shows.
    static bool HandOverClear() {
        return gCopyHeaderBillId == 0 && gCopyLinesBillId == 0 && gChargeWarnHouseId == 0 && gChargeWarnItemId == 0 &&
               gContractWarnHouseId == 0 && gContractWarnLinesHouseId == 0 && gOwnerWarnHouseId == 0 &&
               gOwnerWarnLinesHouseId == 0;
    }
    // The order follows the calculation, so a failed comparison reads like a sum: 96 + 0 + 2 = 98,
    // then 98 - 0 - 1 = 97 due, and the amount received last.
    static QStringList Totals(TFrm_SS_SaleInfo1& f) {
        return {f.Edit20->text(), f.Edit19->text(), f.Edit10->text(), f.Edit11->text(),
                f.Edit12->text(), f.Edit13->text(), f.Edit14->text(), f.Edit15->text()};
    }
};

// 项目金额 the recomputed lines (3 months × 2 = 6, 30 t × 3 = 90), the copied
// 补交欠款 0, 滞纳金 2, 预交抵扣 0, 优惠金额 1 and 本次实收 97.
const QStringList kCopiedTotals = {"96", "0", "2", "98", "0", "1", "97", "97"};

TEST_F(CopyE2E, ACopyTakesTheHeaderButNotTheNumberOrDateRecomputesTheLinesAndSaves) {
    loginCashier();
    // The ids must be in place before the window exists, as its start-up jobs take them from the
    // globals.
    HandOverReceipt(75);
    TFrm_AA_ModalAdd1 w;
    open(w);
    // SaleInfo may be null until the window has been shown, so it is dereferenced only after
    // open() has waited for it.
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    EXPECT_TRUE(HandOverClear());
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("系统默认单号"));
    // Today's date, where the stored receipt has 2021-01-15.
    EXPECT_EQ(f.DateTimePicker1->dateText(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(f.EditOP->text(), gOperatorName);
    EXPECT_EQ(f.Box_House->text(), QStringLiteral("E-301"));
    EXPECT_EQ(f.Box_House->tag(), 53);
    EXPECT_TRUE(f.Box_House->isEnabled());
    EXPECT_EQ(f.Edit_Company->text(), QStringLiteral("孙三"));
    EXPECT_EQ(f.Edit5->text(), QStringLiteral("孙太太")) << "the receipt's contact, not the owner's";
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("13900139000"));
    EXPECT_EQ(f.Edit9->text(), QStringLiteral("已入住"));
    // Area, units and floors (90, 2, 3) are stored with the house and not with the receipt, so
    // these boxes show that the owner's record was read too.
    EXPECT_EQ(f.Edit8->text(), QStringLiteral("90"));
    EXPECT_EQ(f.Edit17->text(), QStringLiteral("2"));
    EXPECT_EQ(f.Edit6->text(), QStringLiteral("3"));
    // Each box carries a text for the eye and an id in its tag. Both are compared, since a right
    // name with a wrong id would look correct on screen and still save another record.
    const std::pair<PopupEdit*, std::pair<const char*, int>> boxes[] = {
        {f.Box_ZG, {"主管甲", 81}},         {f.Box_KJ, {"会计乙", 82}},       {f.Box_SKR, {"收款丙", 83}},
        {f.Box_YWY, {"业务丁", 84}},        {f.Box_Department, {"印刷小区", 41}}, {f.Box_SKFS, {"转账付款", 91}},
        {f.Box_Section, {"二〇二一上半年", 92}}};
    for (const auto& [box, want] : boxes) {
        EXPECT_EQ(box->text(), QString::fromUtf8(want.first)) << box->objectName().toStdString();
        EXPECT_EQ(box->tag(), want.second) << box->objectName().toStdString();
    }
    EXPECT_EQ(f.Edit2->currentText(), QStringLiteral("按季收取"));
    // The stored receipt says 999, 1001 and 1000 for item amount, total and amount due. Any of
    // these showing up here would mean the header's totals had won over the sum of the lines.
    EXPECT_EQ(Totals(f), kCopiedTotals);

    // The lines keep their periods and readings; quantity and amount are computed again.
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
    EXPECT_EQ(Column(f, "by_chargeitemno"), (QStringList{"E64", "E65"}));
    EXPECT_EQ(TableText(f.FDM_Detail1, 0, "startdate"), QStringLiteral("2021-01-01"));
    EXPECT_EQ(TableText(f.FDM_Detail1, 0, "enddate"), QStringLiteral("2021-03-31"));
    // Stored as quantity 3, price 2 and amount 1, so 6 can only come from a new calculation.
    EXPECT_EQ(TableText(f.FDM_Detail1, 0, "amt"), QStringLiteral("6"));
    EXPECT_EQ(TableText(f.FDM_Detail1, 1, "startqty"), QStringLiteral("100"));
    EXPECT_EQ(TableText(f.FDM_Detail1, 1, "endqty"), QStringLiteral("130"));
    // The stored quantity is 1; the readings give 130 - 100 = 30, and 30 × 3 = 90 for the amount.
    EXPECT_EQ(TableText(f.FDM_Detail1, 1, "qty"), QStringLiteral("30"));
    EXPECT_EQ(TableText(f.FDM_Detail1, 1, "amt"), QStringLiteral("90"));
    EXPECT_EQ(TableText(f.FDM_Detail1, 1, "d_remark"), QStringLiteral("抄表"));
    // Filling the table moves its cursor, which has to be back on the first line when the copy is
    // done.
    EXPECT_EQ(f.FDM_Detail1.recNo(), 0);

    // Saved through the server, which takes only totals that match the lines.
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    // An idle window alone does not prove a save, as it was idle before the click; the emptied
    // house box does.
    ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "saved and cleared";
    EXPECT_TRUE(NoModal());
    const std::string id = scalar("SELECT MAX(saleid) FROM ss_sale");
    // Without this check a save that inserted nothing would leave 75 as the highest id, and the
    // source would be compared with itself.
    ASSERT_NE(id, "75");
    // The amounts come back as text with a decimal point, hence 96.0 where the window shows 96.
    EXPECT_EQ(scalar("SELECT houseid || '|' || skrid || '|' || chargetypeid || '|' || sectionid || '|' || m_remark "
                     "|| '|' || xm_amt || '|' || t_amt || '|' || ys_amt || '|' || ss_amt FROM ss_sale WHERE saleid=" +
                     id),
              "53|83|91|92|按季收取|96.0|98.0|97.0|97.0");
    EXPECT_NE(scalar("SELECT billcode FROM ss_sale WHERE saleid=" + id), "CP-075");
    // Joining NULL with || gives NULL, which group_concat leaves out, so without IFNULL the water
    // line, which has no start date, would vanish from the result. The inner query fixes the order
    // of the lines.
    EXPECT_EQ(scalar("SELECT group_concat(chargeitemid || ':' || IFNULL(startdate, '') || ':' || endqty || ':' || amt, "
                     "' ') FROM (SELECT * FROM ss_saledetail WHERE saleid=" + id + " ORDER BY saledetailid)"),
              "64:2021-01-01:0.0:6.0 65::130.0:90.0");
}

// A stored shared-energy line was apportioned when its receipt was saved: the
// copy keeps its amount (25, not 25 × 0.25 again, nor its base 1 × 1 × 0.25),
// also when another cell of the copied line changes.
TEST_F(CopyE2E, ACopiedSharedEnergyLineKeepsItsStoredAmount) {
    // Quantity 1 and price 1 do not multiply to the stored 25, so a recalculation is bound to
    // show: 1 plainly, 0.25 with the rate, or 6.25 if the rate were applied to the stored amount.
    for (const char* sql : {
             "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, gtrate, dfrate, "
             "useflag) VALUES (67, '公摊电费', 'E67', 1, 5, 9, 0.25, 1, 0)",
             "INSERT INTO ss_sale(saleid, billcode, billdate, houseid, xm_amt, t_amt, ys_amt, ss_amt, billstate, "
             "printqty) VALUES (77, 'CP-077', '2021-02-01', 53, 25, 25, 25, 25, 1, 0)",
             "INSERT INTO ss_saledetail(saleid, chargeitemid, startqty, endqty, qty, price, amt) VALUES "
             "(77, 67, 0, 0, 1, 1, 25)"}) {
        ASSERT_EQ(server->exec(sql), "") << sql;
    }
    loginCashier();
    HandOverReceipt(77);
    TFrm_AA_ModalAdd1 w;
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 1);
    EXPECT_EQ(TableText(f.FDM_Detail1, 0, "amt"), QStringLiteral("25"));
    EXPECT_EQ(f.Edit20->text(), QStringLiteral("25"));
    // Another cell of the copied line changed: the amount stays.
    ASSERT_TRUE(f.FDM_Detail1.moveTo(0));
    // The remark is changed in the table itself, without a cell editor, so that posting the row is
    // the only thing that could set off a new amount.
    f.FDM_Detail1.edit();
    f.FDM_Detail1.field("d_remark").setString("二月公摊");
    f.FDM_Detail1.post();
    EXPECT_EQ(TableText(f.FDM_Detail1, 0, "amt"), QStringLiteral("25"));
    f.Edit15->setText(QStringLiteral("25"));
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "saved and cleared";
    const std::string id = scalar("SELECT MAX(saleid) FROM ss_sale");
    ASSERT_NE(id, "77");
    EXPECT_EQ(scalar("SELECT amt FROM ss_saledetail WHERE saleid=" + id), "25.0");
    EXPECT_EQ(scalar("SELECT xm_amt FROM ss_sale WHERE saleid=" + id), "25.0");
}

// Table and condition must equal the request's own strings exactly, alias included. Otherwise
// HeldRead lets the read pass and the wait for held() fails.
struct OrderCase {
    const char* name;
    const char* heldTable;  // the read that ends last
    const char* condition;
};

TEST_F(CopyE2E, TheTotalsFollowTheCopiedLinesWhicheverJobEndsLast) {
    const OrderCase cases[] = {{"header read after the lines", "v_ss_sale a", "saleid=75"},
                               {"lines read after the header", "v_ss_saledetail a", "saleid=75"}};
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook has to be installed before the window sends its reads. It is renewed in each
        // round and removed when the round ends.
        HeldRead held(c.heldTable, c.condition);
        HandOverReceipt(75);
        TFrm_AA_ModalAdd1 w;
        // Shown directly and not through open(), which waits for all jobs to end and could not
        // succeed while one is held.
        w.show();
        ASSERT_TRUE(WaitFor([&] { return w.SaleInfo && held.held(); }));
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        // The other job finishes first: its copy is on screen before the held read returns.
        if (std::string(c.heldTable) == "v_ss_sale a")
            ASSERT_TRUE(WaitFor([&] { return f.FDM_Detail1.recordCount() == 2 && f.isEnabled(); }));
        else
            ASSERT_TRUE(WaitFor([&] { return f.Box_House->text() == QStringLiteral("E-301") && !f.AID_Cmmon->isVisible(); }));
        held.release();
        ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.FDM_Detail1.recordCount() == 2 && f.Box_House->tag() == 53; }));
        // With the header last, its stale 999 must not replace the 96 of the lines. With the lines
        // last, the header's 2 and 1 must still enter the sum.
        EXPECT_EQ(Totals(f), kCopiedTotals);
    }
}

// The two pointers let one loop serve all kinds. The value for the lines is a fixed item's id for
// the charge reminder and the house id for the other two. A null shot also skips the owner checks
// tied to it.
struct ReminderCase {
    const char* name;
    int* headerGlobal;
    int* linesGlobal;
    int house, lines;
    const char* houseNo;
    QStringList codes, starts, ends, startQty, endQty;
    const char* shot;
};

TEST_F(CopyE2E, EachReminderGivesItsOwnerAndContinuesHisFixedItems) {
    // Reminders bring no staff, so a default cashier is set to tell a kept default from an emptied
    // box.
    gDefaultCashierId = 83;
    gDefaultCashierName = QStringLiteral("收款丙");
    // A new period starts on the old end date and the end date offset is -1 day: 2021-03-31 plus
    // one month is 2021-04-30, less a day 2021-04-29. The owner's item covers three months, so
    // 2026-03-31 leads to 2026-06-29. Meters start and end at the last reading, 1200, 40 or 120,
    // until a new one is entered. The contract items are stored as 66, 64, 65 but expected in code
    // order.
    const ReminderCase cases[] = {
        // One monthly item last charged to 2021-03-31 at reading 1200: the period runs a month from there.
        {"charge reminder", &gChargeWarnHouseId, &gChargeWarnItemId, 54, 541, "E-302", {"E64"}, {"2021-03-31"},
         {"2021-04-29"}, {"1200"}, {"1200"}, nullptr},
        {"contract reminder", &gContractWarnHouseId, &gContractWarnLinesHouseId, 55, 55, "E-303",
         {"E64", "E65", "E66"}, {"2021-06-30", "", "2021-06-30"}, {"2021-07-29", "", "2021-06-30"},
         {"0", "40", "0"}, {"0", "40", "0"}, nullptr},
        // The water item was never charged: no start date.
        {"owner reminder", &gOwnerWarnHouseId, &gOwnerWarnLinesHouseId, 53, 53, "E-301", {"E64", "E65"},
         {"2026-03-31", ""}, {"2026-06-29", ""}, {"0", "120"}, {"0", "120"}, "copy_owner_reminder"},
    };
    for (const ReminderCase& c : cases) {
        SCOPED_TRACE(c.name);
        *c.headerGlobal = c.house;
        *c.linesGlobal = c.lines;
        TFrm_AA_ModalAdd1 w;
        open(w);
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        EXPECT_TRUE(HandOverClear());
        EXPECT_EQ(f.Box_House->text(), QString::fromUtf8(c.houseNo));
        EXPECT_EQ(f.Box_House->tag(), c.house);
        EXPECT_EQ(f.Box_Department->text(), QStringLiteral("印刷小区"));
        EXPECT_EQ(f.Box_SKR->text(), QStringLiteral("收款丙")) << "the staff keep the new receipt's defaults";
        EXPECT_EQ(f.Edit2->currentText(), QString());
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("系统默认单号"));
        EXPECT_EQ(Column(f, "by_chargeitemno"), c.codes);
        QStringList starts, ends, startQty, endQty;
        for (int r = 0; r < f.FDM_Detail1.recordCount(); ++r) {
            starts << TableText(f.FDM_Detail1, r, "startdate");
            ends << TableText(f.FDM_Detail1, r, "enddate");
            startQty << TableText(f.FDM_Detail1, r, "startqty");
            endQty << TableText(f.FDM_Detail1, r, "endqty");
        }
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(startQty, c.startQty);
        EXPECT_EQ(endQty, c.endQty);
        // The expected sum is taken from the lines now in the table, so this checks that the box
        // kept step with them.
        EXPECT_EQ(f.Edit20->text(), RecalcBillTotals(f.FDM_Detail1, f.CurrentTotalsInputs()).itemAmount);
        if (c.shot) {
            EXPECT_EQ(f.Edit_Company->text(), QStringLiteral("孙三"));
            EXPECT_EQ(f.Edit8->text(), QStringLiteral("90"));
            EXPECT_EQ(f.Edit9->text(), QStringLiteral("已入住"));
            SaveShot(&w, QString::fromUtf8(c.shot));
        }
    }
}

TEST_F(CopyE2E, ASourceDeletedMeanwhileGivesTheDefaultsAndTheHandOverIsConsumedOnce) {
    // Lines and header both go, so neither job finds anything to copy.
    ASSERT_EQ(server->exec("DELETE FROM ss_saledetail WHERE saleid=75; DELETE FROM ss_sale WHERE saleid=75"), "");
    HandOverReceipt(75);
    {
        TFrm_AA_ModalAdd1 w;
        open(w);
        // The ids are used up even though they led to no receipt; otherwise the next window would
        // try them again.
        EXPECT_TRUE(HandOverClear());
        EXPECT_EQ(w.SaleInfo->Box_House->text(), QString());
        EXPECT_EQ(w.SaleInfo->FDM_Detail1.recordCount(), 0);
        EXPECT_EQ(Totals(*w.SaleInfo), (QStringList{"0", "0", "0", "0", "0", "0", "0", "0"}));
    }
    // A copy taken once: the next new receipt starts empty.
    ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, billstate) VALUES "
                           "(76, 'CP-076', '2021-02-01', 53, 0)"),
              "");
    HandOverReceipt(76);
    {
        TFrm_AA_ModalAdd1 w;
        open(w);
        EXPECT_EQ(w.SaleInfo->Box_House->text(), QStringLiteral("E-301"));
    }
    TFrm_AA_ModalAdd1 next;
    // Nothing is handed over for this window, so an owner appearing here could only come from
    // receipt 76 being taken a second time.
    open(next);
    EXPECT_EQ(next.SaleInfo->Box_House->text(), QString());
}

TEST_F(CopyE2E, TheTextReceiptOfTwoLinesMatchesTheExpectedTextCharacterForCharacter) {
    gCompanyName = QStringLiteral("云杉物业服务有限公司");
    gCompanyTel = QStringLiteral("0571-88886666");
    gCompanyAddress = QStringLiteral("杭州市西湖区云杉路8号");
    HandOverReceipt(75);
    TFrm_AA_ModalAdd1 w;
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 2);
    EXPECT_FALSE(f.N8->isVisible()) << "not offered in the menu";
    // Zeroed first, so the 97 checked below must have been set by the export itself.
    f.ActualAmount = 0;
    QGuiApplication::clipboard()->clear();
    BoxAnswer done;
    // Armed before the trigger, because the message box appears and is answered while trigger() is
    // still running.
    done.expect();
    f.N8->trigger();
    EXPECT_TRUE(done.seen);
    EXPECT_EQ(done.text, QStringLiteral("导出成功！"));
    EXPECT_DOUBLE_EQ(f.ActualAmount, 97);
    QFile expected(QStringLiteral(QV_SOURCE_DIR "/tests/e2e/client/receipts/copy/expected/TwoLineReceipt.txt"));
    // Opened without text mode, so line ends are not translated and the file must contain the same
    // \r\n as the clipboard text.
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QString want = QString::fromUtf8(expected.readAll());
    const QString got = QGuiApplication::clipboard()->text();
    EXPECT_EQ(got, want);
    EXPECT_TRUE(got.contains(QStringLiteral("{\r\n      #1、入口物业费 X 3月 ￥6.00;\r\n      #2、入口水费 X 30吨 ￥90.00;\r\n}")));
}

}  // namespace
