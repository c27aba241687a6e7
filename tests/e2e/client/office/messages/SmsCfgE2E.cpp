// The text-message settings against the real server: the first save inserts
// the row, the next updates it; the password is never read back and an empty
// box keeps it; a load that failed refuses the save; the session follows a
// save at once.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "client/core/messages/SmsTemplates.h"
#include "client/office/messages/MessageWindows.h"
#include "client/office/messages/SM_Cfg.h"
#include "tests/e2e/client/office/messages/MessagesE2e.h"

using namespace qv;
using namespace qv::test;

namespace {

// The tests drive the settings dialog with key and mouse events and then look at what reached the
// server and the session. withDialog arms a handler, opens the dialog and passes it to the test's
// lambda, which edits fields and usually ends with save; its result tells whether the dialog was
// accepted. row then reads oa_smsconfig directly by SQL, past the client. It has no WHERE clause,
// so the tests rely on the table holding a single row. gSmsSendType and gSmsTemplet1 are session
// globals that outlive the dialog, which is why two tests compare them after it has closed.
class SmsCfgE2e : public MessagesE2e {
protected:
    // Opens 短信参数设置 as the ribbon does; `use` runs once its row is read. True when
    // the dialog closed by its save.
    bool withDialog(const std::function<void(TFrm_SM_Cfg&)>& use) {
        // An ASSERT inside the handler leaves just the lambda, so ran is what tells the test that
        // the dialog appeared and the handler reached its end.
        bool ran = false, accepted = false;
        OnNextModal([&](QWidget* m) {
            auto* dlg = qobject_cast<TFrm_SM_Cfg*>(m);
            ASSERT_NE(dlg, nullptr);
            // The three send types are there even when the load fails, so idle is the part that
            // waits for the row to be read.
            EXPECT_TRUE(WaitFor([&] { return dlg->BoxSendType->count() == 3 && idle(dlg); }));
            // Connected before use runs, because the save that emits accepted happens inside it.
            QObject::connect(dlg, &QDialog::accepted, [&] { accepted = true; });
            use(*dlg);
            // A dialog that saved is already closed. One still open is closed with Esc, which does
            // not accept it, so the result stays false.
            if (dlg->isVisible()) QTest::keyClick(dlg, Qt::Key_Escape);
            ran = true;
        });
        OpenSmsCfg(nullptr);
        EXPECT_TRUE(ran);
        return accepted;
    }
    static void save(TFrm_SM_Cfg& d) {
        QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
        // Stops on either outcome, closed by the save or still open with nothing running. Which
        // one it was shows in withDialog's result.
        EXPECT_TRUE(WaitFor([&] { return !d.isVisible() || idle(&d); }));
    }
    static void retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        // Without the select and Delete the new text would be added to the loaded account.
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        TypeText(e, text);
    }
    // The columns go into the statement as they are, so expressions such as count(*) or fields
    // joined with || work too.
    std::string row(const std::string& columns) { return scalar("SELECT " + columns + " FROM oa_smsconfig"); }
};

