// 短信查询 against the real application server, with messages queued through
// "AA_OA_Mysms/": the opening on today's messages, every tree node, keywords
// (a number, a receipt number, a content word, a quote, wildcards), three
// pages walked, deleting as administrator (with a row another client deleted
// meanwhile, and with the server stopped), the refusal for others, export.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "client/core/rights/Rights.h"
#include "client/office/smsquery/Clt_SM_Query1.h"
#include "tests/e2e/client/office/smsquery/QueryE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// Qt numbers days from Monday 1 to Sunday 7, so the remainder by 7 turns Sunday into 0 and the
// week starts on Sunday. A Wednesday (3) goes back three days; a Sunday stays where it is.
QDate WeekStart(const QDate& d) { return d.addDays(-(d.dayOfWeek() % 7)); }
// Counts months across years, so that "the month before" is a plain minus 1 even in January:
// January 2026 gives 24312, December 2025 gives 24311.
int MonthIndex(const QDate& d) { return d.year() * 12 + d.month() - 1; }

class SmsQueryE2e : public QueryE2e {
protected:
    // The content goes into the SQL between quotes as it stands, so it must hold no single quote,
    // and it must be unique among the messages the test queued.
    int64_t keyOf(const std::string& content) {
        return std::stoll(server->scalar("SELECT smsid FROM sm_sms WHERE content = '" + content + "'"));
    }
    // Moves a queued message to noon of the given day. Call it before the window is opened or a
    // node is clicked, because rows already read keep their old date.
    void dateOf(const std::string& content, const QDate& d) {
        ASSERT_EQ(server->exec("UPDATE sm_sms SET createdate = '" + Noon(d) + "' WHERE content = '" + content + "'"), "");
    }
};

}  // namespace

TEST_F(SmsQueryE2e, OpensOnTodaysMessagesNewestFirstAndEveryNodeListsItsOwn) {
    // The messages get rising keys in the order of this list, which the expected lists below rely
    // on. An empty reply from queue() means success.
    ASSERT_EQ(queue(4, {{0, "13900000001", "一号", "消息一"}, {0, "13900000002", "二号", "消息二"},
                        {0, "13900000003", "三号", "消息三"}, {0, "13900000004", "四号", "消息四"},
                        {0, "13900000005", "五号", "消息五"}}),
              QString());
    const QDate today = QDate::currentDate();
    // Going to the first of this month before stepping back a month gives the first of last month
    // from any day: 31 March goes to 1 March, then to 1 February.
    const QDate lastMonth = today.addDays(1 - today.day()).addMonths(-1);
    const QDate lastYear(today.year() - 1, 1, 1);
    // Three messages get older dates, while 消息一 and 消息五 keep the date the server gave them, which
    // the checks take to be today.
    dateOf("消息二", today.addDays(-1));
    dateOf("消息三", lastMonth);
    dateOf("消息四", lastYear);
    // Listed by falling key, not by date: 消息四 is the oldest by date but stands second, since the
    // window sorts by key.
    struct M {
        const char* content;
        QDate date;
    } ms[] = {{"消息五", today}, {"消息四", lastYear}, {"消息三", lastMonth}, {"消息二", today.addDays(-1)}, {"消息一", today}};
    // Builds the same comma-separated text as keys(), so a wrong row, a missing row and a wrong
    // order all fail the one comparison.
    auto expected = [&](const std::function<bool(const QDate&)>& in) {
        std::string out;
        for (const M& m : ms)
            if (in(m.date)) out += (out.empty() ? "" : ",") + std::to_string(keyOf(m.content));
        return out;
    };

    auto* w = open<TFrm_Clt_SM_Query1>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("短信查询"));
    EXPECT_EQ(w->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(keys(), expected([&](const QDate& d) { return d == today; }));
    EXPECT_EQ(panel(0), QStringLiteral("总记录：2"));
    EXPECT_EQ(panel(1), QStringLiteral("总页数：1"));
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    // Row 0 is 消息五, the higher key of today's two messages. Its state is compared as the text
    // shown in the grid, not as the stored value.
    const int state = w->cxGrid1->columnOfField(QStringLiteral("by_billstate"));
    EXPECT_EQ(w->cxGrid1->cellText(0, state), QStringLiteral("待发送"));
    EXPECT_EQ(w->cxGrid1->cellText(0, w->cxGrid1->columnOfField(QStringLiteral("content"))), QStringLiteral("消息五"));
    QStringList captions;
    for (const GridColumnSpec& c : w->cxGrid1->columns()) captions << c.caption;
    EXPECT_EQ(captions.join(u' '), QStringLiteral("短信状态 操作员 生成时间 发送时间 接收人 接收号码 单据编号 短信内容"));
    SaveShot(w, QStringLiteral("sms_query_today"));

    // Each node is a rule on the date, not a fixed list, because the groups overlap differently
    // from day to day. On a Sunday, yesterday's message belongs to 上周; on the first of a month, to
    // 上月.
    struct Node {
        const char* caption;
        std::function<bool(const QDate&)> in;
    } nodes[] = {
        {"全部", [](const QDate&) { return true; }},
        {"今日", [&](const QDate& d) { return d == today; }},
        {"昨日", [&](const QDate& d) { return d == today.addDays(-1); }},
        {"本周", [&](const QDate& d) { return WeekStart(d) == WeekStart(today); }},
        {"上周", [&](const QDate& d) { return WeekStart(d) == WeekStart(today).addDays(-7); }},
        {"本月", [&](const QDate& d) { return MonthIndex(d) == MonthIndex(today); }},
        {"上月", [&](const QDate& d) { return MonthIndex(d) == MonthIndex(today) - 1; }},
        {"今年", [&](const QDate& d) { return d.year() == today.year(); }},
        {"去年", [&](const QDate& d) { return d.year() == today.year() - 1; }},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.caption);
        clickNode(QString::fromUtf8(n.caption));
        EXPECT_EQ(keys(), expected(n.in));
    }
}

