// The bulk composer against the real server: receipts and reminders selected
// in a list become one row each (adjacent rows of a record once), corrected
// rows are queued as shown, and a failed or refused queue keeps every row.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QToolButton>

#include "client/shell/wiring/ModuleWiring.h"
#include "client/office/messages/SM_Send2.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/home/XT_WarnList.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/platform/widgets/grid/GridView.h"
#include "tests/e2e/client/office/messages/MessagesE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// Ticks rows in a source list, opens the bulk composer over them and checks both the messages it
// shows and what the server has stored. The mode given to the opener, 3 for receipts, 5 for
// reminders and 8 for owners, decides the key field and the template, and comes back as
// referbilltype in sm_sms. compose() runs a test's checks inside the modal dialog and queueAll()
// answers its boxes, so the database is mostly read after the dialog has closed. The templates are
// globals that the base fixture sets again for each test.
class ComposerE2e : public MessagesE2e {
protected:
    // Opens the composer over the list as the receipt query or a reminder list
    // does, lets `use` work with it once its rows are composed, then closes it.
    void compose(SourceList& list, int mode, const std::function<void(TFrm_SM_Send2&)>& use) {
        // The opener returns only once the dialog is closed, so `ran` is settled when it is read.
        // It stays false if no dialog came or if it was of another class.
        bool ran = false;
        OnNextModal([&](QWidget* m) {
            auto* dlg = qobject_cast<TFrm_SM_Send2*>(m);
            ASSERT_NE(dlg, nullptr);
            EXPECT_TRUE(WaitFor([&] { return dlg->FDM_Master1.isOpen() && idle(dlg); }));
            // A fatal failure inside `use` leaves only `use`; the click below still closes the
            // dialog, and the opener can return.
            use(*dlg);
            QTest::mouseClick(dlg->SpBtClose, Qt::LeftButton);
            ran = true;
        });
        OpenBulkSmsComposer(nullptr, list.grid.get(), &list.table, mode);
        EXPECT_TRUE(ran);
    }
    static QStringList column(TFrm_SM_Send2& d, const char* field) {
        QStringList out;
        const int f = d.FDM_Master1.fieldIndex(field);
        for (int r = 0; r < d.FDM_Master1.recordCount(); ++r) out << ToQString(d.FDM_Master1.textAt(r, f));
        return out;
    }
    // 发送短信 answered Yes; the text of the box that follows.
    static QString queueAll(TFrm_SM_Send2& d) {
        // The question comes up during the click and must have its answer ready before it. The
        // result box follows when the job has its reply, so its answer is set up after the click
        // has returned and then waited for.
        BoxAnswer question;
        question.expect(QMessageBox::Yes);
        BoxAnswer result;
        QTest::mouseClick(d.SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(question.text, QStringLiteral("是否确定全部加入短信发送队列？"));
        result.expect();
        EXPECT_TRUE(WaitFor([&] { return result.seen; }));
        // The box can be answered before the dialog is usable again; waiting here lets the caller
        // edit rows, queue again or close at once.
        EXPECT_TRUE(WaitFor([&] { return idle(&d); }));
        return result.text;
    }
};

TEST_F(ComposerE2e, FiveReceiptsGiveFourRowsThatAreQueuedAndCounted) {
    const int a = saveReceipt(QStringLiteral("甲"), QStringLiteral("13800000011"));
    const int b = saveReceipt(QStringLiteral("乙"), QString());
    // The blanks are deliberate: the composer is expected to show and queue this number as
    // 13800000013.
    const int c = saveReceipt(QStringLiteral("丙"), QStringLiteral("138 0000 0013"));
    const int d = saveReceipt(QStringLiteral("丁"), QStringLiteral("13800000014"));
    const int e = saveReceipt(QStringLiteral("戊"), QStringLiteral("13800000015"));
    ASSERT_GT(a * b * c * d * e, 0);
    SourceList list;
    // Sorted by saleid, so grid rows 0 to 4 are the receipts a to e in the order they were saved.
    read(list.table, "v_ss_sale a", QString(), "saleid asc");
    list.show(Columns({"saleid", "billcode", "linkman", "phone"}));
    ASSERT_EQ(list.grid->rowCount(), 5);
    list.tick({0, 1, 2, 3, 4});

    compose(list, 3, [&](TFrm_SM_Send2& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("批量发送短信(严禁使用本软件发送非法短信)"));
        EXPECT_GE(dlg.width(), 835);
        EXPECT_GE(dlg.height(), 500);
        QStringList captions;
        std::vector<int> widths;
        for (const GridColumnSpec& col : dlg.cxGrid1->columns()) {
            captions << col.caption;
            widths.push_back(col.width);
        }
        EXPECT_EQ(captions, (QStringList{"已发送次数", "最近发送时间", "门牌号", "业主姓名", "联系人", "联系电话", "短信内容"}));
        EXPECT_EQ(widths, (std::vector<int>{100, 100, 130, 130, 100, 120, 300}));
        EXPECT_TRUE(dlg.cxGrid1->columns()[1].readOnly);
        // The last selected first; the receipt without a phone gives none.
        EXPECT_EQ(column(dlg, "phone"), (QStringList{"13800000015", "13800000014", "13800000013", "13800000011"}));
        EXPECT_EQ(column(dlg, "linkman"), (QStringList{"戊", "丁", "丙", "甲"}));
        // Each message keeps its row's place in the selection. The five rows count from 0 to 4,
        // and receipt b, at place 1, gives no message, which leaves 4, 3, 2, 0.
        EXPECT_EQ(column(dlg, "smstmpid"), (QStringList{"4", "3", "2", "0"}));
        EXPECT_EQ(column(dlg, "referbillid"),
                  (QStringList{QString::number(e), QString::number(d), QString::number(c), QString::number(a)}));
        // saveReceipt writes every receipt for house 1, so the house number is the same throughout
        // and only the contact differs.
        EXPECT_EQ(column(dlg, "houseno"), (QStringList{"A101", "A101", "A101", "A101"}));
        EXPECT_EQ(column(dlg, "sendqty"), (QStringList{"0", "0", "0", "0"}));
        const QStringList texts = column(dlg, "sendcontent");
        const QString code = QString::fromStdString(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + std::to_string(a)));
        // The last row is receipt a. <门牌号> and <业主姓名> are filled from the house, A101 and 张三, and
        // not from the receipt's own contact 甲.
        EXPECT_EQ(texts.last(), QStringLiteral("A101张三您好，收据") + code);
        SaveShot(&dlg, QStringLiteral("sm_send2_receipts"));
        EXPECT_EQ(queueAll(dlg), QStringLiteral("加入发送队列成功！"));
        EXPECT_EQ(dlg.FDM_Master1.recordCount(), 4) << "the rows stay after queueing";
    });
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype = 3 AND billstate = 0"), "4");
    // Ordered by smsid, the stored messages show that the rows were queued in the order of the
    // dialog.
    EXPECT_EQ(scalar("SELECT group_concat(mobile, ',') FROM (SELECT mobile FROM sm_sms ORDER BY smsid)"),
              "13800000015,13800000014,13800000013,13800000011");
    // The sending counter goes up on the four receipts that got a message and stays at zero for b,
    // whose column may still be NULL.
    for (int id : {a, c, d, e})
        EXPECT_EQ(scalar("SELECT dj_smsqty FROM ss_sale WHERE saleid = " + std::to_string(id)), "1") << id;
    EXPECT_EQ(scalar("SELECT ifnull(dj_smsqty, 0) FROM ss_sale WHERE saleid = " + std::to_string(b)), "0");
}

