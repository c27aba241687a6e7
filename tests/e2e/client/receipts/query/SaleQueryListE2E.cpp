// 收据查询 against the real server: newest first under 今日, every pager
// button and 刷新 on a small page size, a list of exactly one page, each tree
// node on receipts dated relative to today, each field filter mode (the line
// modes through their sub-queries), an operator restricted to his area, and
// the lines following the selection also when the lines arrive late.
#include <QMenu>
#include <QTreeWidgetItem>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "client/platform/widgets/TreeView.h"
#include "client/receipts/query/ReceiptQueryCondition.h"
#include "tests/e2e/client/receipts/query/QueryE2eFixture.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

class SaleQueryListE2E : public QueryE2e {
protected:
    void clickNode(TFrm_SS_SaleQuery1* w, const QString& text) {
        QTreeWidgetItem* node = w->TreeView1->findNode([&](const QTreeWidgetItem* n) { return n->text(0) == text; });
        ASSERT_TRUE(node) << text.toStdString();
        w->TreeView1->scrollToItem(node);
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(node).center());
        ASSERT_TRUE(settle(w));
    }
    void query(TFrm_SS_SaleQuery1* w, int mode, const QString& text) {
        w->ComboBox1->setCurrentIndex(mode);
        w->Edit1->clear();
        w->Edit1->setFocus();
        TypeText(w->Edit1, text);
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        ASSERT_TRUE(settle(w));
    }
    std::vector<int> pagerStates(ReceiptList* l) {
        return {l->SpBtFirst->isEnabled(), l->SpBtPrior->isEnabled(), l->SpBtNext->isEnabled(),
                l->SpBtLast->isEnabled(), l->SpBtAll->isEnabled()};
    }
};

TEST_F(SaleQueryListE2E, TodaysReceiptsNewestFirstPagedByEveryButton) {
    // 250 receipts of today (the server's page is 100 rows), 100 of them audited, and one of yesterday.
    const int first = save(today.addDays(-1), 1, 61, {{1, 5, "昨"}});
    ASSERT_EQ(first, 1);
    ASSERT_EQ(server->exec("WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i+1 FROM k WHERE i<251) INSERT INTO "
                           "ss_sale(saleid, billcode, billdate, billtype, houseid, departmentid, ss_amt, billstate, printqty) "
                           "SELECT i, 'SKT-' || i, '" + today.toString(QStringLiteral("yyyy-MM-dd")).toStdString() +
                           "', 0, 1, 61, i, CASE WHEN i % 5 < 2 THEN 1 ELSE 0 END, 0 FROM k;"
                           "INSERT INTO ss_saledetail(saleid, chargeitemid, qty, amt, d_remark) SELECT saleid, 1, 1, "
                           "ss_amt, '' FROM ss_sale WHERE saleid>1"),
              "");
    const auto range = [](int from, int to) {
        std::vector<int> out;
        for (int i = from; i >= to; --i) out.push_back(i);
        return out;
    };
    TFrm_SS_SaleQuery1* w = open();
    ReceiptList* l = w->List;
    ASSERT_EQ(w->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(Ids(l), range(251, 152));
    EXPECT_EQ(Panel(l, 0), QStringLiteral("总记录：250"));
    EXPECT_EQ(Panel(l, 1), QStringLiteral("总页数：3"));
    EXPECT_EQ(Panel(l, 2), QStringLiteral("当前页：1"));
    EXPECT_EQ(pagerStates(l), (std::vector<int>{0, 0, 1, 1, 1}));
    // The first receipt is selected and its lines are shown.
    EXPECT_EQ(l->DetailSaleId, 251);
    EXPECT_EQ(LineCodes(l), std::vector<std::string>{"WY001"});

    click(w, l->SpBtNext);
    EXPECT_EQ(Ids(l), range(151, 52));
    EXPECT_EQ(pagerStates(l), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(l->DetailSaleId, 151);
    click(w, l->SpBtLast);
    EXPECT_EQ(Ids(l), range(51, 2));
    EXPECT_EQ(Panel(l, 2), QStringLiteral("当前页：3"));
    EXPECT_EQ(pagerStates(l), (std::vector<int>{1, 1, 0, 0, 1}));
    click(w, l->SpBtPrior);
    EXPECT_EQ(Panel(l, 2), QStringLiteral("当前页：2"));
    click(w, l->SpBtFirst);
    EXPECT_EQ(Ids(l), range(251, 152));
    // 全部: every receipt of today in one read, and the pager stays off after 刷新.
    click(w, l->SpBtAll);
    EXPECT_EQ(Ids(l), range(251, 2));
    EXPECT_EQ(pagerStates(l), (std::vector<int>{0, 0, 0, 0, 0}));
    l->cxGrid1->setFocus();
    QTest::keyClick(l->cxGrid1, Qt::Key_F5);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Ids(l).size(), 250u);
    EXPECT_EQ(pagerStates(l), (std::vector<int>{0, 0, 0, 0, 0}));
    // A receipt saved meanwhile shows after 刷新 on page 1 again.
    click(w, l->SpBtFirst);
    const int late = save(today, 2, 62, {{2, 3, "新"}});
    l->cxGrid1->setFocus();
    QTest::keyClick(l->cxGrid1, Qt::Key_F5);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Ids(l).front(), late);
    EXPECT_EQ(Panel(l, 0), QStringLiteral("总记录：251"));

    // A list of exactly one page: the 100 audited receipts.
    QTreeWidgetItem* audited =
        w->TreeView1->findNode([](const QTreeWidgetItem* n) { return n->text(0) == QStringLiteral("已审核"); });
    QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, w->TreeView1->visualItemRect(audited).center());
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Ids(l).size(), 100u);
    EXPECT_EQ(pagerStates(l), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(Panel(l, 1), QStringLiteral("总页数：1"));
}

