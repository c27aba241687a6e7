// The client's receipt save, state operations and statistics against the real server: a receipt
// built by the entry's builder from the line table the server delivers is stored and read back,
// edited, audited and then refused for edits; and the four shipped receipt layouts name only
// columns that the views and the report replies carry.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "common/MemTable.h"
#include "tests/client/receipts/logic/SaveFixtures.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;

namespace {

class ReceiptSaveE2E : public test::LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
        for (const char* sql :
             {"INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0)",
              "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p) VALUES(2, '主管甲', '', 'Z1', 0, 0), "
              "(3, '会计乙', '', 'K1', 0, 0), (4, '收款丙', '', 'S1', 0, 0), (5, '业务丁', '', 'Y1', 0, 0)",
              "INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid, marea, units, floors) VALUES"
              "(1, '张三', 'A101', 0, 1, 88.5, 1, 3)",
              "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, useflag) VALUES"
              "(1, '物业费', 'WY001', 2, 0, 1, 0), (2, '水费', 'SF001', 3.5, 1, 4, 0)"})
            ASSERT_EQ(server->exec(sql), "") << sql;
    }
    void TearDown() override {
        httpOwner.reset();
        LoggedInServerTest::TearDown();
    }
    // A new receipt of the house with lines of these amounts and the four typed figures, its
    // totals computed by the entry and saved by the entry's request.
    std::pair<test::SaveCase, BillSaveOutcome> saveNew(int house, const std::vector<double>& amounts, const QString& bj,
                                                       const QString& zn, const QString& dk = QStringLiteral("0"),
                                                       const QString& yh = QStringLiteral("0")) {
        test::SaveCase c = test::NewMinimalReceipt();
        read(*c.lines, "v_ss_saledetail a", QStringLiteral("saleid=0"), "saledetailid asc");
        RememberLoadedAmounts(*c.lines);
        for (double a : amounts) {
            c.lines->append();
            c.lines->field("chargeitemid").setInteger(1);
            c.lines->field("by_chargeitemno").setString("WY001");
            c.lines->field("by_chargeitemname").setString("物业费");
            c.lines->field("amt").setFloat(a);
            c.lines->post();
        }
        c.in.header.houseId = house;
        const QByteArray typed[] = {bj.toUtf8(), zn.toUtf8(), dk.toUtf8(), yh.toUtf8()};
        test::FillTotals(c, typed[0].constData(), typed[1].constData(), typed[2].constData(), typed[3].constData());
        FillSessionValues(c.in);
        BillSaveOutcome saved = BuildBillSaveRequest(http, c.in, *c.lines);
        return {std::move(c), std::move(saved)};
    }
    void read(MemTable& t, const char* view, const QString& condition, const char* sort) {
        GetPackData(t, http, 0, QString::fromUtf8(view), QStringLiteral("*"), QString::fromUtf8(sort), 1, condition);
        ASSERT_TRUE(t.isOpen()) << view;
    }

    std::unique_ptr<HttpClient> httpOwner = std::make_unique<HttpClient>();
    HttpClient& http = *httpOwner;
};

}  // namespace

