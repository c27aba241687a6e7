// The settings windows and server tools against the real application server: system
// settings saved and read back as the session load reads them, a bill-number rule that the
// server's numbering then follows, own settings and password changes of an operator who is
// no administrator, the maintenance refreshes, and a backup downloaded byte for byte.
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/client/BoxAnswer.h"
#include "client/shell/settings/Clt_MyCfg.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/shell/settings/Clt_UserChangePWD.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/GridModel.h"
#include "client/core/jobs/Jobs.h"
#include "common/MemTable.h"
#include "client/shell/settings/MyCfgRequests.h"
#include "client/core/requests/Requests.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "client/shell/settings/ServerTools.h"
#include "client/shell/settings/SettingsCommands.h"
#include "tests/e2e/client/shell/settings/SettingsE2e.h"
#include "client/shell/settings/SysCfgRequests.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using namespace qv::test;

namespace {

// Sets a cell through the grid as an edit in it does (the row is posted at once).
bool SetCell(DataGrid* grid, int viewRow, const char* field, const QVariant& v) {
    // The column is looked up by field name, and an unknown field gives false instead of an edit
    // in the wrong place. The model has one more column in front of the grid's own, so grid column
    // 0 is model column 1.
    const int c = grid->columnOfField(QString::fromLatin1(field));
    if (c < 0) return false;
    GridModel* m = grid->gridModel();
    return m->setData(m->index(viewRow, c + 1), v, Qt::EditRole);
}

// Gives the row whose field equals the value, or a negative number when there is none. Callers
// check for that before they use the result as a row index.
int RowOf(MemTable& t, const char* field, const std::string& value) {
    return t.findRow({field}, {Value{value}});
}

using SettingsE2eTest = SettingsE2e;

// Follows one save through its effects: the dialog's own preview of the number, the stored title
// and rule, and the number the server then gives to a new record.
TEST_F(SettingsE2eTest, SystemSettingsChangeTheTitleAndTheNumbering) {
    QWidget main;
    main.resize(1280, 760);
    // The parent is a plain widget and not the real main window, so the client size globals are
    // filled in by hand.
    gMainClientWidth = 1280;
    gMainClientHeight = 700;
    TFrm_Clt_SysCfg dlg(&main);
    dlg.show();
    // Both tables arrive after the dialog is shown. Looking up rows before they are filled would
    // find nothing, and the save button must be enabled before it can be clicked.
    ASSERT_TRUE(WaitFor([&] {
        return dlg.FDM_Master1.recordCount() > 0 && dlg.FDM_Master2.recordCount() > 0 && dlg.isEnabled() &&
               dlg.BitBtn4->isEnabled();
    }));
    const int title = RowOf(dlg.FDM_Master1, "cfgkey", "softname");
    const int items = RowOf(dlg.FDM_Master2, "billtype", "收费项目");
    ASSERT_GE(title, 0);
    ASSERT_GE(items, 0);
    // The rows show in the order they arrived (by remark, then key), so table row = view row.
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M1, title, "cfgvalues", QStringLiteral("金色家园物业收费系统")));
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M2, items, "billmark", QStringLiteral("XM")));
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M2, items, "codetype", QStringLiteral("年月")));
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M2, items, "separator", QStringLiteral("-")));
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M2, items, "startno", QStringLiteral("001")));
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M2, items, "dateseparator", true));
    const QDate today = QDate::currentDate();
    // The parts are the mark, the separator, the year and month, the separator again and the start
    // number. The date separator option puts the dash inside the date, so a day in March 2024
    // gives XM-2024-03-001.
    const std::string expected = "XM-" + today.toString(QStringLiteral("yyyy-MM")).toStdString() + "-001";
    // The example is worked out while the cells are edited, so it is already right before anything
    // is saved.
    EXPECT_EQ(dlg.FDM_Master2.textAt(items, dlg.FDM_Master2.fieldIndex("example")), expected);
    dlg.cxGDBTV_M1->setFocusedRow(title);
    SaveShot(&dlg, QStringLiteral("syscfg_settings"));
    dlg.PageControl1->setCurrentIndex(1);
    dlg.cxGDBTV_M2->setFocusedRow(items);
    SaveShot(&dlg, QStringLiteral("syscfg_rules"));

    dlg.BitBtn4->click();
    // A successful save closes the dialog, so its disappearance marks the end of the save and
    // SettingsSaved can be read.
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.SettingsSaved, 1);

    // The session load reads the title back as it does after the save.
    HttpClient http;
    MemTable rows;
    GetPackData(rows, http, 0, QStringLiteral("xt_accountset a"), QStringLiteral("cfgkey,cfgvalues"),
                QStringLiteral("accountsetid desc"), 1, QStringLiteral("typeflag=0"));
    const int row = RowOf(rows, "cfgkey", "softname");
    ASSERT_GE(row, 0);
    // Column 1 is cfgvalues, the second of the two fields asked for above.
    EXPECT_EQ(rows.textAt(row, 1), "金色家园物业收费系统");
    EXPECT_EQ(scalar("SELECT example FROM xt_billconfig WHERE billtype = '收费项目'"), expected);

    // A charge item saved without a number gets the first number of the rule.
    MemTable item;
    // Five fields are named but only four values given: the missing one is tablecode, which the
    // server fills with the next number of the rule for 收费项目. An empty reply means the record was
    // stored.
    const QString msg = InsertData(0, item, http, QStringLiteral("aa_chargeitem"),
                                   QStringLiteral("name,price,chargeflag,useflag,tablecode"),
                                   QStringLiteral("'物业费',1.5,0,0"), QStringLiteral("tablecode=''"),
                                   QStringLiteral("收费编号"), QStringLiteral("chargeitemid"), 1, 1, 0, QString());
    ASSERT_EQ(msg, QString());
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_chargeitem WHERE name = '物业费'"), expected);
}

