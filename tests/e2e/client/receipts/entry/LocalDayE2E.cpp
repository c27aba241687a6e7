// The day a user sees is the local day. Run with the clock at 00:05 in Asia/Shanghai, which is
// 16:05 UTC of the day before (CMakeLists.txt sets the time zone and a faked clock for this
// program and the server it starts): a receipt saved then carries the local day in its number,
// shows under 今日 in 收据查询 and in both statistics windows for that day, while a receipt of
// the UTC day stays out of them.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <optional>

#include "client/receipts/query/SS_SaleQuery1.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/RE_SS_SaleTotal1.h"
#include "client/receipts/stats/StatsFilterPanel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/TreeView.h"
#include "common/DateTime.h"
#include "common/TextForms.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr const char* kLocalDay = "2026-12-18";
constexpr const char* kUtcDay = "2026-12-17";

class LocalDayE2E : public EntryFixture {
protected:
    void SetUp() override {
        // The clock first: without it every check below would compare one day with itself.
        const QDateTime now = QDateTime::currentDateTime();
        ASSERT_EQ(now.timeZone().id(), QByteArray("Asia/Shanghai")) << "TZ=Asia/Shanghai is not in effect";
        ASSERT_EQ(now.date().toString(Qt::ISODate), QLatin1String(kLocalDay))
            << "the clock is not faked (libfaketime, Debian package faketime): " << now.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(now.toUTC().date().toString(Qt::ISODate), QLatin1String(kUtcDay));
        ASSERT_EQ(FormatDate(DateTime::today()), kLocalDay) << "the common library's clock";
        EntryFixture::SetUp();
        if (HasFatalFailure()) return;
        // A receipt of the UTC day: what a day taken in UTC would wrongly count as today's.
        ASSERT_EQ(server->exec(std::string("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, "
                                           "xm_amt, t_amt, ys_amt, ss_amt, billstate, printqty) VALUES (90, 'SK-") +
                               "20261217-0001', '" + kUtcDay + "', 53, 41, 7, 7, 7, 7, 0, 0);"
                               "INSERT INTO ss_saledetail(saleid, chargeitemid, qty, amt) VALUES (90, 64, 1, 7)"),
                  "");
    }

    // The receipt saved through the entry window as a cashier saves it; its saleid.
    int saveThroughTheEntry() {
        TFrm_AA_ModalAdd1 w;
        open(w);
        if (HasFatalFailure()) return 0;
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        EXPECT_EQ(f.DateTimePicker1->date().toString(Qt::ISODate), QLatin1String(kLocalDay)) << "开单日期 shown";
        pickHouse(f, 53);
        if (HasFatalFailure()) return 0;
        DoubleClickAt(f.Edit15, f.Edit15->rect().center());
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return Idle(&f) && f.Box_House->text().isEmpty(); })) << "not saved";
        return std::stoi(scalar("SELECT ifnull(MAX(saleid), 0) FROM ss_sale WHERE houseid=53 AND saleid<>90"));
    }

    static std::vector<std::string> Column(const MemTable& t, const char* field) {
        std::vector<std::string> out;
        const int c = t.fieldIndex(field);
        for (int r = 0; t.isOpen() && c >= 0 && r < t.recordCount(); ++r) out.push_back(t.textAt(r, c));
        return out;
    }

    // A statistics window shown, its 开单日期 range set to the day its end shows, 查询 clicked;
    // the day the window offered.
    template <class W>
    QString statsOfTheDay(W& w) {
        w.show();
        auto settled = [&] { return w.isEnabled() && RunningJobCount(&w) == 0 && w.cxGrid1->columnCount() > 0; };
        EXPECT_TRUE(WaitFor(settled));
        const QDate day = w.Filter->DateTimePicker2->date();
        w.Filter->DateTimePicker1->setDate(day);
        EXPECT_TRUE(w.Filter->CheckBox1->isChecked());
        QTest::mouseClick(w.Filter->SpeedButton3, Qt::LeftButton);
        EXPECT_TRUE(WaitFor(settled));
        return day.toString(Qt::ISODate);
    }
};

TEST_F(LocalDayE2E, AReceiptSavedAtFiveAfterMidnightCarriesTheLocalDayInItsNumberTheTodayListAndTheStatistics) {
    loginCashier();
    const int saleId = saveThroughTheEntry();
    ASSERT_GT(saleId, 0);
    const std::string id = std::to_string(saleId);

    // The number and the date, as stored and as the server reads them back.
    EXPECT_EQ(scalar("SELECT billcode FROM ss_sale WHERE saleid=" + id), "SK-20261218-0001");
    EXPECT_EQ(scalar("SELECT billdate FROM ss_sale WHERE saleid=" + id), kLocalDay);

    // 收据查询 opens on 今日: the new receipt, not the one of the UTC day.
    {
        TFrm_SS_SaleQuery1 q;
        q.show();
        ASSERT_TRUE(WaitFor([&] {
            return q.isEnabled() && RunningJobCount(&q) == 0 && !q.List->AID_Detail1->isVisible() &&
                   q.List->FDM_Master1.isOpen();
        }));
        ASSERT_NE(q.TreeView1->selectedNode(), nullptr);
        EXPECT_EQ(q.TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
        EXPECT_EQ(Column(q.List->FDM_Master1, "saleid"), std::vector<std::string>{id});
        EXPECT_EQ(Column(q.List->FDM_Master1, "billcode"), std::vector<std::string>{"SK-20261218-0001"});
    }

    // The statistics as the administrator, who holds their rights.
    ASSERT_EQ(server->loginAdmin(), QString());

    // 收据明细统计 of that day: the new receipt's lines only.
    {
        TFrm_RE_SS_SaleDetail1 w;
        EXPECT_EQ(statsOfTheDay(w), QLatin1String(kLocalDay));
        const std::vector<std::string> ids = Column(w.FDM_Master1, "saleid");
        EXPECT_FALSE(ids.empty());
        for (const std::string& s : ids) EXPECT_EQ(s, id);
        for (const std::string& d : Column(w.FDM_Master1, "billdate")) EXPECT_EQ(d.substr(0, 10), kLocalDay);
    }

    // 收据汇总统计 of that day: one receipt of the owner, with its amount.
    {
        TFrm_RE_SS_SaleTotal1 w;
        EXPECT_EQ(statsOfTheDay(w), QLatin1String(kLocalDay));
        EXPECT_EQ(Column(w.FDM_Master1, "by_name"), std::vector<std::string>{"E-301"});
        EXPECT_EQ(Column(w.FDM_Master1, "billcnt"), std::vector<std::string>{"1"});
        const std::vector<std::string> paid = Column(w.FDM_Master1, "ss_amt");
        ASSERT_EQ(paid.size(), 1u);
        const std::optional<double> shown = ParseFloat(paid[0]);
        const std::optional<double> stored = ParseFloat(scalar("SELECT ss_amt FROM ss_sale WHERE saleid=" + id));
        ASSERT_TRUE(shown && stored) << paid[0];
        EXPECT_DOUBLE_EQ(*shown, *stored);
    }
}

}  // namespace