TEST_F(SaleQueryListE2E, EachTreeNodeByTheDateAndTheState) {
    // One receipt a date, audited or void where its state is the point.
    const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7));  // the week starts on Sunday
    struct Dated {
        QDate date;
        int state;
    };
    const std::vector<Dated> dated = {
        {today, 0},
        {today.addDays(-1), 1},
        {weekStart.addDays(-3), 2},
        {QDate(today.year(), today.month(), 1).addMonths(-1), 1},
        {QDate(today.year() - 1, 6, 15), 0},
        {QDate(today.year() - 3, 6, 15), 1},
    };
    std::vector<int> ids;
    for (const Dated& d : dated) {
        ids.push_back(save(d.date, 1, 61, {{1, 1, "x"}}));
        if (d.state) setState(ids.back(), d.state);
    }
    // What each node selects, by the dates above.
    auto expected = [&](const std::function<bool(const Dated&)>& in) {
        std::vector<int> out;
        for (int i = static_cast<int>(dated.size()) - 1; i >= 0; --i)
            if (in(dated[static_cast<size_t>(i)])) out.push_back(ids[static_cast<size_t>(i)]);
        return out;
    };
    const auto sameWeek = [&](const QDate& d, int weeksAgo) {
        const QDate start = weekStart.addDays(-7 * weeksAgo);
        return d >= start && d < start.addDays(7);
    };
    const auto monthsAgo = [&](const QDate& d) {
        return (today.year() - d.year()) * 12 + today.month() - d.month();
    };
    const std::map<QString, std::function<bool(const Dated&)>> nodes = {
        {QStringLiteral("全部"), [](const Dated&) { return true; }},
        {QStringLiteral("今日"), [&](const Dated& d) { return d.date == today; }},
        {QStringLiteral("昨日"), [&](const Dated& d) { return d.date == today.addDays(-1); }},
        {QStringLiteral("本周"), [&](const Dated& d) { return sameWeek(d.date, 0); }},
        {QStringLiteral("上周"), [&](const Dated& d) { return sameWeek(d.date, 1); }},
        {QStringLiteral("本月"), [&](const Dated& d) { return monthsAgo(d.date) == 0; }},
        {QStringLiteral("上月"), [&](const Dated& d) { return monthsAgo(d.date) == 1; }},
        {QStringLiteral("今年"), [&](const Dated& d) { return d.date.year() == today.year(); }},
        {QStringLiteral("去年"), [&](const Dated& d) { return d.date.year() == today.year() - 1; }},
        {QStringLiteral("待审核"), [](const Dated& d) { return d.state == 0; }},
        {QStringLiteral("已审核"), [](const Dated& d) { return d.state == 1; }},
        {QStringLiteral("已作废"), [](const Dated& d) { return d.state == 2; }},
    };
    TFrm_SS_SaleQuery1* w = open();
    // A filter typed before a node click is dropped by the click; its text stays.
    query(w, 1, QStringLiteral("没有这个号"));
    EXPECT_TRUE(Ids(w->List).empty());
    for (const auto& [node, in] : nodes) {
        SCOPED_TRACE(node.toStdString());
        clickNode(w, node);
        EXPECT_EQ(Ids(w->List), expected(in));
    }
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("没有这个号"));
}