TEST_F(ReceiptSaveE2E, TheEntrysSaveIsStoredEditedAuditedAndThenRefused) {
    // A new receipt on the empty line table the server delivers, as the entry fills it.
    test::SaveCase c = test::NewFullReceipt();
    read(*c.lines, "v_ss_saledetail a", QStringLiteral("saleid=0"), "saledetailid asc");
    RememberLoadedAmounts(*c.lines);
    test::FixtureTiers tiers;
    test::AppendPropertyFee(*c.lines, tiers);
    test::AppendWaterFee(*c.lines, tiers);
    test::FillTotals(c, "5", "1", "2", "0.5");
    FillSessionValues(c.in);
    const BillSaveOutcome saved = BuildBillSaveRequest(http, c.in, *c.lines);
    ASSERT_EQ(saved.result, QString());
    ASSERT_GT(saved.saleId, 0);
    const QString key = QStringLiteral("saleid=") + QString::number(saved.saleId);

    MemTable master;
    read(master, "v_ss_sale a", key, "saleid asc");
    ASSERT_EQ(master.recordCount(), 1);
    EXPECT_EQ(master.field("billcode").asString(), "SK-20210626-0001");
    EXPECT_DOUBLE_EQ(master.field("ss_amt").asFloat(), 222.5);
    EXPECT_EQ(master.field("by_zg").asString(), "主管甲");

    // The edit window: the stored receipt and its lines; the supervisor cleared and a line's note changed.
    MemTable lines;
    read(lines, "v_ss_saledetail a", key, "saledetailid asc");
    ASSERT_EQ(lines.recordCount(), 2);
    RememberLoadedAmounts(lines);
    lines.last();
    lines.edit();
    lines.field("d_remark").setString("六月水费");
    lines.post();
    BillSaveInput edit = c.in;
    edit.master = &master;
    edit.editMode = 1;
    edit.saleId = saved.saleId;
    edit.header.billCode = QString::fromStdString(master.field("billcode").asString());
    edit.header.supervisorId = 0;
    ASSERT_EQ(BuildBillSaveRequest(http, edit, lines).result, QString());
    MemTable after;
    read(after, "v_ss_sale a", key, "saleid asc");
    EXPECT_TRUE(after.field("zgid").isNull());
    MemTable afterLines;
    read(afterLines, "v_ss_saledetail a", key, "saledetailid asc");
    afterLines.last();
    EXPECT_EQ(afterLines.field("d_remark").asString(), "六月水费");

    // Audited in the receipt query; the entry's next save shows the server's refusal.
    ASSERT_EQ(YesNoDelBill(http, 0, 0, 0, saved.saleId), QString());
    EXPECT_EQ(YesNoDelBill(http, 0, 0, 0, saved.saleId), QStringLiteral("单据已审核，不能重复审核！"));
    EXPECT_EQ(YesNoDelBill(http, 0, 4, 0, saved.saleId), QStringLiteral("单据已审核，不能删除！"));
    MemTable again;
    read(again, "v_ss_sale a", key, "saleid asc");
    BillSaveInput late = edit;
    late.master = &again;
    late.header.remark = QStringLiteral("改");
    EXPECT_EQ(BuildBillSaveRequest(http, late, afterLines).result, QStringLiteral("单据已审核，不能修改！"));

    // The detail statistics' opening condition finds both lines of the audited receipt.
    MemTable report;
    GetReport(report, http, 0, 0, 0, QString(), QString(),
              QStringLiteral(" b.billdate>='2021-06-01' and b.billdate<='2021-06-26' and b.billstate=1"), QString(),
              QString(), QStringLiteral("b.billcode,a.by_chargeitemno asc"));
    ASSERT_TRUE(report.isOpen());
    EXPECT_EQ(report.recordCount(), 2);
}

// Receipts whose lines cancel, or whose half fen the noise of adding doubles decided the wrong way:
// the entry's figures are what the server stores and gives back, and the total statistics add the
// receipts as exactly.
TEST_F(ReceiptSaveE2E, ReceiptTotalsAreStoredAsTheEntryShowsThem) {
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES"
                           "(2, '李四', 'B202', 0, 1), (3, '王五', 'C303', 0, 1)"),
              "");
    auto save = [&](int house, const std::vector<double>& amounts, const char* bj, const char* zn) {
        auto [c, saved] = saveNew(house, amounts, QString::fromUtf8(bj), QString::fromUtf8(zn));
        EXPECT_EQ(saved.result, QString());
        return std::pair{std::move(c), saved.saleId};
    };
    struct Case {
        std::vector<double> lines;
        const char *bj, *zn, *xm, *total;
        const char* words;
    } cases[] = {
        {{150.70, -100.25, -50.45}, "0", "0", "0", "0", "零元整"},
        {{0.10, 0.20, -0.30}, "0", "0", "0", "0", "零元整"},
        {{100.1, 200.2, -300.3}, "0", "0", "0", "0", "零元整"},
        {{196.643, 12.476, 257.293, -218.058, -283.722}, "0", "0", "-35.368", "-35.37", "负叁拾伍元叁角柒分"},
        {{1.115, -1.13}, "0", "0", "-0.015", "-0.02", "负贰分"},
        {{733682.342, 3964.323}, "0", "0", "737646.665", "737646.67", "柒拾叁万柒仟陆佰肆拾陆元陆角柒分"},
        {{763625.744, 885030.135, 675375.176}, "0", "0", "2324031.055", "2324031.06", "贰佰叁拾贰万肆仟零叁拾壹元零陆分"},
        {{1.9, 99999999999.995}, "0", "0", "100000000001.895", "100000000001.9", "壹仟亿零壹元玖角"},
        // A typed figure whose half fen the doubles lost: the server used to refuse this one.
        {{1.9}, "99999999999.995", "0", "1.9", "100000000001.9", "壹仟亿零壹元玖角"},
        {{1.115}, "0", "-1.13", "1.115", "-0.02", "负贰分"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.xm);
        auto [c, saleId] = save(2, k.lines, k.bj, k.zn);
        ASSERT_GT(saleId, 0);
        EXPECT_EQ(c.in.header.itemAmount, QString::fromUtf8(k.xm));
        EXPECT_EQ(c.in.header.total, QString::fromUtf8(k.total));
        MemTable stored;
        read(stored, "v_ss_sale a", QStringLiteral("saleid=") + QString::number(saleId), "saleid asc");
        ASSERT_EQ(stored.recordCount(), 1);
        EXPECT_EQ(FormatGeneral(stored.field("xm_amt").asFloat()), k.xm);
        EXPECT_EQ(FormatGeneral(stored.field("t_amt").asFloat()), k.total);
        EXPECT_EQ(FormatGeneral(stored.field("ys_amt").asFloat()), k.total);
        EXPECT_EQ(stored.field("cnamt").asString(), k.words);
    }

    // Three receipts of one house whose item amounts cancel: the statistics' row sums them to 0.
    for (double a : {0.1, 0.2, -0.3}) ASSERT_GT(save(3, {a}, "0", "0").second, 0);
    MemTable total;
    GetReport(total, http, 0, 1, 0, QString(), QString(), QStringLiteral("b.houseid=3"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120),b.by_skr"), QStringLiteral("by_date desc,by_name asc"));
    ASSERT_TRUE(total.isOpen());
    ASSERT_EQ(total.recordCount(), 1);
    for (const char* column : {"xm_amt", "t_amt", "ys_amt", "ss_amt"})
        EXPECT_EQ(FormatGeneral(total.field(column).asFloat()), "0") << column;
}