TEST_F(SettingsE2eTest, ASavedSettingStaysSavedWhenTheServerIsKilledRightAfter) {
    // The setting is first forced to 1, so the 0 saved below is a real change and cannot be
    // mistaken for a value that was there before.
    ASSERT_EQ(server->exec("UPDATE xt_accountset SET cfgvalues = '1' WHERE cfgkey = 'printpreview'"), "");
    QWidget main;
    main.resize(1280, 760);
    TFrm_Clt_SysCfg dlg(&main);
    dlg.show();
    ASSERT_TRUE(WaitFor([&] { return dlg.FDM_Master1.recordCount() > 0 && dlg.isEnabled() && dlg.BitBtn4->isEnabled(); }));
    const int preview = RowOf(dlg.FDM_Master1, "cfgkey", "printpreview");
    ASSERT_GE(preview, 0);
    ASSERT_TRUE(SetCell(dlg.cxGDBTV_M1, preview, "cfgvalues", QStringLiteral("0")));
    dlg.BitBtn4->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    ASSERT_EQ(dlg.SettingsSaved, 1) << "the dialog said it saved";
    // No orderly stop: whatever the server had not yet written is gone with it.
    server->kill();
    // The value is read from the account set's file, not asked of the server, so it can be checked
    // after the process is gone.
    EXPECT_EQ(scalar("SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'printpreview'"), "0");
}

TEST_F(SettingsE2eTest, OnlyAdministratorsSaveSystemSettings) {
    // The rows are loaded and changed in memory while the administrator is still logged in. The
    // operator can then post a complete, well-formed body, and the refusal comes from his missing
    // rights, not from bad data.
    MemTable settings, rules;
    HttpClient http;
    LoadAccountSettings(settings, http);
    LoadBillRules(rules, http);
    const int title = RowOf(settings, "cfgkey", "softname");
    ASSERT_GE(title, 0);
    settings.setValueAt(title, settings.fieldIndex("cfgvalues"), std::string("偷改"));

    addOperator("cz0", "pw-0", {QStringLiteral("0102503")});
    ASSERT_EQ(loginAs(QStringLiteral("cz0"), QStringLiteral("pw-0")), QString());
    BoxAnswer box;
    // The answer is armed before the command runs, because a message box would otherwise wait for
    // a user and block the test.
    box.expect();
    QWidget main;
    EXPECT_FALSE(OpenSysCfg(&main)) << "the command refuses him before anything opens";
    EXPECT_TRUE(box.seen);
    // The server refuses the dialog's body too, and stores nothing of it.
    const QString msg = PostSysCfgSave(http, BuildSysCfgSaveBody(settings, rules));
    EXPECT_NE(msg.indexOf(QStringLiteral("增加管理员权限")), -1) << msg.toStdString();
    // The title is still empty, so the posted text did not reach the file.
    EXPECT_EQ(scalar("SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'softname'"), "");
}

