// The settings windows on the offscreen platform, against a loopback server whose replies
// the tests choose.
#include "tests/client/shell/settings/SettingsWindowsSupport.h"

using namespace settings_test;

namespace {

// ---- system settings ----

TEST_F(SettingsWindows, SysCfgLoadsBothTablesEditsARuleAndSaves) {
    TFrm_Clt_SysCfg dlg;
    dlg.show();
    // The rows alone are not enough to wait for: the save button is disabled while reads run, and
    // a click on a disabled button does nothing.
    ASSERT_TRUE(WaitFor([&] { return dlg.FDM_Master1.recordCount() == 1 && dlg.FDM_Master2.recordCount() == 1 &&
                                     dlg.isEnabled() && dlg.BitBtn4->isEnabled(); }));
    const auto reads = requestsTo("AA_GetPackData/");
    ASSERT_EQ(reads.size(), 2u);
    // The order in which the two reads arrive is left open, so each is recognised by its table
    // name.
    for (const auto& r : reads) {
        const Json b = Json::parse(r.body);
        if (b["tablename"] == "xt_accountset") {
            EXPECT_EQ(b["sort"], "remark asc,cfgkey asc");
            EXPECT_EQ(b["condition"], "typeflag=0");
        } else {
            EXPECT_EQ(b["sort"], "billconfigid asc");
            EXPECT_EQ(b["condition"], "");
        }
    }
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(dlg.PageControl1->tabText(0), QStringLiteral("功能设置"));
    EXPECT_EQ(dlg.PageControl1->tabText(1), QStringLiteral("编号设置"));

    // A drop-down change in the rules grid posts the row at once: corrected, example of today.
    GridModel* m2 = dlg.cxGDBTV_M2->gridModel();
    const int kind = dlg.cxGDBTV_M2->columnOfField(QStringLiteral("codetype"));
    ASSERT_GE(kind, 0);
    // setData addresses the model, where the field sits one column further right than
    // columnOfField reports; editCell below takes the reported number as it is. The trailing space
    // makes the text differ from 年月日, and the row ends up as 自定义. The example then has no date:
    // mark SK, separator and start number 0001 give SK-0001, where the loaded row had
    // SK-2021-06-26-0001.
    ASSERT_TRUE(m2->setData(m2->index(0, kind + 1), QStringLiteral("年月日 "), Qt::EditRole));
    dlg.FDM_Master2.first();
    EXPECT_EQ(dlg.FDM_Master2.field("codetype").asString(), "自定义");
    EXPECT_EQ(dlg.FDM_Master2.field("example").asString(), "SK-0001");

    // A value typed into "值" and not yet posted when 保存 is pressed goes with the save.
    const int value = dlg.cxGDBTV_M1->columnOfField(QStringLiteral("cfgvalues"));
    ASSERT_TRUE(dlg.cxGDBTV_M1->editCell(0, value));
    // The cell editor is reached through the keyboard focus, so null here means that editCell
    // opened none or that the focus went elsewhere.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("金色家园"));
    // An empty msg means that the server accepted the save; the dialog then closes and
    // SettingsSaved becomes 1. The reply has to be in place before the click.
    server.reply(kMethods + "AA_EditBill/", R"({"result":[{"msg":""}]})");
    dlg.BitBtn4->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.SettingsSaved, 1);
    const auto saves = requestsTo("AA_EditBill/");
    ASSERT_EQ(saves.size(), 1u);
    // Both tables travel in one request: index 0 carries the changed settings and index 1 the
    // changed rules, one row each here. The counts are sent as text, hence "1" and not 1.
    const Json body = Json::parse(saves[0].body);
    EXPECT_EQ(body["modalflag"], "100");
    EXPECT_EQ(body["editcnt0"], "1");
    EXPECT_NE(body["editdata0"][0].get<std::string>().find("cfgvalues='金色家园'"), std::string::npos);
    EXPECT_EQ(body["editcnt1"], "1");
    EXPECT_NE(body["editdata1"][0].get<std::string>().find("codetype='自定义'"), std::string::npos);
    EXPECT_NE(body["editdata1"][0].get<std::string>().find("example='SK-0001'"), std::string::npos);
}