TEST_F(ComposerE2e, AdjacentRowsOfOneChargeItemGiveOneMessageAndRowsApartTwo) {
    // The reminder list as the composer sees it: rows of charge items 11 and 12, item 11
    // twice next to each other and 12 once more further down.
    SourceList list;
    list.table.addField("housechargeitemid", FieldType::Int32);
    list.table.addField("by_houseno", FieldType::WideString, 50);
    list.table.addField("by_phone", FieldType::WideString, 100);
    list.table.open();
    // House and phone come with the rows, but no item name, item code or owner: those must be
    // looked up from the charge item's id.
    for (auto [id, house, phone] : std::vector<std::tuple<int, const char*, const char*>>{
             {12, "A102", "139 0000 0002"}, {11, "A101", "13800000001"}, {11, "A101", "13800000001"},
             {12, "A102", "139 0000 0002"}}) {
        list.table.append();
        list.table.field("housechargeitemid").setInteger(id);
        list.table.field("by_houseno").setString(house);
        list.table.field("by_phone").setString(phone);
        list.table.post();
    }
    list.show(Columns({"housechargeitemid", "by_houseno", "by_phone"}));
    list.tick({0, 1, 2, 3});
    compose(list, 5, [&](TFrm_SM_Send2& dlg) {
        // Read from the bottom up the ids are 12, 11, 11, 12. The second 11 follows its like and
        // is dropped; the last 12 follows an 11 and gives a message of its own.
        EXPECT_EQ(column(dlg, "referbillid"), (QStringList{"12", "11", "12"}));
        EXPECT_EQ(column(dlg, "phone"), (QStringList{"13900000002", "13800000001", "13900000002"}));
        EXPECT_EQ(column(dlg, "sendcontent"), (QStringList{"A102的物业费到期", "A101的物业费到期", "A102的物业费到期"}));
        EXPECT_EQ(column(dlg, "referbillcode"), (QStringList{"WY001", "WY001", "WY001"}));
        EXPECT_EQ(column(dlg, "housename"), (QStringList{"李四", "张三", "李四"}));
        SaveShot(&dlg, QStringLiteral("sm_send2_reminders"));
        // A corrected cell is queued as it stands; a deleted row is not queued.
        dlg.FDM_Master1.moveTo(1);
        dlg.FDM_Master1.edit();
        dlg.FDM_Master1.field("sendcontent").setString("改过的短信");
        dlg.FDM_Master1.post();
        // The delete command works on the grid's selection, so it is emptied first; then row 2,
        // the second message of item 12, is the only one to go.
        dlg.cxGrid1->clearSelection();
        dlg.cxGrid1->selectRow(2);
        BoxAnswer ask;
        ask.expect(QMessageBox::Yes);
        dlg.N8->trigger();
        EXPECT_EQ(ask.text, QStringLiteral("是否确定删除？"));
        EXPECT_EQ(column(dlg, "referbillid"), (QStringList{"12", "11"}));
        EXPECT_EQ(queueAll(dlg), QStringLiteral("加入发送队列成功！"));
    });
    // The stored billcode is the house number, A102 or A101, and not the item code WY001 that the
    // dialog holds in referbillcode.
    EXPECT_EQ(scalar("SELECT group_concat(referbillid || ':' || content || ':' || billcode, '|') FROM "
                     "(SELECT * FROM sm_sms WHERE referbilltype = 5 ORDER BY smsid)"),
              "12:A102的物业费到期:A102|11:改过的短信:A101");
    // Item 11 was ticked twice but got one message, so its counter stands at 1.
    EXPECT_EQ(scalar("SELECT sf_smsqty FROM aa_housechargeitem WHERE housechargeitemid = 11"), "1");
}