TEST_F(SettingsE2eTest, OwnSettingsOfAnOperatorWithoutRights) {
    HttpClient http;
    MemTable t;
    ASSERT_EQ(InsertData(0, t, http, QStringLiteral("aa_printway"), QStringLiteral("name,namecode,defaultflag,useflag"),
                         QStringLiteral("'前台打印机','QTDYJ',0,0"), QStringLiteral("name='前台打印机'"),
                         QStringLiteral("通道"), QStringLiteral("printwayid"), 0, 0, 0, QString()),
              QString());
    // The id is taken from the file because InsertData returns only a message. Without the row,
    // stoi would throw on the text scalar gives back, and the test would fail here.
    const int way = std::stoi(scalar("SELECT printwayid FROM aa_printway WHERE name = '前台打印机'"));
    // Kept now, because the login below replaces gOperatorId with the new operator's id.
    const int admin = gOperatorId;
    const int op = addOperator("cz1", "pw-1", {});
    ASSERT_EQ(loginAs(QStringLiteral("cz1"), QStringLiteral("pw-1")), QString());

    QWidget main;
    TFrm_Clt_MyCfg dlg(&main);
    dlg.show();
    // Two entries are the empty one and the print way inserted above, so index 1 below is that
    // print way.
    ASSERT_TRUE(WaitFor([&] { return dlg.ComboBox1->count() == 2 && dlg.isEnabled(); }));
    EXPECT_EQ(dlg.ComboBox1->currentIndex(), 0) << "no print way yet: the empty entry";
    // The leading zeros show that the text is stored as a number: 007 becomes 7 in the global and
    // in the file.
    dlg.Edit1->setText(QStringLiteral("007"));
    dlg.ComboBox1->setCurrentIndex(1);
    SaveShot(&dlg, QStringLiteral("mycfg"));
    dlg.BitBtn1->click();
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(gIdleLockMinutes, 7);
    EXPECT_EQ(gPrintWayId, way);
    EXPECT_EQ(gPrintWayName, QStringLiteral("前台打印机"));
    EXPECT_EQ(scalar("SELECT idlemin || '/' || printwayid FROM aa_staff WHERE staffid = " + std::to_string(op)),
              "7/" + std::to_string(way));
    // The next login hands them out again.
    ASSERT_EQ(loginAs(QStringLiteral("cz1"), QStringLiteral("pw-1")), QString());
    EXPECT_EQ(gIdleLockMinutes, 7);
    EXPECT_EQ(gPrintWayId, way);

    // His own row only: the same update of the administrator's row is refused.
    MemTable scratch;
    EXPECT_NE(SaveOwnSettings(http, scratch, admin, 1, way), QString());
    // The administrator's row must be unchanged. A missing idle time reads as 0 and a missing
    // print way as the word null, so an untouched row gives 0/null, while the refused update would
    // have given 1 and the id.
    EXPECT_EQ(scalar("SELECT ifnull(idlemin, 0) || '/' || ifnull(printwayid, 'null') FROM aa_staff WHERE staffid = " +
                     std::to_string(admin)),
              "0/null");
}

