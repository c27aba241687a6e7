// Both query windows over a stand-in server: what the opening, the tree, the
// keyword and 刷新 send; the delete walk over scripted answers (the server's
// and a request layer that throws) with the failure list and the ticks that
// stay; the refusal of 删除 in the message query; a failed read.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/Clt_SM_Query1.h"
#include "client/office/syslog/Clt_SysLog.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/ListTestServer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/WindowWaits.h"

namespace qv {
namespace {

using helpers::FakeAppServer;
using helpers::TableSpec;

// Three messages in falling key order, as the window's sort asks. Key 11 is thus the bottom row
// and the first one the delete walk sends. Cells are texts in the order of the fields, with an
// empty text where there is no value, such as the send date of an unsent message.
TableSpec SmsRows() {
    TableSpec s;
    s.fields = {{"smsid", FieldType::Int32},           {"by_billstate", FieldType::WideString},
                {"by_op", FieldType::WideString},      {"createdate", FieldType::DateTime},
                {"senddate", FieldType::DateTime},     {"linkman", FieldType::WideString},
                {"mobile", FieldType::WideString},     {"by_referbillcode", FieldType::WideString},
                {"content", FieldType::WideString},    {"billcode", FieldType::WideString}};
    s.rows = {{"13", "待发送", "管理员", "2026-03-02 10:00:00", "", "张三", "13800000013", "SK13", "第三条", "SK13"},
              {"12", "已发送", "管理员", "2026-03-02 09:00:00", "2026-03-02 09:01:00", "李四", "13800000012", "",
               "第二条", ""},
              {"11", "发送失败", "管理员", "2026-03-02 08:00:00", "", "王五", "13800000011", "", "第一条", ""}};
    return s;
}

// Two log rows that differ in loginflag, so that both texts of the type column can be checked: 1
// is shown as 手机端 and 0 as 电脑端.
TableSpec LogRows() {
    TableSpec s;
    s.fields = {{"logid", FieldType::Int32},       {"loginflag", FieldType::Int32}, {"by_op", FieldType::WideString},
                {"opdate", FieldType::DateTime},   {"billcode", FieldType::WideString},
                {"opcontent", FieldType::WideString}, {"by_opcode", FieldType::WideString}};
    s.rows = {{"5", "1", "管理员", "2026-03-02 10:00:00", "SK5", "删除收据", "admin"},
              {"4", "0", "管理员", "2026-03-02 09:00:00", "H4", "修改业主", "admin"}};
    return s;
}

// Reads and deletes run as jobs beside the event loop. A window counts as finished only when it is
// enabled again and has no job left; checking one of the two could let a test go on too early.
bool Idle(QWidget* w) { return w->isEnabled() && RunningJobCount(w) == 0; }

class QueryWindows : public ::testing::Test {
protected:
    // The tables must be in place before a window is made, because opening it already reads. The
    // role starts as administrator; tests about other roles change it before they call open().
    void SetUp() override {
        server.table("v_oa_sms", SmsRows());
        server.table("v_xt_log", LogRows());
        gRoleName = QStringLiteral("管理员权限");
        gMainClientWidth = 1100;
        gMainClientHeight = 600;
    }
    // The windows go first, while the server and the globals they use still exist. The hook and
    // the role are global and would otherwise carry over into the next test.
    void TearDown() override {
        sms.reset();
        log.reset();
        SetRequestFailHook(nullptr);
        gRoleName.clear();
    }
    template <class W>
    void open(std::unique_ptr<W>& w) {
        w = std::make_unique<W>();
        w->show();
        // Opening starts the first read, so the window is ready only once its table is open and
        // that job has ended.
        ASSERT_TRUE(WaitFor([&] { return w->FDM_Master1.isOpen() && Idle(w.get()); }));
    }
    // The body of the last table read.
    standin::Json lastRead() {
        const auto calls = server.calls("AA_GetPackData");
        return calls.empty() ? standin::Json() : standin::BodyOf(calls.back());
    }
    QString lastCondition() { return QString::fromStdString(lastRead().value("condition", "")); }
    void clickNode(DateTreeQueryWindow* w, const QString& caption) {
        QTreeWidgetItem* node = w->NodeOf(caption);
        ASSERT_NE(node, nullptr);
        // The item's rectangle is in viewport coordinates, so the click has to go to the viewport.
        // Waiting for idle afterwards makes lastCondition() return the request this click caused.
        const QRect r = w->TreeView1->visualItemRect(node);
        QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
        ASSERT_TRUE(WaitFor([&] { return Idle(w); }));
    }
    // Returns the keys of the rows in the order shown. The key is read from the table through
    // sourceRow, because a grid row need not have the same index as its table row and the key need
    // not be a visible column.
    static QStringList keysShown(DateTreeQueryWindow* w, const char* keyField) {
        QStringList out;
        MemTable& t = w->FDM_Master1;
        const int col = t.fieldIndex(keyField);
        for (int r = 0; r < w->cxGrid1->rowCount(); ++r)
            out << QString::fromStdString(t.textAt(w->cxGrid1->sourceRow(r), col));
        return out;
    }
    // Ticks every row, answers "是否确定删除？" with Yes and returns the failure list shown ("" for none).
    QString deleteAllRows(DateTreeQueryWindow* w) {
        w->cxGrid1->selectAllRows();
        // The answer is armed before the click: the question is modal, and the click does not
        // return until it has been closed.
        BoxAnswer question;
        question.expect(QMessageBox::Yes);
        QTest::mouseClick(w->SpBtDel, Qt::LeftButton);
        EXPECT_TRUE(question.seen);
        EXPECT_EQ(question.text, QStringLiteral("是否确定删除？"));
        QString failures;
        bool listed = false;
        // Watches for the failure list until the run is over (a run without failures shows none).
        QTimer watch;
        watch.setInterval(20);
        // The list is modal and would hold up the job for good, so the timer reads its text and
        // then closes it. Any other modal box is closed as well, which lets the wait below end in
        // a failed check on the text instead of a hang.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            if (auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)) {
                listed = true;
                failures = info->Memo1->toPlainText();
            }
            m->close();
        });
        watch.start();
        // The failure list is the job's last step: the job ends when it has been closed.
        EXPECT_TRUE(WaitFor([&] { return RunningJobCount(w) == 0 && NoModal() && Idle(w); }));
        return failures;
    }

    // Declared before the windows so that it is destroyed after them.
    FakeAppServer server;
    std::unique_ptr<TFrm_Clt_SM_Query1> sms;
    std::unique_ptr<TFrm_Clt_SysLog> log;
};