TEST_F(ComposerE2e, AReceiptDeletedMeanwhileAndAnEmptyTemplateComposeNothing) {
    const int a = saveReceipt(QStringLiteral("甲"), QStringLiteral("13800000011"));
    const int b = saveReceipt(QStringLiteral("乙"), QStringLiteral("13800000012"));
    SourceList list;
    read(list.table, "v_ss_sale a", QString(), "saleid asc");
    list.show(Columns({"saleid", "phone"}));
    list.tick({0, 1});
    // Deleted after the list was read: the server no longer has it, so it gives no row
    // (its template would go out unfilled).
    ASSERT_EQ(server->exec("DELETE FROM ss_saledetail WHERE saleid = " + std::to_string(b) +
                           "; DELETE FROM ss_sale WHERE saleid = " + std::to_string(b)),
              "");
    compose(list, 3, [&](TFrm_SM_Send2& dlg) {
        EXPECT_EQ(column(dlg, "referbillid"), (QStringList{QString::number(a)}));
    });
    // Receipts are composed from this template. Receipt a still exists and has a phone, so the
    // empty text alone is what leaves the dialog without rows.
    gSmsTemplet1.clear();
    compose(list, 3, [&](TFrm_SM_Send2& dlg) {
        EXPECT_EQ(dlg.FDM_Master1.recordCount(), 0);
        // With no rows the button shows its hint at once and asks nothing. queueAll() would not do
        // here, as it expects a question and then a result.
        BoxAnswer hint;
        hint.expect();
        QTest::mouseClick(dlg.SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(hint.text, QStringLiteral("当前无短信！"));
    });
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "0");
}