// The password goes from old-1 to new-2 and then to empty. Each change is proved by a fresh login,
// since a closed dialog alone does not show what the server accepts.
TEST_F(SettingsE2eTest, PasswordChangeAndResetCountAtTheNextLogin) {
    addOperator("cz2", "old-1", {});
    ASSERT_EQ(loginAs(QStringLiteral("cz2"), QStringLiteral("old-1")), QString());
    QWidget main;
    BoxAnswer box;
    {
        TFrm_Clt_UserChangePWD dlg(&main);
        dlg.show();
        // The wrong old password comes first, so the dialog has to survive a refusal: it must stay
        // open and become usable again.
        dlg.MaskEdit1->setText(QStringLiteral("wrong"));
        dlg.MaskEdit2->setText(QStringLiteral("new-2"));
        dlg.MaskEdit3->setText(QStringLiteral("new-2"));
        SaveShot(&dlg, QStringLiteral("changepwd"));
        box.expect();
        dlg.BitBtn1->click();
        ASSERT_TRUE(WaitFor([&] { return box.seen; }));
        EXPECT_FALSE(box.text.isEmpty());
        EXPECT_NE(box.text, QStringLiteral("修改密码失败！")) << "the server's own refusal";
        ASSERT_TRUE(WaitFor([&] { return dlg.isEnabled(); }));
        EXPECT_TRUE(dlg.isVisible());
        // Only the old password is typed again; the new one and its repetition are still in their
        // boxes from the first try.
        dlg.MaskEdit1->setText(QStringLiteral("old-1"));
        dlg.BitBtn1->click();
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    }
    EXPECT_NE(loginAs(QStringLiteral("cz2"), QStringLiteral("old-1")), QString());
    ASSERT_EQ(loginAs(QStringLiteral("cz2"), QStringLiteral("new-2")), QString());
    {
        TFrm_Clt_UserChangePWD dlg(&main);
        dlg.show();
        // The confirmation is answered by this function instead of a box, so the reset goes ahead
        // without a user.
        dlg.AskQuestion = [](const QString&) { return true; };
        dlg.MaskEdit1->setText(QStringLiteral("new-2"));
        dlg.SpeedButton1->click();
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
    }
    EXPECT_EQ(loginAs(QStringLiteral("cz2"), QString()), QString()) << "reset to an empty password";
}

// Runs the server tools with their questions, save dialog and messages replaced by functions that
// record what they were given. The tests can then check which steps a command took, as well as its
// result.
class ServerToolsE2e : public SettingsE2e {
protected:
    void SetUp() override {
        SettingsE2e::SetUp();
        main.show();
        // The tools object belongs to this main widget. The commands are called with the same
        // widget, so they meet the functions set here.
        tools = TServerTools::Of(&main);
        tools->Inform = [this](const QString& t) { shown << t; };
        tools->AskQuestion = [this](const QString& q) {
            asked << q;
            return true;
        };
        // The proposed name is kept but placed in a temporary folder, which is removed together
        // with the fixture.
        tools->AskSavePath = [this](QWidget*, const QString& proposed) {
            proposals << proposed;
            return dir.filePath(proposed);
        };
    }
    // Waits combine this with the number of messages, so the next command does not start while the
    // job of the last one is still running or the window is still disabled.
    bool idle() { return RunningJobCount(&main) == 0 && main.isEnabled(); }

    QWidget main;
    TServerTools* tools = nullptr;
    QStringList shown, asked, proposals;
    QTemporaryDir dir;
};

TEST_F(ServerToolsE2e, RefreshesDoTheirWorkOnTheServer) {
    HttpClient http;
    MemTable t;
    // The department is inserted without a namecode, which leaves the last refresh something to
    // fill in.
    ASSERT_EQ(InsertData(0, t, http, QStringLiteral("aa_department"), QStringLiteral("name,useflag"),
                         QStringLiteral("'东区花园',0"), QStringLiteral("name='东区花园'"), QStringLiteral("名称"),
                         QStringLiteral("departmentid"), 0, 0, 0, QString()),
              QString());
    EXPECT_EQ(scalar("SELECT ifnull(namecode, '') FROM aa_department WHERE name = '东区花园'"), "");
    RefreshServerViews(&main);
    // The list of messages is not emptied between commands, so the expected size grows by one with
    // each refresh.
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }));
    RefreshServerKeys(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2 && idle(); }));
    RefreshServerNameCodes(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 3 && idle(); }));
    for (const QString& s : shown) EXPECT_TRUE(s.startsWith(QStringLiteral("刷新成功！"))) << s.toStdString();
    // The code is built from the first letters of the pinyin: dong, qu, hua, yuan give DQHY.
    EXPECT_EQ(scalar("SELECT namecode FROM aa_department WHERE name = '东区花园'"), "DQHY");
}