TEST_F(QueryWindows, TheMessageQueryOpensOnTodayAndCombinesKeywordAndNode) {
    open(sms);
    EXPECT_EQ(sms->windowTitle(), QStringLiteral("短信查询"));
    EXPECT_EQ(sms->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    const standin::Json first = lastRead();
    EXPECT_EQ(first.value("tablename", ""), "v_oa_sms a");
    EXPECT_EQ(first.value("fldname", ""), "*");
    EXPECT_EQ(first.value("sort", ""), "smsid desc");
    EXPECT_EQ(first.value("flag", ""), "1");
    EXPECT_EQ(first.value("curpage", ""), "1");
    // Without a keyword, the keyword part is "1=1", and the node selected at opening adds its date
    // condition to it.
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1 and datediff(day,createdate,getdate())=0"));
    EXPECT_EQ(keysShown(sms.get(), "smsid").join(u','), QStringLiteral("13,12,11"));
    EXPECT_EQ(sms->StatusPanels[0]->text(), QStringLiteral("总记录：3"));
    EXPECT_EQ(sms->StatusPanels[1]->text(), QStringLiteral("总页数：1"));
    EXPECT_EQ(sms->StatusPanels[2]->text(), QStringLiteral("当前页：1"));
    EXPECT_TRUE(sms->cxGrid1->isRowSelected(0)) << "the first row is selected after a load";

    // A keyword with a quote, by Enter; then a tree node drops it while the edit keeps it.
    sms->Edit1->setFocus();
    QTest::keyClicks(sms->Edit1, QStringLiteral("O'Ne"));
    QTest::keyClick(sms->Edit1, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Idle(sms.get()); }));
    const QString keyword = QStringLiteral("(billcode like '%O''Ne%' or content like '%O''Ne%' or mobile like "
                                           "'%O''Ne%' or linkman like '%O''Ne%')");
    // Enter combines the keyword with the node still selected, here 今日. The quote in O'Ne is
    // doubled in all four columns, as it would otherwise end the SQL text.
    EXPECT_EQ(lastCondition(), keyword + QStringLiteral(" and datediff(day,createdate,getdate())=0"));
    clickNode(sms.get(), QStringLiteral("上周"));
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1 and datediff(week,createdate,getdate())=1"));
    EXPECT_EQ(sms->Edit1->text(), QStringLiteral("O'Ne"));
    // The keyword again, then the root: the keyword alone.
    sms->SpeedButton3->click();
    ASSERT_TRUE(WaitFor([&] { return Idle(sms.get()); }));
    EXPECT_EQ(lastCondition(), keyword + QStringLiteral(" and datediff(week,createdate,getdate())=1"));
    clickNode(sms.get(), QStringLiteral("全部"));
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1"));
    // 刷新 (F5) sends the same request again.
    const size_t reads = server.calls("AA_GetPackData").size();
    QTest::keyClick(sms->cxGrid1->view(), Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return server.calls("AA_GetPackData").size() == reads + 1 && Idle(sms.get()); }));
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1"));
}

