// 收据查询's state operations against the real server: audit, unaudit, void,
// unvoid and delete of the selected receipts with the server's refusals
// listed by row number, the members each sends, the lines cleared when the
// list ends empty, the refusals of missing rights, and a question answered
// with nothing selected.
#include <QAction>
#include <atomic>
#include <QMessageBox>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/rights/Rights.h"
#include "tests/e2e/client/receipts/query/QueryE2eFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

// Reads and closes the failed-records window when one opens; ends with the test step.
struct FailureWindow {
    QString text;
    bool seen = false;
    QString shot;  // a screenshot name, taken before it closes
    QTimer timer;
    FailureWindow() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(QApplication::activeModalWidget());
            if (!info) return;
            timer.stop();
            seen = true;
            text = info->Memo1->toPlainText();
            if (!shot.isEmpty()) SaveShot(info, shot);
            info->BitBtn3->click();
        });
        timer.start();
    }
};

class SaleQueryOpsE2E : public QueryE2e {
protected:
    void SetUp() override {
        QueryE2e::SetUp();
        SetRequestFailHook([this](const QString& method, const Json& body) {
            std::lock_guard lock(m_);
            if (method == QStringLiteral("AA_YesNoDelBill/")) {
                ops_.push_back(body);
                if (unreachable) return true;
            }
            if (method == QStringLiteral("AA_GetPackData/") && body.value("tablename", "") == "v_ss_sale a" &&
                body.value("condition", "").rfind("saleid=", 0) != 0)
                ++listReads_;
            return false;
        });
    }
    void TearDown() override {
        SetRequestFailHook({});
        QueryE2e::TearDown();
    }
    // Runs a command on the selected rows, answers its question with Yes and
    // waits for the batch; the failed-records text ("" when none was shown).
    QString run(TFrm_SS_SaleQuery1* w, const std::function<void()>& command, const QString& question,
                const QString& shot = {}) {
        BoxAnswer box;
        box.expect(QMessageBox::Yes);
        FailureWindow failures;
        failures.shot = shot;
        command();
        EXPECT_TRUE(box.seen);
        EXPECT_EQ(box.text, question);
        EXPECT_TRUE(WaitFor([&] { return ListIdle(w, w->List); }));
        return failures.text;
    }
    std::vector<Json> ops() {
        std::lock_guard lock(m_);
        return ops_;
    }
    int listReads() {
        std::lock_guard lock(m_);
        return listReads_;
    }
    std::string state(int saleId) {
        return server->scalar("SELECT billstate FROM ss_sale WHERE saleid=" + std::to_string(saleId));
    }
    // Three receipts of today, listed c, b, a, all ticked.
    TFrm_SS_SaleQuery1* three(int middleState) {
        a = save(today, 1, 61, {{1, 1, "甲"}});
        b = save(today, 2, 62, {{2, 2, "乙"}});
        c = save(today, 3, 61, {{3, 3, "丙"}});
        if (middleState) setState(b, middleState);
        TFrm_SS_SaleQuery1* w = open();
        EXPECT_EQ(Ids(w->List), (std::vector<int>{c, b, a}));
        w->List->cxGrid1->selectAllRows();
        return w;
    }
    int a = 0, b = 0, c = 0;
    std::atomic<bool> unreachable{false};  // the state requests fail as with no server

private:
    std::mutex m_;
    std::vector<Json> ops_;
    int listReads_ = 0;
};