// Typed figures of any number of digits, however near a half fen: the entry computes its totals
// from each figure as the server reads and stores it, so every receipt it shows totals for is
// stored as shown. A total of more digits than an amount column keeps is refused by its name.
TEST_F(ReceiptSaveE2E, TypedFiguresOfAnyDigitsAreStoredAsTheEntryShowsThem) {
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES"
                           "(2, '李四', 'B202', 0, 1)"),
              "");
    struct Receipt {
        std::vector<double> lines;
        QString typed[4];  // 补交欠款, 滞纳金, 预交抵扣, 优惠金额
    };
    // The entry's total for the receipt goes to *total.
    auto storedAsShown = [&](const Receipt& r, QString* total = nullptr) {
        auto [c, saved] = saveNew(2, r.lines, r.typed[0], r.typed[1], r.typed[2], r.typed[3]);
        if (total) *total = c.in.header.total;
        ASSERT_EQ(saved.result, QString());
        MemTable stored;
        read(stored, "v_ss_sale a", QStringLiteral("saleid=") + QString::number(saved.saleId), "saleid asc");
        ASSERT_EQ(stored.recordCount(), 1);
        const BillHeaderValues& shown = c.in.header;
        EXPECT_EQ(QString::fromStdString(FormatGeneral(stored.field("xm_amt").asFloat())), shown.itemAmount);
        EXPECT_EQ(QString::fromStdString(FormatGeneral(stored.field("t_amt").asFloat())), shown.total);
        EXPECT_EQ(QString::fromStdString(FormatGeneral(stored.field("ys_amt").asFloat())), shown.amountDue);
    };
    // The receipts the entry used to show totals for that the save refused.
    const struct {
        Receipt receipt;
        const char* total;
    } measured[] = {
        {{{0}, {QStringLiteral("939231.4549999999"), "0", "0", "0"}}, "939231.46"},
        {{{0}, {QStringLiteral("289980925.07499999"), "0", "0", "0"}}, "289980925.08"},
        {{{100}, {QStringLiteral("0.0049999999899999999"), "0", "0", "0"}}, "100.01"},
        {{{12345.67}, {QStringLiteral("0.004999999989999999"), "0", "0", "0"}}, "12345.68"},
    };
    for (const auto& m : measured) {
        SCOPED_TRACE(m.receipt.typed[0].toStdString());
        QString total;
        storedAsShown(m.receipt, &total);
        if (HasFatalFailure()) return;
        EXPECT_EQ(total, QString::fromUtf8(m.total));
    }

    // Random figures of 1 to 20 significant digits, and figures a hair under or over a half fen.
    std::mt19937_64 rng(20261218);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto digits = [&](int n) {
        std::string d(1, static_cast<char>('1' + uniform(0, 8)));
        while (static_cast<int>(d.size()) < n) d += static_cast<char>('0' + uniform(0, 9));
        return d;
    };
    auto figure = [&]() -> QString {
        std::string s;
        if (uniform(0, 2) == 0) {
            // Whole fen and a half, then a hair: "12.34" "4" "999…" or "12.34" "5" "000…1".
            s = std::to_string(uniform(0, 999999)) + "." + std::to_string(uniform(10, 99));
            const int hair = uniform(6, 14);
            s += uniform(0, 1) == 0 ? "4" + std::string(static_cast<size_t>(hair), '9')
                                    : "5" + std::string(static_cast<size_t>(hair), '0') + "1";
        } else {
            // n significant digits with the point anywhere from 10^-4 to 10^8.
            const int n = uniform(1, 20);
            const int lead = uniform(-4, 8);  // the power of ten of the first digit
            const std::string d = digits(n);
            if (lead >= 0) {
                const size_t whole = static_cast<size_t>(lead) + 1;
                s = d.size() <= whole ? d + std::string(whole - d.size(), '0') : d.substr(0, whole) + "." + d.substr(whole);
            } else {
                s = "0." + std::string(static_cast<size_t>(-lead - 1), '0') + d;
            }
        }
        return QString::fromStdString(s);
    };
    for (int i = 0; i < 200; ++i) {
        Receipt r;
        const int count = uniform(1, 3);
        for (int k = 0; k < count; ++k) r.lines.push_back(uniform(0, 9999999) / 100.0);
        for (QString& t : r.typed) t = uniform(0, 3) == 0 ? QStringLiteral("0") : figure();
        // The deductions stay below what the lines and the additions come to.
        for (int k = 2; k < 4; ++k)
            if (uniform(0, 1) == 0) r.typed[k] = QStringLiteral("0");
        SCOPED_TRACE(r.typed[0].toStdString() + " / " + r.typed[1].toStdString() + " / " + r.typed[2].toStdString() +
                     " / " + r.typed[3].toStdString());
        storedAsShown(r);
        if (HasFatalFailure()) return;
    }

    // A total or due amount of more digits than a stored amount keeps: said so, nothing stored.
    MemTable before;
    read(before, "v_ss_sale a", QStringLiteral("1=1"), "saleid asc");
    const struct {
        Receipt receipt;
        const char* said;
    } beyond[] = {
        {{{0.01}, {QStringLiteral("99999999999999.9"), "0", "0", "0"}},
         "总金额【99999999999999.91】超过15位有效数字，无法按原值保存，请核对金额！"},
        {{{100000000000000}, {"0", "0", QStringLiteral("0.01"), "0"}},
         "本次应收【99999999999999.99】超过15位有效数字，无法按原值保存，请核对金额！"},
    };
    for (const auto& b : beyond) {
        const Receipt& r = b.receipt;
        EXPECT_EQ(saveNew(2, r.lines, r.typed[0], r.typed[1], r.typed[2], r.typed[3]).second.result, QString::fromUtf8(b.said));
    }
    MemTable after;
    read(after, "v_ss_sale a", QStringLiteral("1=1"), "saleid asc");
    EXPECT_EQ(after.recordCount(), before.recordCount());
}