TEST_F(QueryWindows, DeletingThreeRowsOfWhichTheServerRefusesOneListsItAndKeepsItTicked) {
    // The server answers on a thread of its own, hence the atomic counter.
    std::atomic<int> answered{0};
    server.on("AA_Delete1", [&](const httplib::Request&, httplib::Response& res) {
        // In the order sent: the last ticked row first.
        const int n = answered++;
        // Answers are numbered from 0 and the bottom row goes first: 0 is key 11, 1 is key 12 and
        // 2 is key 13. Only key 12 gets a message, and an empty message means the row was deleted.
        res.set_content(n == 1 ? R"({"result":[{"msg":"该短信正在发送，不能删除！"}]})" : R"({"result":[{"msg":""}]})",
                        "application/json");
    });
    open(sms);
    const QString failures = deleteAllRows(sms.get());
    // The refused key 12 is the second row of the list, which gives 序号2. The rows that went
    // through add no line.
    EXPECT_EQ(failures, QStringLiteral("序号2：该短信正在发送，不能删除！\n"));
    QStringList sent;
    for (const auto& c : server.calls("AA_Delete1")) {
        const standin::Json b = standin::BodyOf(c);
        EXPECT_EQ(b.value("tbname", ""), "sm_sms");
        sent << QString::fromStdString(b.value("condition", ""));
    }
    // Going from the bottom up keeps the indexes of the rows still to come valid while finished
    // rows are removed. The delete names the table sm_sms, although the list is read from the view
    // v_oa_sms.
    EXPECT_EQ(sent.join(u' '), QStringLiteral("smsid=11 smsid=12 smsid=13"));
    EXPECT_EQ(keysShown(sms.get(), "smsid").join(u','), QStringLiteral("12"));
    // With keys 13 and 11 gone, key 12 has moved up to row 0, and its tick has moved with it.
    EXPECT_TRUE(sms->cxGrid1->isRowSelected(0)) << "the refused row keeps its tick";
    EXPECT_EQ(sms->cxGrid1->selectedRowCount(), 1);
    // Counters stay until the next load.
    EXPECT_EQ(sms->StatusPanels[0]->text(), QStringLiteral("总记录：3"));
}

TEST_F(QueryWindows, AnExceptionOfTheRequestLayerEndsTheWalkWithTheRowsDoneSoFarGone) {
    open(sms);
    std::atomic<int> calls{0};
    // Takes the place of the request to the server. An empty text reports success, so key 11 is
    // deleted; the second call, for key 12, throws, and key 13 is never asked for.
    sms->DeleteRequest = [&](const QString& table, const QString& condition) -> QString {
        EXPECT_EQ(table, QStringLiteral("sm_sms"));
        if (calls++ == 0) {
            EXPECT_EQ(condition, QStringLiteral("smsid=11"));
            return QString();
        }
        throw std::runtime_error("连接中断");
    };
    const QString failures = deleteAllRows(sms.get());
    // The exception's text is wrapped in the general failure message and carries no row number,
    // unlike a refusal by the server.
    EXPECT_EQ(failures, QStringLiteral("操作失败：连接中断！\n"));
    EXPECT_EQ(calls.load(), 2) << "the walk ends at the exception";
    // The row deleted before the exception stays removed, while the one that failed and the one
    // not reached are both kept.
    EXPECT_EQ(keysShown(sms.get(), "smsid").join(u','), QStringLiteral("13,12"));
}