TEST_F(ComposerE2e, TheReminderListsButtonComposesItsTickedRowsInItsKind) {
    // Joins the reminder list's button to the composer; the list itself is opened directly and not
    // through a command.
    RegisterMessageWindows();
    TFrm_XT_WarnList list;
    list.WarnKind = 5;
    list.show();
    ASSERT_TRUE(WaitFor([&] { return list.FDM_Master1.isOpen() && idle(&list) && list.cxGrid1->rowCount() == 2; }));
    ASSERT_TRUE(list.SpeedButton1->isEnabled());
    list.cxGrid1->selectAllRows();
    bool ran = false;
    OnNextModal([&](QWidget* m) {
        auto* dlg = qobject_cast<TFrm_SM_Send2*>(m);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(WaitFor([&] { return dlg->FDM_Master1.isOpen() && idle(dlg); }));
        EXPECT_EQ(dlg->SendMode, 5);
        // Sorted because the order in which the reminder list shows the two seeded items is not
        // what is tested.
        QStringList ids = column(*dlg, "referbillid");
        ids.sort();
        EXPECT_EQ(ids, (QStringList{"11", "12"}));
        EXPECT_EQ(queueAll(*dlg), QStringLiteral("加入发送队列成功！"));
        QTest::mouseClick(dlg->SpBtClose, Qt::LeftButton);
        ran = true;
    });
    QTest::mouseClick(list.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype = 5"), "2");
    list.close();
    // The hooks and registered windows outlive the test's own objects, so they are taken back for
    // the tests that follow.
    SetBulkSmsHook({});
    SetWarnListHooks({});
    UnregisterModuleWindow(QStringLiteral("B_D_Cspz"));
    UnregisterModuleWindow(QStringLiteral("B_D_Fsdx"));
}

TEST_F(ComposerE2e, AListWithoutItsPhoneColumnComposesNothing) {
    saveReceipt(QStringLiteral("甲"), QStringLiteral("13800000011"));
    SourceList list;
    // Loaded directly because read() asks for all columns. The receipt does have a phone on the
    // server, so the empty result shows that the number is taken from the list's table.
    GetPackData(list.table, http(), 0, QStringLiteral("v_ss_sale a"), QStringLiteral("saleid,billcode"),
                QStringLiteral("saleid asc"), 1, QString());
    ASSERT_TRUE(list.table.isOpen());
    list.show(Columns({"saleid", "billcode"}));
    list.tick({0});
    compose(list, 3, [&](TFrm_SM_Send2& dlg) { EXPECT_EQ(dlg.FDM_Master1.recordCount(), 0); });
}

// Three tries on one open dialog: refused by the server, left without an answer, then accepted.
// The rows must survive the first two, or the third would have nothing to send.
TEST_F(ComposerE2e, ARefusedOrFailedQueueKeepsEveryRow) {
    saveReceipt(QStringLiteral("甲"), QStringLiteral("13800000011"));
    saveReceipt(QStringLiteral("乙"), QStringLiteral("13800000012"));
    SourceList list;
    read(list.table, "v_ss_sale a", QString(), "saleid asc");
    list.show(Columns({"saleid", "phone"}));
    list.tick({0, 1});
    compose(list, 3, [&](TFrm_SM_Send2& dlg) {
        ASSERT_EQ(dlg.FDM_Master1.recordCount(), 2);
        // A number the server refuses: the server's text, nothing queued, both rows kept.
        dlg.FDM_Master1.first();
        dlg.FDM_Master1.edit();
        dlg.FDM_Master1.field("phone").setString("1380000");
        dlg.FDM_Master1.post();
        // The message counts from 1, so record 0 is 第1条. The other row's number is valid, yet it
        // is not queued either: the request is taken as a whole or not at all.
        EXPECT_EQ(queueAll(dlg), QStringLiteral("第1条短信的手机号码不正确：1380000"));
        EXPECT_EQ(dlg.FDM_Master1.recordCount(), 2);
        dlg.FDM_Master1.first();
        dlg.FDM_Master1.edit();
        dlg.FDM_Master1.field("phone").setString("13800000019");
        dlg.FDM_Master1.post();
        // No answer: the default text, both rows still there for the next try.
        SetRequestFailHook([](const QString& method, const Json&) { return method.startsWith("AA_OA_Mysms"); });
        EXPECT_EQ(queueAll(dlg), QStringLiteral("加入发送队列失败！"));
        SetRequestFailHook({});
        EXPECT_EQ(dlg.FDM_Master1.recordCount(), 2);
        EXPECT_EQ(queueAll(dlg), QStringLiteral("加入发送队列成功！"));
    });
    // Two rows after three tries: neither failed try left a message behind.
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "2");
}