TEST_F(SmsCfgE2e, TheFirstSaveInsertsTheNextUpdatesAndThePasswordStaysOnTheServer) {
    // With no row left, the first save has nothing to update and must insert.
    ASSERT_EQ(server->exec("DELETE FROM oa_smsconfig"), "");
    const bool saved = withDialog([&](TFrm_SM_Cfg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("短信参数设置(使用此功能需要向软件供应商购买短信账号并充值)"));
        EXPECT_EQ(d.size(), QSize(613, 493));
        QStringList tabs, inner, types;
        for (int i = 0; i < d.PageControl1->count(); ++i) tabs << d.PageControl1->tabText(i);
        for (int i = 0; i < d.PageControl2->count(); ++i) inner << d.PageControl2->tabText(i);
        for (int i = 0; i < d.BoxSendType->count(); ++i) types << d.BoxSendType->itemText(i);
        EXPECT_EQ(tabs, (QStringList{"参数设置", "免责声明"}));
        EXPECT_EQ(inner, (QStringList{"收费单", "收费明细", "业主提醒", "收费提醒", "合同提醒", "生日提醒", "单据变量", "提醒变量"}));
        EXPECT_EQ(types, (QStringList{"不发送", "单据保存后自动发送短信通知", "单据打印后自动发送短信通知"}));
        // An empty table reads as zeros.
        EXPECT_EQ(d.BoxSendType->currentText(), QStringLiteral("不发送"));
        EXPECT_EQ(d.BoxDefaulttemplet->currentText(), QStringLiteral("收费单"));
        EXPECT_TRUE(d.Edit3->hasFocus());
        EXPECT_EQ(d.MaskEdit2->echoMode(), QLineEdit::Password);
        // Enter walks 发送方式 → 默认格式 → 账号 → 密码 → 保存.
        d.BoxSendType->setFocus();
        // One step down from 不发送 at index 0 selects the second type, which is stored as sendtype 1
        // below.
        QTest::keyClick(d.BoxSendType, Qt::Key_Down);
        QTest::keyClick(d.BoxSendType, Qt::Key_Return);
        EXPECT_TRUE(d.BoxDefaulttemplet->hasFocus());
        QTest::keyClick(d.BoxDefaulttemplet, Qt::Key_Return);
        EXPECT_TRUE(d.Edit3->hasFocus());
        // The apostrophes in the account, the password and the template show that quotes reach the
        // row unchanged.
        TypeText(d.Edit3, QStringLiteral("o'neil"));
        QTest::keyClick(d.Edit3, Qt::Key_Return);
        EXPECT_TRUE(d.MaskEdit2->hasFocus());
        TypeText(d.MaskEdit2, QStringLiteral("S3cr'et"));
        QTest::keyClick(d.MaskEdit2, Qt::Key_Return);
        EXPECT_TRUE(d.BitBtn4->hasFocus());
        d.Memo[0]->setFocus();
        TypeText(d.Memo[0], QStringLiteral("<门牌号>'s 收据<单据编号>"));
        SaveShot(&d, QStringLiteral("sm_cfg_settings"));
        d.PageControl2->setCurrentIndex(6);
        SaveShot(&d, QStringLiteral("sm_cfg_bill_variables"));
        d.PageControl1->setCurrentIndex(1);
        SaveShot(&d, QStringLiteral("sm_cfg_disclaimer"));
        d.PageControl1->setCurrentIndex(0);
        save(d);
    });
    EXPECT_TRUE(saved);
    EXPECT_EQ(row("count(*)"), "1");
    EXPECT_EQ(row("sendtype || '|' || webname || '|' || webpwd || '|' || templet1"),
              "1|o'neil|S3cr'et|<门牌号>'s 收据<单据编号>");
    // Nobody has logged in again since the save, so these values can come from the save alone.
    EXPECT_EQ(gSmsSendType, 1);
    EXPECT_EQ(gSmsTemplet1, QStringLiteral("<门牌号>'s 收据<单据编号>"));
    // Kept to prove that the second save changed this same row and did not replace it with a new
    // one.
    const std::string key = row("smsconfigid");

    // Opened again: the account, never the password; an empty box keeps it.
    EXPECT_TRUE(withDialog([&](TFrm_SM_Cfg& d) {
        EXPECT_EQ(d.Edit3->text(), QStringLiteral("o'neil"));
        EXPECT_EQ(d.MaskEdit2->text(), QString());
        EXPECT_EQ(d.BoxSendType->currentText(), QStringLiteral("单据保存后自动发送短信通知"));
        // Looks through every field of the loaded row, so the password would be found under
        // whatever column name it arrived.
        for (int f = 0; f < d.FDM_Edit1.fieldCount(); ++f)
            EXPECT_NE(d.FDM_Edit1.textAt(0, f), "S3cr'et") << d.FDM_Edit1.fieldDef(f).name;
        retype(d.Edit3, QStringLiteral("account2"));
        save(d);
    }));
    EXPECT_EQ(row("count(*)"), "1");
    EXPECT_EQ(row("smsconfigid"), key);
    EXPECT_EQ(row("webname || '|' || webpwd"), "account2|S3cr'et");
    // A typed password replaces it; Esc leaves without saving.
    EXPECT_TRUE(withDialog([&](TFrm_SM_Cfg& d) {
        TypeText(d.MaskEdit2, QStringLiteral("new-pw"));
        save(d);
    }));
    EXPECT_EQ(row("webpwd"), "new-pw");
    EXPECT_FALSE(withDialog([&](TFrm_SM_Cfg& d) {
        retype(d.Edit3, QStringLiteral("not saved"));
        QTest::keyClick(&d, Qt::Key_Escape);
    }));
    EXPECT_EQ(row("webname"), "account2");
}

TEST_F(SmsCfgE2e, ASaveAfterAFailedLoadSendsNothing) {
    // Count and highest key together would show an inserted row as well as a replaced one.
    const std::string before = row("count(*) || '|' || max(smsconfigid)");
    std::vector<QString> sent;
    // Returning true makes the request fail. The hook is set before the dialog opens so that the
    // load itself is hit.
    SetRequestFailHook([&sent](const QString& method, const Json&) {
        sent.push_back(method);
        return true;
    });
    withDialog([&](TFrm_SM_Cfg& d) {
        // No selection marks a failed load; an empty table would show 不发送 at index 0 instead.
        EXPECT_EQ(d.BoxSendType->currentIndex(), -1);
        EXPECT_EQ(d.Edit3->text(), QString());
        // Drops the requests of the load, so that whatever is in the list afterwards was sent by
        // the save.
        sent.clear();
        TypeText(d.Edit3, QStringLiteral("x"));
        BoxAnswer box;
        box.expect();
        QTest::mouseClick(d.BitBtn4, Qt::LeftButton);
        EXPECT_EQ(box.text, QStringLiteral("读取短信参数失败，请关闭后重新打开！"));
        EXPECT_TRUE(d.isVisible());
    });
    // The hook holds a reference to the local sent, so it has to go before the test returns.
    SetRequestFailHook({});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(sent.empty()) << sent.front().toStdString();
    EXPECT_EQ(row("count(*) || '|' || max(smsconfigid)"), before);
}

TEST_F(SmsCfgE2e, AReceiptSavedAfterTheSaveFollowsTheNewSettingsWithoutALogin) {
    // Starts from not sending, so the 1 checked below must come from the save.
    gSmsSendType = 0;
    EXPECT_TRUE(withDialog([&](TFrm_SM_Cfg& d) {
        // Chosen by the value stored with the item, not by its place in the list.
        d.BoxSendType->setCurrentIndex(d.BoxSendType->findData(1));
        d.Memo[0]->setPlainText(QStringLiteral("新格式<门牌号>"));
        save(d);
    }));
    ASSERT_EQ(gSmsSendType, 1);
    // What the receipt entry does after its save when the send type is 1.
    const int id = saveReceipt(QStringLiteral("甲"), QStringLiteral("13800000011"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(SM_AddBillSmsQueue(1, id, SmsSettings::FromSession()), BillSmsResult::Queued);
    // The template 新格式<门牌号> has its variable filled with the receipt's A101, and the 1 is the bill
    // type given to SM_AddBillSmsQueue.
    EXPECT_EQ(scalar("SELECT content || '|' || referbilltype FROM sm_sms"), "新格式A101|1");
}

}  // namespace