TEST_F(ReceiptSaveE2E, TheShippedLayoutsNameColumnsTheServerDelivers) {
    // Column names of what each grid shows.
    auto names = [](MemTable& t) {
        std::set<std::string> out;
        for (const auto& f : t.fieldDefs()) out.insert(f.name);
        return out;
    };
    MemTable sale, line, detail, total;
    read(sale, "v_ss_sale a", QStringLiteral("saleid=0"), "saleid asc");
    read(line, "v_ss_saledetail a", QStringLiteral("saleid=0"), "saledetailid asc");
    GetReport(detail, http, 0, 0, 0, QString(), QString(), QStringLiteral("1=1"), QString(), QString(),
              QStringLiteral("b.billcode,a.by_chargeitemno asc"));
    GetReport(total, http, 0, 1, 0, QString(), QString(), QStringLiteral("1=1"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr"),
              QStringLiteral("convert(nvarchar(7),b.billdate,120),b.by_skr"), QStringLiteral("by_date desc,by_name asc"));
    ASSERT_TRUE(detail.isOpen() && total.isOpen()) << "an empty report still carries its columns";
    const std::pair<const char*, std::set<std::string>> grids[] = {
        {"收据查询主项", names(sale)},
        {"收据查询明细1", names(line)},
        {"收据统计明细", names(detail)},
        {"收据统计汇总0", names(total)},
    };
    helpers::LocalGridDb localGrids;
    ASSERT_TRUE(localGrids.ok);
    for (const auto& [grid, columns] : grids) {
        SCOPED_TRACE(grid);
        // The operator has no layout of his own: the client falls back to the shipped rows.
        MemTable cfg;
        LoadGridCfgInto(cfg, http, gOperatorId, QString::fromUtf8(grid), false);
        ASSERT_TRUE(cfg.isOpen());
        ASSERT_GT(cfg.recordCount(), 0);
        for (cfg.first(); !cfg.eof(); cfg.next()) {
            const std::string col = cfg.field("s_truecolname").asString();
            EXPECT_TRUE(columns.count(col)) << col;
            const std::string by = cfg.field("s_bycolname").asString();
            if (!by.empty()) {
                EXPECT_TRUE(columns.count(by)) << by;
            }
        }
    }
}