TEST_F(SaleQueryListE2E, EachFilterModeFindsItsReceipts) {
    const int a = save(today, 1, 61, {{1, 10, "六月物业"}, {2, 3.5, "水表"}}, QStringLiteral("备注甲"));
    const int b = save(today, 2, 62, {{3, 7, "电表_1"}}, QStringLiteral("含'引号"));
    const int c = save(today, 3, 61, {{2, 1, "水"}});
    TFrm_SS_SaleQuery1* w = open();
    clickNode(w, QStringLiteral("全部"));
    const std::string codeB = code(b);
    struct Case {
        int mode;
        QString text;
        std::vector<int> ids;
    } cases[] = {
        {0, QStringLiteral("A101"), {a}},                              // 模糊: the house number
        {0, QStringLiteral("引号"), {b}},                              // 模糊: the remark
        {1, QString::fromStdString(codeB), {b}},                       // 单据编号
        {2, today.toString(QStringLiteral("yyyy-MM")), {c, b, a}},     // 开单日期
        {3, QStringLiteral("没有"), {}},                               // 开单人
        {4, QStringLiteral("B'201"), {b}},                             // 业主: a quote in the text
        {4, QStringLiteral("张太太"), {a}},
        {5, QStringLiteral("收款丙"), {c, b, a}},                      // 收款人
        {6, QStringLiteral("西区"), {b}},                              // 所属小区
        {7, QStringLiteral("内部"), {c, b, a}},                        // 收款方式
        {8, QStringLiteral("备注甲"), {a}},                            // 收据备注
        {9, QStringLiteral("SF0"), {c, a}},                            // 收费编号, through the lines
        {9, QStringLiteral("W_0"), {a}},                               // "_" matches any one character: WY001
        {10, QStringLiteral("电"), {b}},                               // 收费名称
        {11, QStringLiteral("水表"), {a}},                             // 收费说明
        {11, QStringLiteral("%"), {c, b, a}},                          // "%" is a wildcard
        {1, QString(), {c, b, a}},                                     // an empty text: every receipt
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.mode) + " " + k.text.toStdString());
        query(w, k.mode, k.text);
        EXPECT_EQ(Ids(w->List), k.ids);
    }
    // 显示全部 reads at once; 查询 with it chosen reads nothing.
    query(w, 1, QString::fromStdString(codeB));
    ASSERT_EQ(Ids(w->List), std::vector<int>{b});
    w->ComboBox1->setFocus();
    w->ComboBox1->setCurrentIndex(kShowAllMode);
    emit w->ComboBox1->activated(kShowAllMode);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Ids(w->List), (std::vector<int>{c, b, a}));
    const int d = save(today, 1, 61, {{1, 2, "后"}});
    TypeText(w->Edit1, QStringLiteral("A101"));
    QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Ids(w->List), (std::vector<int>{c, b, a})) << "no read: " << d;
    // Choosing another mode moves on to the text.
    w->ComboBox1->setCurrentIndex(1);
    emit w->ComboBox1->activated(1);
    EXPECT_TRUE(w->Edit1->hasFocus());
}

TEST_F(SaleQueryListE2E, AnAreaRestrictedOperatorSeesOnlyHisArea) {
    const int east = save(today, 1, 61, {{1, 1, "东"}});
    const int west = save(today, 2, 62, {{1, 2, "西"}});
    ASSERT_GT(west, 0);
    NewStaff clerk;
    clerk.code = "Q1";
    clerk.name = "查询员";
    clerk.password = "Pw-q1";
    clerk.rights = {"0101602", "0102902"};
    clerk.departmentId = 61;
    ASSERT_GT(server->addStaff(clerk), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("Q1"), QStringLiteral("Pw-q1")), QString());
    TFrm_SS_SaleQuery1* w = open();
    EXPECT_EQ(Ids(w->List), std::vector<int>{east});
    query(w, 0, QStringLiteral("B'201"));
    EXPECT_TRUE(Ids(w->List).empty());
    EXPECT_EQ(Panel(w->List, 0), QStringLiteral("总记录：0"));
    EXPECT_FALSE(w->List->FDM_Detail1.isOpen()) << "an empty list shows no lines";
}