TEST_F(SettingsWindows, SysCfgRefusedSaveKeepsTheDialogAndItsEdits) {
    TFrm_Clt_SysCfg dlg;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.FDM_Master2.recordCount() == 1 && dlg.isEnabled() && dlg.BitBtn4->isEnabled(); }));
    // Written straight into the table, past the grid, which leaves exactly one pending change for
    // changeCount to report.
    dlg.FDM_Master1.setValueAt(0, dlg.FDM_Master1.fieldIndex("cfgvalues"), std::string("新标题"));
    // Two kinds of failure on the same dialog: a refusal shows the server's msg word for word, and
    // a reply that is not JSON shows the general text. The second round also proves that saving
    // can be tried again after the first.
    for (const char* reply : {R"({"result":[{"msg":"设置项【软件名称】的值不正确！"}]})", R"(garbage)"}) {
        server.reply(kMethods + "AA_EditBill/", reply);
        box.expect();
        dlg.BitBtn4->click();
        ASSERT_TRUE(WaitFor([&] { return box.seen; })) << reply;
        EXPECT_EQ(box.text, std::string(reply) == "garbage" ? QStringLiteral("保存失败！")
                                                            : QStringLiteral("设置项【软件名称】的值不正确！"));
        // The dialog is disabled while the save runs, and the next round's click would be lost if
        // it came before the dialog is enabled again.
        ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled(); }));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.SettingsSaved, 0);
        EXPECT_EQ(dlg.FDM_Master1.changeCount(), 1) << "the edit stays for another try";
    }
    // Esc closes without saving, once the save job has ended.
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&dlg) == 0; }));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.SettingsSaved, 0);
}

TEST_F(SettingsWindows, SysCfgStaysWhileItsReadsRun) {
    // The rules arrive late; the dialog cannot be left while a job still uses its tables.
    std::atomic<bool> release{false};
    // Takes the place of the fixture's handler for this path. The flag is atomic because the
    // handler runs on a server thread while the test sets it from its own.
    server.on(kMethods + "AA_GetPackData/", [this, &release](const httplib::Request& req, httplib::Response& res) {
        const Json b = Json::parse(req.body);
        // Holds back the rules alone, for at most 2000 waits of 5 ms, about 10 s, so the reply
        // goes out even if release is not set.
        if (b.value("tablename", "") == "xt_billconfig")
            for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content(PackReply(b.value("tablename", "") == "xt_billconfig" ? rules : settings), "application/json");
    });
    TFrm_Clt_SysCfg dlg;
    dlg.show();
    // The dialog is enabled as soon as the settings are in, so isEnabled alone does not say that
    // loading has finished; the save button does.
    ASSERT_TRUE(WaitFor([&] { return dlg.FDM_Master1.recordCount() == 1 && dlg.isEnabled(); }));
    EXPECT_FALSE(dlg.BitBtn4->isEnabled()) << "no save while the rules are still arriving";
    EXPECT_TRUE(dlg.AID_Tree->isVisible());
    // Neither BitBtn1 nor Esc may close the dialog while a read runs. The same click closes it
    // below, after the wait for a job count of zero.
    dlg.BitBtn1->click();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    release = true;
    ASSERT_TRUE(WaitFor([&] { return dlg.FDM_Master2.recordCount() == 1 && dlg.BitBtn4->isEnabled(); }));
    EXPECT_FALSE(dlg.AID_Tree->isVisible());
    ASSERT_TRUE(WaitFor([&] { return RunningJobCount(&dlg) == 0; }));
    dlg.BitBtn1->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(SettingsWindows, SysCfgIsForAdministratorsOnly) {
    QWidget main;
    gRoleName = QStringLiteral("收费员");
    gRightDetail = QStringLiteral("0102503,0101402");
    // The refusal comes up inside the OpenSysCfg call, so the answerer is armed beforehand and
    // seen can be checked without waiting.
    box.expect();
    EXPECT_FALSE(OpenSysCfg(&main));
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, AdminRefusalText());
    EXPECT_TRUE(requestsTo("AA_GetPackData/").empty()) << "nothing opened, nothing read";
}

// ---- own settings ----