// The administrator's backup runs through question, save path and download before its one message
// appears. The test then tries names the server must not serve, and at last an operator who may
// back up but not download.
TEST_F(ServerToolsE2e, ABackupDownloadsByteForByte) {
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 1 && idle(); }));
    ASSERT_EQ(asked.size(), 1);
    // The server's name carries the folder, as in backup/name. BackupFilePart leaves the bare
    // name, which is both the proposal to the user and the file name in the server's backup
    // folder.
    const QString backfile = tools->BackupFileName;
    EXPECT_TRUE(backfile.startsWith(QStringLiteral("backup/"))) << backfile.toStdString();
    EXPECT_EQ(asked[0], BackupDoneQuestion(backfile));
    ASSERT_EQ(proposals.size(), 1);
    EXPECT_EQ(proposals[0], BackupFilePart(backfile));
    const QString saved = dir.filePath(proposals[0]);
    EXPECT_EQ(shown[0], DownloadDoneText(saved));
    const std::string onServer = FileBytes(backupDir() / proposals[0].toStdString());
    // FileBytes returns an empty string for a file it cannot read, so without this check two
    // unreadable files would count as equal.
    ASSERT_GT(onServer.size(), 1000u);
    EXPECT_EQ(FileBytes(saved.toStdString()), onServer);
    // An SQLite file begins with this text followed by a zero byte; the 15 characters compared
    // leave that byte out.
    EXPECT_EQ(onServer.substr(0, 15), "SQLite format 3");

    // Nothing outside the backup folder, and nothing of another account set, is served.
    HttpClient http;
    const QString target = dir.filePath(QStringLiteral("stolen.db"));
    const QString name = BackupFilePart(backfile);
    // The administrator is still logged in, so these refusals must come from the name and not from
    // a missing right. The list has plain paths, steps up out of the backup folder, an absolute
    // path, a real backup name with steps added behind it, and an empty name.
    for (const QString& uid : {QStringLiteral("accounts/act_1.db"), QStringLiteral("backup/../accounts/act_1.db"),
                               QStringLiteral("../accounts/act_1.db"), QStringLiteral("/etc/passwd"),
                               QStringLiteral("backup/") + name + QStringLiteral("/../../accounts/act_1.db"),
                               QStringLiteral("backup/9_20210626140309.bak"), QString()}) {
        EXPECT_EQ(DownloadBackup(http, uid, target), QStringLiteral("下载文件失败！")) << uid.toStdString();
        // A refused download must not leave an empty or partial file behind either.
        EXPECT_FALSE(QFile::exists(target)) << uid.toStdString();
    }

    // An operator with the backup right but no administrator: a backup, no download.
    addOperator("cz3", "pw-3", {QStringLiteral("0102503")});
    ASSERT_EQ(loginAs(QStringLiteral("cz3"), QStringLiteral("pw-3")), QString());
    BackupAccountData(&main);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2 && idle(); }));
    // His message reports only the backup and names no saved file, which shows that the command
    // stopped before the download.
    EXPECT_EQ(shown[1], BackupDoneText(tools->BackupFileName));
    EXPECT_EQ(asked.size(), 1) << "no download question";
    // The request is also sent directly, for the backup he has just made himself. This shows that
    // the server refuses it, and not only that the client leaves the question out.
    EXPECT_EQ(DownloadBackup(http, tools->BackupFileName, target), QStringLiteral("下载文件失败！"));
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