TEST_F(QueryWindows, OnlyAdministratorsDeleteMessagesAndTheRefusalComesWithNothingTicked) {
    gRoleName = QStringLiteral("收费员");
    open(sms);
    // Loading selects the first row, so the selection has to be cleared to show that the refusal
    // comes before any check for ticked rows.
    sms->cxGrid1->clearSelection();
    BoxAnswer refusal;
    refusal.expect();
    QTest::mouseClick(sms->SpBtDel, Qt::LeftButton);
    EXPECT_TRUE(refusal.seen);
    EXPECT_EQ(refusal.text, SmsDeleteRefusalText());
    EXPECT_TRUE(refusal.text.endsWith(QStringLiteral("建议：请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！")));
    // The refusal is decided in the client: no delete request goes out and all three rows stay.
    EXPECT_TRUE(server.calls("AA_Delete1").empty());
    EXPECT_EQ(sms->FDM_Master1.recordCount(), 3);
}

TEST_F(QueryWindows, AFailedReadShowsAnEmptyListNoCountsAndNoPager) {
    // The first read succeeds, so there are three rows and counts that the failed read afterwards
    // has to remove.
    open(sms);
    // Makes every later table read fail by its method name; other requests are not affected.
    // TearDown takes the hook off again.
    SetRequestFailHook([](const QString& method, const Json&) { return method.startsWith(QStringLiteral("AA_GetPackData")); });
    sms->N6->trigger();
    ASSERT_TRUE(WaitFor([&] { return Idle(sms.get()); }));
    EXPECT_EQ(sms->cxGrid1->rowCount(), 0);
    EXPECT_EQ(sms->StatusPanels[0]->text(), QStringLiteral("总记录：0"));
    EXPECT_EQ(sms->StatusPanels[1]->text(), QStringLiteral("总页数：0"));
    for (QToolButton* b : {sms->SpBtFirst, sms->SpBtPrior, sms->SpBtNext, sms->SpBtLast, sms->SpBtAll})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(QueryWindows, TheSystemLogHoldsOneConditionAndDeletesWithoutARightOfItsOwn) {
    gRoleName = QStringLiteral("收费员");  // the window itself is the administrators'
    open(log);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("系统日志"));
    EXPECT_EQ(log->TreeView1->selectedNode()->text(0), QStringLiteral("今日"));
    EXPECT_EQ(lastRead().value("tablename", ""), "v_xt_log a");
    EXPECT_EQ(lastRead().value("sort", ""), "logid desc");
    // The log keeps a single condition, so the date test stands without the leading "1=1 and" of
    // the message query.
    EXPECT_EQ(lastCondition(), QStringLiteral("datediff(day,opdate,getdate())=0"));
    QStringList captions;
    for (const GridColumnSpec& c : log->cxGrid1->columns()) captions << c.caption;
    EXPECT_EQ(captions.join(u' '), QStringLiteral("类型 操作员 操作时间 单据编号 事件"));
    EXPECT_EQ(log->cxGrid1->cellText(0, 0), QStringLiteral("手机端"));
    EXPECT_EQ(log->cxGrid1->cellText(1, 0), QStringLiteral("电脑端"));

    clickNode(log.get(), QStringLiteral("今年"));
    EXPECT_EQ(lastCondition(), QStringLiteral("datediff(year,opdate,getdate())=0"));
    // 查询: the keyword alone, though the tree still shows its node.
    log->Edit1->setText(QStringLiteral("14:05"));
    log->SpeedButton3->click();
    ASSERT_TRUE(WaitFor([&] { return Idle(log.get()); }));
    // The keyword has replaced the condition of 今年 instead of being added to it. It is searched in
    // five columns, the time among them, which is why a text like 14:05 can find rows.
    EXPECT_EQ(lastCondition(), QStringLiteral("(billcode like '%14:05%' or opdate like '%14:05%' or opcontent like "
                                              "'%14:05%' or by_op like '%14:05%' or by_opcode like '%14:05%')"));
    EXPECT_EQ(log->TreeView1->selectedNode()->text(0), QStringLiteral("今年"));
    clickNode(log.get(), QStringLiteral("全部"));
    EXPECT_EQ(lastCondition(), QStringLiteral("1=1"));

    EXPECT_EQ(deleteAllRows(log.get()), QString());
    QStringList sent;
    for (const auto& c : server.calls("AA_Delete1")) {
        const standin::Json b = standin::BodyOf(c);
        EXPECT_EQ(b.value("tbname", ""), "xt_log");
        sent << QString::fromStdString(b.value("condition", ""));
    }
    // Again from the bottom up, key 4 before key 5. Both are sent although the role is not
    // administrator, where the message query refuses.
    EXPECT_EQ(sent.join(u' '), QStringLiteral("logid=4 logid=5"));
    EXPECT_EQ(log->cxGrid1->rowCount(), 0);
}

}  // namespace
}  // namespace qv