class MyCfgWindow : public SettingsWindows {
protected:
    // The base handler serves printWays for aa_printway, as that is neither of the two names it
    // knows. The base set-up runs first; the rows and the operator's current values, 10 minutes
    // and way 5, are added before a test opens the window.
    void SetUp() override {
        SettingsWindows::SetUp();
        printWays.addField("printwayid", FieldType::Int32);
        printWays.addField("name", FieldType::WideString, 50);
        printWays.beginLoad();
        printWays.loadRow({int64_t(3), std::string("前台打印机")});
        printWays.loadRow({int64_t(5), std::string("财务室打印机")});
        printWays.endLoad();
        gIdleLockMinutes = 10;
        gPrintWayId = 5;
        gPrintWayName = QStringLiteral("财务室打印机");
    }
};

TEST_F(MyCfgWindow, ListSelectionMinutesAndEnter) {
    TFrm_Clt_MyCfg dlg;
    dlg.show();
    // Three entries for two rows: the list starts with an empty one that stands for no print way.
    // Way 5 is the second row and therefore index 2.
    ASSERT_TRUE(WaitFor([&] { return dlg.ComboBox1->count() == 3 && dlg.isEnabled(); }));
    const Json read = Json::parse(requestsTo("AA_GetPackData/").at(0).body);
    EXPECT_EQ(read["tablename"], "aa_printway");
    EXPECT_EQ(read["condition"], "useflag=0");
    EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("10"));
    EXPECT_EQ(dlg.ComboBox1->itemText(0), QString());
    EXPECT_EQ(dlg.ComboBox1->currentIndex(), 2) << "the operator's print way";

    // A negative number and text that is no number both become 0 when Enter leaves the field.
    for (const char* typed : {"-5", "abc"}) {
        dlg.Edit1->setText(QString::fromUtf8(typed));
        dlg.Edit1->setFocus();
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);  // Enter moves on to the list
        EXPECT_EQ(dlg.focusWidget(), dlg.ComboBox1) << typed;
        EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("0")) << typed;
    }

    // No Enter is pressed in Edit1 this time, so the save itself has to read the number: "007" is
    // sent as 7. The empty entry is sent as null and kept in the session as id 0 with an empty
    // name.
    dlg.Edit1->setText(QStringLiteral("007"));
    dlg.ComboBox1->setCurrentIndex(0);
    dlg.ComboBox1->setFocus();
    QTest::keyClick(dlg.ComboBox1, Qt::Key_Return);  // Enter in the list saves
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    const Json save = Json::parse(requestsTo("AA_Update1/").at(0).body);
    EXPECT_EQ(save["fldcontent"], "idlemin=7,printwayid=null");
    EXPECT_EQ(gIdleLockMinutes, 7);
    EXPECT_EQ(gPrintWayId, 0);
    EXPECT_EQ(gPrintWayName, QString());
}

TEST_F(MyCfgWindow, AWayNoLongerInUseAndARefusal) {
    // An id without an entry selects nothing, index -1, rather than the empty entry at index 0.
    // Saving in that state still sends null, as the request below shows.
    gPrintWayId = 9;  // not in the list any more
    TFrm_Clt_MyCfg dlg;
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.ComboBox1->count() == 3 && dlg.isEnabled(); }));
    EXPECT_EQ(dlg.ComboBox1->currentIndex(), -1);
    server.reply(kMethods + "AA_Update1/", R"({"result":[{"msg":"只能修改自己的设置！"}]})");
    box.expect();
    dlg.BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("只能修改自己的设置！"));
    EXPECT_EQ(Json::parse(requestsTo("AA_Update1/").at(0).body)["fldcontent"], "idlemin=10,printwayid=null");
    ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled(); }));
    EXPECT_TRUE(dlg.isVisible());
    // The session globals follow the server's answer, not the click: after a refusal they keep 9
    // and 10, although the request carried null.
    EXPECT_EQ(gPrintWayId, 9) << "the session keeps its values";
    EXPECT_EQ(gIdleLockMinutes, 10);

    server.reply(kMethods + "AA_Update1/", R"({"result":[{"msg":""}]})");
    // Index 1 is the first row behind the empty entry, way 3. The accepted save then puts both its
    // id and its name into the session.
    dlg.ComboBox1->setCurrentIndex(1);
    dlg.BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(gPrintWayId, 3);
    EXPECT_EQ(gPrintWayName, QStringLiteral("前台打印机"));
}

// ---- password ----