TEST_F(SaleQueryOpsE2E, AuditListsTheRefusedReceiptAndRefreshesTheOthersInPlace) {
    TFrm_SS_SaleQuery1* w = three(1);
    const int readsBefore = listReads();
    const QString failed = run(w, [&] { QTest::mouseClick(w->SpBtPass, Qt::LeftButton); },
                               QStringLiteral("是否确定审核单据？"), QStringLiteral("receipt_query_failed"));
    // The middle receipt is the second row; the others are audited, last selected first.
    ASSERT_TRUE(failed.startsWith(QStringLiteral("序号2："))) << failed.toStdString();
    EXPECT_EQ(failed.count(QStringLiteral("序号")), 1);
    const std::vector<Json> sent = ops();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].value("tbid", ""), std::to_string(a));
    EXPECT_EQ(sent[2].value("tbid", ""), std::to_string(c));
    for (const Json& j : sent) {
        EXPECT_EQ(j.value("proflag", ""), "0");
        EXPECT_EQ(j.value("billflag", ""), "0");
        EXPECT_EQ(j.value("modalflag", ""), "0");
    }
    EXPECT_EQ(state(a), "1");
    EXPECT_EQ(state(c), "1");
    ReceiptList* l = w->List;
    EXPECT_EQ(Ids(l), (std::vector<int>{c, b, a}));
    for (int row : {0, 1, 2}) EXPECT_EQ(Cell(l, row, "billstate"), QStringLiteral("已审核")) << row;
    EXPECT_FALSE(Cell(l, 0, "empdate").isEmpty()) << "the audit time came with the row";
    EXPECT_EQ(listReads(), readsBefore) << "no list read";
}

TEST_F(SaleQueryOpsE2E, DeleteRemovesTheDoneRowsAndListsTheRefusedOne) {
    TFrm_SS_SaleQuery1* w = three(1);
    EXPECT_EQ(Panel(w->List, 0), QStringLiteral("总记录：3"));
    EXPECT_EQ(LineCodes(w->List), std::vector<std::string>{"DF_01"}) << "the first row's, c's";
    const QString failed =
        run(w, [&] { QTest::mouseClick(w->SpBtDelete, Qt::LeftButton); }, QStringLiteral("是否确定删除？"));
    EXPECT_TRUE(failed.startsWith(QStringLiteral("序号2："))) << failed.toStdString();
    EXPECT_EQ(failed.count(QStringLiteral("序号")), 1);
    EXPECT_EQ(Ids(w->List), std::vector<int>{b});
    // The count and the lines follow at once: the one receipt left, and its own lines.
    EXPECT_EQ(Panel(w->List, 0), QStringLiteral("总记录：1"));
    EXPECT_EQ(Panel(w->List, 1), QStringLiteral("总页数：1"));
    EXPECT_EQ(LineCodes(w->List), std::vector<std::string>{"SF001"});
    EXPECT_EQ(w->List->DetailSaleId, b);
    EXPECT_EQ(server->scalar("SELECT count(*) FROM ss_sale"), "1");
    EXPECT_EQ(server->scalar("SELECT count(*) FROM ss_saledetail WHERE saleid<>" + std::to_string(b)), "0");
    for (const Json& j : ops()) EXPECT_EQ(j.value("proflag", ""), "4");
}

TEST_F(SaleQueryOpsE2E, VoidAndUnvoidSendTheirFlagAndDeletingEveryRowClearsTheLines) {
    TFrm_SS_SaleQuery1* w = three(0);
    ReceiptList* l = w->List;
    EXPECT_EQ(run(w, [&] { w->N1->trigger(); }, QStringLiteral("是否确定作废单据？")), QString());
    for (int row : {0, 1, 2}) EXPECT_EQ(Cell(l, row, "billstate"), QStringLiteral("已作废"));
    l->cxGrid1->selectAllRows();
    EXPECT_EQ(run(w, [&] { w->N2->trigger(); }, QStringLiteral("是否确定反作废单据？")), QString());
    EXPECT_EQ(state(b), "0");
    l->cxGrid1->selectRow(0);
    EXPECT_EQ(run(w, [&] { w->SpBtPass->click(); }, QStringLiteral("是否确定审核单据？")), QString());
    l->cxGrid1->clearSelection();
    l->cxGrid1->selectRow(0);
    EXPECT_EQ(run(w, [&] { w->N11->trigger(); }, QStringLiteral("是否确定反审核单据？")), QString());
    EXPECT_EQ(state(c), "0");
    const std::vector<Json> sent = ops();
    ASSERT_EQ(sent.size(), 8u);
    const char* const flags[][2] = {{"2", "-100"}, {"2", "-100"}, {"2", "-100"}, {"3", "-100"},
                                    {"3", "-100"}, {"3", "-100"}, {"0", "0"},    {"1", "0"}};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].value("proflag", ""), flags[i][0]) << i;
        EXPECT_EQ(sent[i].value("billflag", ""), flags[i][1]) << i;
    }
    // Every listed receipt deleted: the list and the lines are empty.
    ASSERT_TRUE(l->FDM_Detail1.isOpen());
    l->cxGrid1->selectAllRows();
    EXPECT_EQ(run(w, [&] { w->SpBtDelete->click(); }, QStringLiteral("是否确定删除？")), QString());
    EXPECT_TRUE(Ids(l).empty());
    EXPECT_FALSE(l->FDM_Detail1.isOpen());
    EXPECT_EQ(l->DetailSaleId, 0);
    EXPECT_EQ(Panel(l, 0), QStringLiteral("总记录：0"));
    EXPECT_EQ(Panel(l, 1), QStringLiteral("总页数：0"));
}