TEST_F(SmsQueryE2e, KeywordsFindNumbersReceiptsContentQuotesAndWildcards) {
    // The receipt message queued next carries referId 21, which ties it to this sale; that is
    // where the grid gets the receipt number checked below.
    ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(11, '张三', 'A-101', 0);"
                           "INSERT INTO ss_sale(saleid, billcode, billdate, houseid, phone, dj_smsqty, billstate) "
                           "VALUES(21, 'SK-20260316-0001', '2026-03-16', 11, '13800000000', 0, 0)"),
              "");
    ASSERT_EQ(queue(1, {{21, "13800000000", "张三", "您的收据已开具"}}), QString());
    ASSERT_EQ(queue(4, {{0, "13912345678", "王小二", "水费已缴清"}, {0, "15900000009", "赵六", "O'Neil的账单"},
                        {0, "18600000007", "王大二", "电费100%到账"}}),
              QString());
    const int64_t receipt = std::stoll(server->scalar("SELECT smsid FROM sm_sms WHERE referbillid = 21"));
    // A quote in the content must come in doubled, as in O''Neil, because the text is pasted into
    // an SQL literal. The other texts are passed as they are.
    auto key = [&](const char* content) {
        return std::to_string(std::stoll(server->scalar(std::string("SELECT smsid FROM sm_sms WHERE content = '") +
                                                        content + "'")));
    };
    auto* w = open<TFrm_Clt_SM_Query1>();
    ASSERT_EQ(w->FDM_Master1.recordCount(), 4);
    EXPECT_EQ(w->cxGrid1->cellText(viewRowOfKey(receipt), w->cxGrid1->columnOfField(QStringLiteral("by_referbillcode"))),
              QStringLiteral("SK-20260316-0001"));

    // Expected keys stand newest first. 王_二 finds 王大二 before 王小二 because 王大二 was queued later, and
    // leaves out 张三 and 赵六.
    struct Case {
        const char* typed;
        std::string keys;
    } cases[] = {
        {"12345678", key("水费已缴清")},                       // a number
        {"20260316", std::to_string(receipt)},                 // a receipt number
        {"缴清", key("水费已缴清")},                            // a content word
        {"O'Neil", key("O''Neil的账单")},                       // a quote
        {"王_二", key("电费100%到账") + "," + key("水费已缴清")},  // "_" is any one character
        {"100%到", key("电费100%到账")},
        {"没有这条", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // search() clears the edit first, so each case stands alone and does not narrow the result
        // of the one before.
        search(QString::fromUtf8(c.typed));
        EXPECT_EQ(keys(), c.keys);
    }
    // The condition left by the last case. The brackets hold the four "or" parts together; without
    // them "and" would bind to the linkman part only, and the other three would find messages of
    // any date.
    EXPECT_EQ(w->QueryCondition, QStringLiteral("(billcode like '%没有这条%' or content like '%没有这条%' or mobile like "
                                                "'%没有这条%' or linkman like '%没有这条%') and "
                                                "datediff(day,createdate,getdate())=0"));
    // Read literally, the sign would find only 电费100%到账. All four rows come back, so it works as a
    // wildcard.
    search(QStringLiteral("%"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 4);
    // A click on the tree drops the keyword; the edit keeps it.
    search(QStringLiteral("缴清"));
    // All four messages are of today and so of this month. With 缴清 still in force only one row
    // would remain, so the count of 4 shows that the keyword was dropped.
    clickNode(QStringLiteral("本月"));
    EXPECT_EQ(w->Edit1->text(), QStringLiteral("缴清"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 4);
}

TEST_F(SmsQueryE2e, ThreePagesArePagedForwardBackToTheEndAndAllAtOnce) {
    // With 100 rows to a page, 230 messages fill two pages and leave 30 on the third.
    std::vector<QueuedSms> many;
    for (int i = 0; i < 230; ++i)
        many.push_back({0, "139" + std::to_string(10000000 + i), "批量" + std::to_string(i), "第" + std::to_string(i) + "条"});
    ASSERT_EQ(queue(4, many), QString());
    auto* w = open<TFrm_Clt_SM_Query1>();
    EXPECT_EQ(panel(0), QStringLiteral("总记录：230"));
    EXPECT_EQ(panel(1), QStringLiteral("总页数：3"));
    // The panel counts every row that matches, while recordCount() counts only the rows loaded,
    // here one page.
    EXPECT_EQ(w->FDM_Master1.recordCount(), 100);
    EXPECT_FALSE(w->SpBtFirst->isEnabled());
    EXPECT_FALSE(w->SpBtPrior->isEnabled());
    EXPECT_TRUE(w->SpBtNext->isEnabled());
    EXPECT_TRUE(w->SpBtLast->isEnabled());
    EXPECT_TRUE(w->SpBtAll->isEnabled());
    // The text before the first comma is the key in the top row. It is kept to check later that
    // stepping back really shows page 1 again.
    const std::string newest = keys().substr(0, keys().find(','));
    EXPECT_EQ(newest, server->scalar("SELECT max(smsid) FROM sm_sms"));

    click(w->SpBtNext);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：2"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 100);
    EXPECT_TRUE(w->SpBtFirst->isEnabled());
    EXPECT_TRUE(w->SpBtPrior->isEnabled());
    click(w->SpBtPrior);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    EXPECT_EQ(keys().substr(0, keys().find(',')), newest);
    EXPECT_FALSE(w->SpBtPrior->isEnabled());
    click(w->SpBtLast);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：3"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 30);
    EXPECT_FALSE(w->SpBtNext->isEnabled());
    EXPECT_FALSE(w->SpBtLast->isEnabled());
    EXPECT_TRUE(w->SpBtFirst->isEnabled());
    click(w->SpBtAll);
    EXPECT_EQ(w->FDM_Master1.recordCount(), 230);
    for (QToolButton* b : {w->SpBtFirst, w->SpBtPrior, w->SpBtNext, w->SpBtLast, w->SpBtAll})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // 刷新 reads every row again and keeps the pager off.
    w->N6->trigger();
    // The menu action does not go through click(), so the wait for the read has to be made here
    // before the rows are counted.
    ASSERT_TRUE(WaitFor([&] { return idle(); }, 30000));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 230);
    for (QToolButton* b : {w->SpBtFirst, w->SpBtPrior, w->SpBtNext, w->SpBtLast, w->SpBtAll})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // A click on the tree starts again on page 1.
    clickNode(QStringLiteral("本月"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 100);
    EXPECT_EQ(panel(2), QStringLiteral("当前页：1"));
    EXPECT_TRUE(w->SpBtNext->isEnabled());
    EXPECT_TRUE(w->SpBtLast->isEnabled());
    EXPECT_TRUE(w->SpBtAll->isEnabled());
}

TEST_F(SmsQueryE2e, AdministratorsDeleteTheTickedRowsAndAStoppedServerLeavesThemListed) {
    ASSERT_EQ(queue(4, {{0, "13900000001", "一号", "删一"}, {0, "13900000002", "二号", "删二"},
                        {0, "13900000003", "三号", "删三"}, {0, "13900000004", "四号", "留四"},
                        {0, "13900000005", "五号", "留五"}, {0, "13900000006", "六号", "留六"}}),
              QString());
    auto* w = open<TFrm_Clt_SM_Query1>();
    ASSERT_EQ(w->FDM_Master1.recordCount(), 6);
    auto key = [&](const char* content) {
        return std::stoll(server->scalar(std::string("SELECT smsid FROM sm_sms WHERE content = '") + content + "'"));
    };
    // The key is read while the row still exists; once the row is deleted, a lookup by content
    // finds nothing.
    const int64_t gone = key("删二");
    w->cxGrid1->clearSelection();
    // Each selectRow() adds to the ticks, so the selection is cleared first to leave exactly these
    // three. It takes a row of the view, hence the lookup by key.
    for (const char* c : {"删一", "删二", "删三"}) w->cxGrid1->selectRow(viewRowOfKey(key(c)));
    // Another client deleted one of them meanwhile: it goes without a line.
    ASSERT_EQ(server->exec("DELETE FROM sm_sms WHERE smsid = " + std::to_string(gone)), "");
    EXPECT_EQ(deleteTicked(), QString());
    EXPECT_EQ(w->FDM_Master1.recordCount(), 3);
    EXPECT_EQ(server->scalar("SELECT count(*) FROM sm_sms"), "3");
    EXPECT_EQ(w->cxGrid1->selectedRowCount(), 0);

    // With the server stopped every ticked row stays and is listed.
    w->cxGrid1->clearSelection();
    // View rows 0 and 2 appear in the failure list as 序号1 and 序号3. The higher number comes first,
    // so the run goes from the bottom up.
    w->cxGrid1->selectRow(0);
    w->cxGrid1->selectRow(2);
    // From here on the checks look only at the window, since there is no server left to answer.
    ASSERT_EQ(server->stop(), 0);
    EXPECT_EQ(deleteTicked(QStringLiteral("sms_query_delete_failures")),
              QStringLiteral("序号3：删除失败！\n序号1：删除失败！\n"));
    EXPECT_EQ(w->FDM_Master1.recordCount(), 3);
    EXPECT_EQ(w->cxGrid1->selectedRowCount(), 2) << "the rows left keep their ticks";
}

TEST_F(SmsQueryE2e, OthersGetTheRefusalAndTheServerRefusesTheirHandMadeDelete) {
    ASSERT_EQ(queue(4, {{0, "13900000001", "一号", "不能删"}}), QString());
    // Kept as text because it is only ever pasted into conditions, both for the direct delete and
    // for the count at the end.
    const std::string id = server->scalar("SELECT smsid FROM sm_sms WHERE content = '不能删'");
    NewStaff clerk{"DX01", "短信员", "", "Sms-pw-1", {"0102102", "0102105"}, true, false, 0};
    ASSERT_GT(server->addStaff(clerk), 0);
    // The login changes the global operator and role, so it must come before the window is opened.
    // The message was queued under the earlier login.
    ASSERT_EQ(server->loginAs(QStringLiteral("DX01"), QStringLiteral("Sms-pw-1")), QString());
    ASSERT_FALSE(IsAdministrator(gRoleName));
    auto* w = open<TFrm_Clt_SM_Query1>();
    ASSERT_EQ(w->FDM_Master1.recordCount(), 1);
    w->cxGrid1->clearSelection();
    BoxAnswer refusal;
    // The answer is armed before the click because the message box is modal: mouseClick() returns
    // only when the box has been closed. No row is ticked, and the refusal is still expected.
    refusal.expect();
    QTest::mouseClick(w->SpBtDel, Qt::LeftButton);
    EXPECT_TRUE(refusal.seen);
    EXPECT_EQ(refusal.text, SmsDeleteRefusalText());
    HttpClient http;
    // This request bypasses the window and its role check. A reply that is not empty means an
    // error, and the count after it proves that the row is still there.
    EXPECT_NE(DeleteData(http, QStringLiteral("sm_sms"), QStringLiteral("smsid=") + QString::fromStdString(id)), QString());
    EXPECT_EQ(server->scalar("SELECT count(*) FROM sm_sms WHERE smsid = " + id), "1");
}

TEST_F(SmsQueryE2e, ExportWritesTheTickedRowsWithTheirCaptions) {
    ASSERT_EQ(queue(4, {{0, "13900000001", "一号", "导出甲"}, {0, "13900000002", "二号", "导出乙"}}), QString());
    auto* w = open<TFrm_Clt_SM_Query1>();
    // The directory is deleted with its contents at the end of the test. The file opened below is
    // declared later and so is closed first.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("短信"));
    QString shown;
    // Stands in for the file dialog. The path is given without an ending, and the export adds
    // .html for the chosen entry. Both callbacks refer to locals of this test, so no export may
    // run after it ends.
    w->ExportDialogs.askFile = [&](const QString& defaultName, QString& chosen, int& entry) {
        EXPECT_TRUE(defaultName.startsWith(QStringLiteral("短信查询_")));
        chosen = target;
        entry = 4;  // HTML
        return true;
    };
    w->ExportDialogs.showInfo = [&](const QString& t) { shown = t; };
    w->cxGrid1->selectAllRows();
    w->N1->trigger();
    EXPECT_EQ(shown, QStringLiteral("导出成功！已保存到本机电脑上：") + target + QStringLiteral(".html"));
    QFile f(target + QStringLiteral(".html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // Two captions, both contents, the second row's number and the state as text: together they
    // show that headings and displayed values are written, not just stored ones.
    for (const char* text : {"短信状态", "短信内容", "导出甲", "导出乙", "13900000002", "待发送"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text;
}