TEST_F(SettingsWindows, PasswordChecksResetAndEnter) {
    TFrm_Clt_UserChangePWD dlg;
    dlg.show();
    EXPECT_EQ(dlg.focusWidget(), dlg.MaskEdit1);
    EXPECT_EQ(dlg.ComboBox1->text(), QStringLiteral("张三"));
    EXPECT_TRUE(dlg.ComboBox1->isReadOnly());
    EXPECT_EQ(dlg.MaskEdit2->echoMode(), QLineEdit::Password);

    // The comparison is case-sensitive, so "Secret" and "secret" differ, and an empty repeat does
    // not pass for a match. Both refusals put the focus back on the first new-password field.
    const struct {
        const char* fresh;
        const char* repeat;
        const char* refusal;
    } checks[] = {{"Secret", "secret", "两次新密码不一致，请重新输入！"},
                  {"a", "", "两次新密码不一致，请重新输入！"}};
    for (const auto& c : checks) {
        dlg.MaskEdit2->setText(QString::fromUtf8(c.fresh));
        dlg.MaskEdit3->setText(QString::fromUtf8(c.repeat));
        box.expect();
        dlg.BitBtn1->click();
        // Checked without waiting, because this refusal is decided in the dialog during the click
        // and needs no server.
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(box.text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(dlg.focusWidget(), dlg.MaskEdit2);
    }
    // The limit is 50 characters: 51 are refused and 50 pass, with an empty string for no problem.
    // The repeat is equal in both calls, so the mismatch check cannot be what answers.
    EXPECT_EQ(CheckNewPassword(QString(51, u'x'), QString(51, u'x')), QStringLiteral("新密码内容太长，请重新输入！"));
    EXPECT_EQ(CheckNewPassword(QString(50, u'x'), QString(50, u'x')), QString());

    int asked = 0;
    // Stands in for the question to the user, so the reset can be declined or confirmed without a
    // box on the screen.
    dlg.AskQuestion = [&asked](const QString& q) {
        ++asked;
        EXPECT_EQ(q, QStringLiteral("是否确定重置登陆密码为空？"));
        return false;
    };
    dlg.SpeedButton1->click();
    EXPECT_EQ(asked, 1);  // the reset is not confirmed: nothing is sent (the save below is the first request)

    // Enter walks down; from the repeat field it focuses 保存, a second Enter presses it.
    dlg.MaskEdit2->clear();
    dlg.MaskEdit3->clear();
    dlg.MaskEdit1->setFocus();
    QTest::keyClick(dlg.MaskEdit1, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.MaskEdit2);
    QTest::keyClick(dlg.MaskEdit2, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.MaskEdit3);
    QTest::keyClick(dlg.MaskEdit3, Qt::Key_Return);
    EXPECT_EQ(dlg.focusWidget(), dlg.BitBtn1);
    server.reply(kMethods + "XT_LoginPWD/", R"({"result":[{"msg":"旧密码不正确！"}]})");
    box.expect();
    QTest::keyClick(dlg.BitBtn1, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("旧密码不正确！"));
    ASSERT_EQ(requestsTo("XT_LoginPWD/").size(), 1u) << "no checks passed, no reset confirmed: only the save was sent";
    // Compared as raw text, so the order of the keys matters too, and numbers are sent as strings.
    // oldopid and newopid are both the signed-in operator 7.
    EXPECT_EQ(requestsTo("XT_LoginPWD/").at(0).body,
              R"({"loginflag":"0","accountid":"1","editflag":"2","oldpwd":"","newpwd":"","oldopid":"7",)"
              R"("newopid":"7","op":"张三"})");
    ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled(); }));
    EXPECT_TRUE(dlg.isVisible());

    // The reset confirmed, with the server out of reach.
    dlg.AskQuestion = [](const QString&) { return true; };
    // Changed only now, since the save above needed the running server. The reset reports its own
    // failure text, and PwdEditFlag is still 0 afterwards.
    gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), ClosedPort());
    box.expect();
    dlg.SpeedButton1->click();
    ASSERT_TRUE(WaitFor([&] { return box.seen; }));
    EXPECT_EQ(box.text, QStringLiteral("重置密码失败！"));
    EXPECT_EQ(dlg.PwdEditFlag, 0);
}

}  // namespace