TEST_F(SaleQueryOpsE2E, RequestsWithoutAReplyListTheDefaultTextAndGoOn) {
    TFrm_SS_SaleQuery1* w = three(0);
    unreachable = true;
    const QString failed =
        run(w, [&] { w->N1->trigger(); }, QStringLiteral("是否确定作废单据？"));
    QString lines = failed;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(lines, QStringLiteral("序号3：作废失败！\n序号2：作废失败！\n序号1：作废失败！\n"));
    EXPECT_EQ(ops().size(), 3u);
    for (int row : {0, 1, 2}) EXPECT_EQ(Cell(w->List, row, "billstate"), QStringLiteral("待审核")) << row;
    EXPECT_EQ(state(b), "0");
}

TEST_F(SaleQueryOpsE2E, NothingSelectedAsksAndSendsNothing) {
    TFrm_SS_SaleQuery1* w = three(0);
    w->List->cxGrid1->clearSelection();
    EXPECT_EQ(run(w, [&] { w->SpBtPass->click(); }, QStringLiteral("是否确定审核单据？")), QString());
    EXPECT_TRUE(ops().empty());
    EXPECT_TRUE(NoModal());
    EXPECT_EQ(state(c), "0");
}

TEST_F(SaleQueryOpsE2E, EachMissingRightShowsItsRefusalAndAsksNothing) {
    save(today, 1, 61, {{1, 1, "甲"}});
    NewStaff clerk;
    clerk.code = "Q2";
    clerk.name = "只看员";
    clerk.password = "Pw-q2";
    clerk.rights = {"0101602"};
    ASSERT_GT(server->addStaff(clerk), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("Q2"), QStringLiteral("Pw-q2")), QString());
    TFrm_SS_SaleQuery1* w = open();
    w->List->cxGrid1->selectAllRows();
    const auto refusal = [](const char* operation, const char* module = "收据查询") {
        return QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") +
               QString::fromUtf8(module) + QStringLiteral("中添加【") + QString::fromUtf8(operation) +
               QStringLiteral("】权限！");
    };
    struct Case {
        const char* name;
        std::function<void()> command;
        QString text;
    } cases[] = {
        {"审核", [&] { w->SpBtPass->click(); }, refusal("审核")},
        {"反审核", [&] { w->N11->trigger(); }, refusal("反审核")},
        {"作废", [&] { w->N1->trigger(); }, refusal("作废")},
        {"反作废", [&] { w->N2->trigger(); }, refusal("反作废")},
        {"删除", [&] { w->SpBtDelete->click(); }, refusal("删除")},
        {"打印", [&] { w->SpeedButton19->click(); }, refusal("打印")},
        {"发送短信", [&] { w->N13Click(); }, refusal("新增", "发送短信")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BoxAnswer box;
        box.expect();
        k.command();
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_EQ(box.text, k.text);
        EXPECT_TRUE(WaitFor([&] { return NoModal() && ListIdle(w, w->List); }));
    }
    EXPECT_TRUE(ops().empty());
    EXPECT_FALSE(w->PM_Print) << "no print menu without the right";
}

}  // namespace