TEST_F(ComposerE2e, FifteenHundredOwnersGoInRequestsTheServerTakesAndAFailedOneLeavesTheRestListed) {
    // Ids 100 to 1599 make 1500 owners. The id padded to eight digits after 138 gives each a
    // different number of eleven digits, such as 13800000100 for the first.
    ASSERT_EQ(server->exec("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i+1 FROM n WHERE i<1599) "
                           "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, useflag, departmentid) "
                           "SELECT i, '业主' || i, 'B' || i, '', '138' || printf('%08d', i), 0, 1 FROM n"),
              "");
    gSmsTemplet3 = QStringLiteral("<门牌号>的业主您好");
    SourceList list;
    // The condition keeps out houses 1 and 2, which the fixture has already written.
    read(list.table, "aa_house a", QStringLiteral("houseid>=100"), "houseid asc");
    list.show(Columns({"houseid", "tablecode", "phone"}));
    ASSERT_EQ(list.grid->rowCount(), 1500);
    list.grid->selectAllRows();
    compose(list, 8, [&](TFrm_SM_Send2& dlg) {
        ASSERT_EQ(dlg.FDM_Master1.recordCount(), 1500);
        std::vector<int> shown;
        QObject::connect(dlg.ProgressBar1, &QProgressBar::valueChanged, &dlg, [&](int v) {
            shown.push_back(v);
            if (v == 1000) SaveShot(&dlg, QStringLiteral("sm_send2_progress"));
        });
        // The second request gets no answer: the first 1 000 are queued and leave the list.
        int requests = 0;
        // The count rises only for queueing requests, since && skips it for other methods; so
        // exactly the second batch fails, whatever else is sent in between.
        SetRequestFailHook([&](const QString& method, const Json&) {
            return method.startsWith("AA_OA_Mysms") && ++requests == 2;
        });
        EXPECT_EQ(queueAll(dlg), QStringLiteral("已加入发送队列1000条短信，余下的500条未加入：\r\n加入发送队列失败！"));
        SetRequestFailHook({});
        // The bar stands at 0 before the first batch and at 1000 after it; the failed batch adds
        // no further step.
        EXPECT_EQ(shown, (std::vector<int>{0, 1000}));
        // After a full success the rows stay listed, but after a partial one the queued rows must
        // go, or the next try would send them again.
        EXPECT_EQ(dlg.cxGrid1->rowCount(), 500);
        EXPECT_EQ(dlg.FDM_Master1.recordCount(), 500);
        EXPECT_FALSE(dlg.ProgressBar1->isVisible());
        // Queued again, the rest goes and no owner gets a second message.
        EXPECT_EQ(queueAll(dlg), QStringLiteral("加入发送队列成功！"));
    });
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype = 8"), "1500");
    // Exactly 1 for each owner: 1000 from the first try and 500 from the second, with nobody
    // counted twice.
    EXPECT_EQ(scalar("SELECT count(*) FROM aa_house WHERE houseid >= 100 AND yz_smsqty = 1"), "1500");
}