TEST_F(SaleQueryListE2E, TheLinesFollowTheLastSelectionEvenWhenTheyArriveLate) {
    const int a = save(today, 1, 61, {{1, 10, "甲"}});
    const int b = save(today, 2, 62, {{2, 3, "乙"}, {3, 1, "乙二"}});
    const int c = save(today, 3, 61, {{3, 4, "丙"}});
    TFrm_SS_SaleQuery1* w = open();
    ReceiptList* l = w->List;
    ASSERT_EQ(Ids(l), (std::vector<int>{c, b, a}));
    ClickRow(l->cxGrid1, 1);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(LineCodes(l), (std::vector<std::string>{"DF_01", "SF001"}));

    // The lines of the first receipt clicked arrive after those of the last one.
    std::atomic<int> slowStarted{0};
    const std::string slow = "saleid=" + std::to_string(c);
    SetRequestFailHook([&](const QString& method, const Json& body) {
        if (method == QStringLiteral("AA_GetPackData/") && body.value("condition", "") == slow) {
            ++slowStarted;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        }
        return false;
    });
    ClickRow(l->cxGrid1, 0);
    ASSERT_TRUE(WaitFor([&] { return slowStarted > 0; }));
    ClickRow(l->cxGrid1, 2);
    ASSERT_TRUE(WaitFor([&] { return ListIdle(w, l); }));
    SetRequestFailHook({});
    EXPECT_EQ(l->DetailSaleId, a);
    EXPECT_EQ(LineCodes(l), std::vector<std::string>{"WY001"});
    QTest::qWait(100);
    EXPECT_EQ(LineCodes(l), std::vector<std::string>{"WY001"}) << "the late lines were dropped";
}

TEST_F(SaleQueryListE2E, Screenshots) {
    // This month: waiting, audited (printed once) and void receipts with their lines.
    save(today, 1, 61, {{1, 100.5, "本月物业费"}, {2, 21, "水费"}}, QStringLiteral("六月"));
    const int b = save(today.day() > 1 ? today.addDays(-1) : today, 2, 62, {{3, 12.3, "电费"}});
    const int c = save(today, 3, 61, {{1, 88, "物业费"}});
    setState(b, 1);
    setState(c, 2);
    ASSERT_EQ(server->exec("UPDATE ss_sale SET printqty=1 WHERE saleid=" + std::to_string(b)), "");
    TFrm_SS_SaleQuery1* w = open();
    w->resize(1200, 640);
    clickNode(w, QStringLiteral("本月"));
    ClickRow(w->List->cxGrid1, 2);
    ASSERT_TRUE(settle(w));
    EXPECT_EQ(Cell(w->List, 0, "billstate"), QStringLiteral("已作废"));
    EXPECT_EQ(Cell(w->List, 1, "billstate"), QStringLiteral("已审核"));
    EXPECT_EQ(Cell(w->List, 2, "billstate"), QStringLiteral("待审核"));
    EXPECT_EQ(Cell(w->List, 2, "printqty"), QStringLiteral("待打印"));
    SaveShot(w, QStringLiteral("receipt_query"));
    QMenu* pop = w->List->AutoResfreshPop1;
    pop->popup(w->mapToGlobal(QPoint(300, 200)));
    ASSERT_TRUE(WaitFor([&] { return pop->isVisible(); }));
    SaveShot(pop, QStringLiteral("receipt_query_popup"));
    QStringList captions;
    for (QAction* act : pop->actions()) captions << (act->isSeparator() ? QStringLiteral("-") : act->text());
    EXPECT_EQ(captions.join(u' '), QStringLiteral("刷新 - 反审核 - 作废 反作废 - 发送短信 - 复制单据 修改单据 操作日志 - 表格列配置"));
    pop->close();
}

}  // namespace