TEST_F(ComposerE2e, TheOpenerNeedsTheRightAndAList) {
    NewStaff s{"clerk", "职员", "", "Clerk-pw-1", {"0102002"}, true, false, 0};
    ASSERT_GT(server->addStaff(s), 0);
    ASSERT_EQ(server->loginAs(QStringLiteral("clerk"), QStringLiteral("Clerk-pw-1")), QString());
    SourceList list;
    list.table.addField("saleid", FieldType::Int32);
    list.table.open();
    list.show(Columns({"saleid"}));
    BoxAnswer refusal;
    refusal.expect();
    OpenBulkSmsComposer(nullptr, list.grid.get(), &list.table, 3);
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("发送短信"))) << refusal.text.toStdString();
    EXPECT_TRUE(refusal.text.contains(QStringLiteral("【新增】"))) << refusal.text.toStdString();
    // As administrator the right is no longer in the way, so only the empty list can keep the
    // dialog from opening.
    ASSERT_EQ(server->loginAdmin(), QString());
    // An empty list opens nothing (a dialog would block here).
    OpenBulkSmsComposer(nullptr, list.grid.get(), &list.table, 3);
    EXPECT_TRUE(NoModal());
}

}  // namespace

namespace {

// Registering must add the reminder hook to those already set and not replace the whole set. A
// counter behind copyReceiptToNew shows that the earlier function is the one still called.
TEST(MessageWindowsRegistration, BothRibbonCommandsAndBothOpenersAreJoinedAndTheReceiptHandOverIsKept) {
    int copies = 0;
    WarnListHooks before;
    before.copyReceiptToNew = [&copies] { ++copies; };
    SetWarnListHooks(before);
    RegisterMessageWindows();
    EXPECT_NE(RegisteredModuleWindow(QStringLiteral("B_D_Cspz")), nullptr);
    EXPECT_NE(RegisteredModuleWindow(QStringLiteral("B_D_Fsdx")), nullptr);
    EXPECT_TRUE(BulkSmsAvailable());
    const WarnListHooks& after = CurrentWarnListHooks();
    EXPECT_TRUE(static_cast<bool>(after.sendReminderSms));
    ASSERT_TRUE(static_cast<bool>(after.copyReceiptToNew));
    after.copyReceiptToNew();
    EXPECT_EQ(copies, 1) << "the hand-over set before is the one still called";
    UnregisterModuleWindow(QStringLiteral("B_D_Cspz"));
    UnregisterModuleWindow(QStringLiteral("B_D_Fsdx"));
    SetBulkSmsHook({});
    // The hook set above holds a reference to the local `copies`, so it has to be removed before
    // the test returns.
    SetWarnListHooks({});
}

}  // namespace
