// The request bodies of the system settings, own settings and server tools, and how their
// replies are read, against a loopback server that records what arrives.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/Base64.h"
#include "client/platform/system/DesktopOpen.h"
#include "tests/support/client/FakeServer.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/shell/settings/MyCfgRequests.h"
#include "client/shell/settings/ServerToolRequests.h"
#include "tests/client/shell/settings/SettingsTables.h"
#include "tests/support/client/StandInServer.h"
#include "client/shell/settings/SysCfgRequests.h"

using namespace qv;

namespace {

// Each test gets its own server, whose answers are set per path and whose recorded requests are
// read back. standIn must stay declared before server, because the reference is bound to its
// member during construction.
class SettingsRequests : public ::testing::Test {
protected:
    // The backup request sends this name as its op value.
    void SetUp() override { gOperatorName = QStringLiteral("张三"); }
    // The ordered variant keeps the keys as they arrived, so dump() can be compared with a literal
    // text including the key order.
    nlohmann::ordered_json lastBody() { return nlohmann::ordered_json::parse(server.last().body); }

    standin::StandInServer standIn;  // account 1, operator 7
    FakeServer& server = standIn.server;
    HttpClient http{3000, 1000};
};

// The settings rows as "xt_accountset" delivers them, and the rule rows.
void LoadSettings(MemTable& t) {
    settings_test::AddSettingFields(t);
    t.beginLoad();
    t.loadRow({int64_t(2), std::string("amtpoint"), std::string("2"), std::string("金额小数位数"),
               std::string("计算金额保留的小数位数"), int64_t(0)});
    // This row has index 1 and a null value; the save test edits it by that index.
    t.loadRow({int64_t(5), std::string("softname"), Value{}, std::string("软件名称"), std::string("主窗口标题"),
               int64_t(0)});
    t.endLoad();
}

// Stands in for the second detail table of the save. Its row is never edited, so its block must
// report zero changes.
void LoadRules(MemTable& t) {
    t.addField("billconfigid", FieldType::Int32);
    t.addField("billtype", FieldType::WideString, 50);
    t.addField("billmark", FieldType::WideString, 50);
    t.beginLoad();
    t.loadRow({int64_t(1), std::string("收据"), std::string("SK")});
    t.endLoad();
}

TEST_F(SettingsRequests, SystemSettingsSaveOfOneEditedValue) {
    MemTable settings, rules;
    LoadSettings(settings);
    LoadRules(rules);
    // The apostrophe must arrive doubled, because the body carries the value inside a quoted
    // SQL-style assignment.
    settings.setValueAt(1, settings.fieldIndex("cfgvalues"), std::string("金色家园'物业"));
    // Only the edited row is sent, but with all its fields, followed by three conditions on its
    // accountsetid of 5. The untouched amtpoint row does not appear.
    const RequestBody body = BuildSysCfgSaveBody(settings, rules);
    const std::string golden =
        R"({"loginflag":"0","accountid":"1","opid":"7","modalflag":"100","billflag":"0","updateflag":"0","tbid":"0",)"
        R"("masterpk":"","masterfldname":"","masterfldcontent":"","passflag":"0","tbcnt":"2","picfilecnt":"0",)"
        R"("billid":"","detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"1","editdata0":[)"
        R"("cfgkey='softname',cfgvalues='金色家园''物业',name='软件名称',remark='主窗口标题',typeflag=0",)"
        R"("accountsetid=5","accountsetid=0","accountsetid=5"],"delcnt0":"0",)"
        R"("detailtbname1":"xt_billconfig","insertcnt1":"0","editcnt1":"0","delcnt1":"0"})";
    EXPECT_EQ(body.text(), golden);

    // Building leaves the tables' change logs for a second try, and the next body
    // starts its numbering again.
    EXPECT_EQ(settings.changeCount(), 1);
    EXPECT_EQ(BuildSysCfgSaveBody(settings, rules).text(), golden);

    server.reply("/QRVSrv/22.2/TServerMethods1/AA_EditBill/", R"({"result":[{"msg":""}]})");
    EXPECT_EQ(PostSysCfgSave(http, body), QString());
    EXPECT_EQ(server.last().path, "/QRVSrv/22.2/TServerMethods1/AA_EditBill/");
    EXPECT_EQ(server.last().body, golden);
}

TEST_F(SettingsRequests, SystemSettingsSaveFailures) {
    MemTable settings, rules;
    LoadSettings(settings);
    LoadRules(rules);
    const RequestBody unchanged = BuildSysCfgSaveBody(settings, rules);
    EXPECT_EQ(unchanged.json()["editcnt0"], "0");  // nothing changed: still sent, both blocks empty
    EXPECT_EQ(unchanged.json()["editcnt1"], "0");

    // A message from the server is passed on word for word, while a reply without msg and a failed
    // connection both end in the general text.
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_EditBill/", R"({"result":[{"msg":"操作被阻止！"}]})");
    EXPECT_EQ(PostSysCfgSave(http, unchanged), QStringLiteral("操作被阻止！"));
    server.reply("/QRVSrv/22.2/TServerMethods1/AA_EditBill/", R"({"result":[{"other":""}]})");
    EXPECT_EQ(PostSysCfgSave(http, unchanged), QStringLiteral("保存失败！"));
    // From here on requests go to a port nobody listens on, so this step has to come last.
    gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), ClosedPort());
    EXPECT_EQ(PostSysCfgSave(http, unchanged), QStringLiteral("保存失败！"));
}

TEST_F(SettingsRequests, OwnSettingsMinutesAndSave) {
    const struct {
        const char* typed;
        const char* kept;
        int sent;
    } cases[] = {{"-5", "0", 0},  {"abc", "0", 0}, {"007", "007", 7}, {"", "0", 0},
                 {"15", "15", 15}, {"1.5", "0", 0}, {"99999999999", "0", 0}};
    // The text kept and the number sent can differ: "007" stays as typed but is sent as 7.
    // Negative, fractional and empty input becomes "0", and so does 99999999999, which does not
    // fit a 32-bit integer.
    for (const auto& c : cases) {
        const QString kept = NormalizeIdleMinutesText(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(IdleMinutesOf(kept), c.sent) << c.typed;
    }

    MemTable scratch;
    // The first 7 is the staff id and the second the idle minutes, followed by the print way 3.
    // The later call with 0 minutes tells the two apart.
    EXPECT_EQ(SaveOwnSettings(http, scratch, 7, 7, 3), QString());
    auto b = lastBody();
    EXPECT_EQ(server.last().path, "/QRVSrv/22.2/TServerMethods1/AA_Update1/");
    EXPECT_EQ(b.dump(), R"({"loginflag":"0","accountid":"1","opid":"7","tbname":"aa_staff",)"
                        R"("fldcontent":"idlemin=7,printwayid=3","checkid":"staffid=7","checkfld":"staffid=0",)"
                        R"("condition":"staffid=7"})");
    EXPECT_EQ(server.requests().size(), 1u) << "no reload after the update";
    // Zero minutes are sent as a plain 0, but a print way of 0 means none chosen and is written as
    // null.
    SaveOwnSettings(http, scratch, 7, 0, 0);
    EXPECT_EQ(lastBody()["fldcontent"], "idlemin=0,printwayid=null");

    server.reply("/QRVSrv/22.2/TServerMethods1/AA_Update1/", R"({"result":[{"msg":"记录不存在！"}]})");
    EXPECT_EQ(SaveOwnSettings(http, scratch, 7, 1, 0), QStringLiteral("记录不存在！"));
    gBaseUrl = BuildBaseUrl(QStringLiteral("127.0.0.1"), ClosedPort());
    EXPECT_EQ(SaveOwnSettings(http, scratch, 7, 1, 0), QStringLiteral("保存失败！"));
}

TEST_F(SettingsRequests, RefreshRequestsAndTheirTexts) {
    const std::string path = "/QRVSrv/22.2/TServerMethods1/XT_Refresh/";
    int clockCalls = 0;
    auto clock = [&clockCalls] {
        ++clockCalls;
        return QStringLiteral("刷新成功！");
    };
    const struct {
        const char* reply;
        const char* shown;
    } replies[] = {
        {R"({"result":[{"msg":""}]})", "刷新成功！"},
        {R"({"result":[{"msg":"视图刷新出错"}]})", "视图刷新出错"},
        {R"({"result":[{"other":"x"}]})", "刷新失败！"},
        {R"(not json)", "刷新失败！"},
    };
    for (const auto& r : replies) {
        server.reply(path, r.reply);
        // An empty msg becomes the success text and any other msg is shown as it is. A reply
        // without msg, or one that is not JSON, counts as a failure.
        EXPECT_EQ(RefreshResultText(PostRefresh(http, RefreshKeys, clock)), QString::fromUtf8(r.shown)) << r.reply;
    }
    EXPECT_EQ(lastBody().dump(), R"({"loginflag":"0","accountid":"1","opid":"7","refreshflag":"1"})");
    // Clearing the record first makes the empty request list below meaningful.
    server.clear();
    EXPECT_EQ(PostRefresh(http, RefreshClock, clock), QStringLiteral("刷新成功！"));
    // A count of one also shows that the four key refreshes above never touched the clock.
    EXPECT_EQ(clockCalls, 1);
    EXPECT_TRUE(server.requests().empty()) << "the clock is not the application server's business";
}

TEST_F(SettingsRequests, BackupNameAndTexts) {
    const struct {
        const char* backfile;
        const char* part;
    } names[] = {{"backup/1_20210626140309.bak", "1_20210626140309.bak"},
                 {"D:\\QrvSrv\\backup\\1_2021.bak", "1_2021.bak"},
                 {"1_2021.bak", "1_2021.bak"},
                 {"a/b\\c.bak", "c.bak"}};
    // The name is cut after the last slash or backslash, whichever comes later, so Windows paths
    // and mixed ones work: "a/b\c.bak" gives "c.bak".
    for (const auto& n : names) EXPECT_EQ(BackupFilePart(QString::fromUtf8(n.backfile)), QString::fromUtf8(n.part));
    EXPECT_EQ(BackupDoneQuestion(QStringLiteral("backup/x.bak")),
              QStringLiteral("备份成功！已备份到服务器电脑上：backup/x.bak\r\n\r\n\r\n是否将该备份文件下载到本机电脑上？"));

    const std::string path = "/QRVSrv/22.2/TServerMethods1/XT_BakMyData/";
    QString file;
    server.reply(path, R"({"result":[{"msg":"","backfile":"backup/1_1.bak"}]})");
    EXPECT_EQ(PostBackup(http, &file), QString());
    EXPECT_EQ(file, QStringLiteral("backup/1_1.bak"));
    EXPECT_EQ(lastBody().dump(), R"({"loginflag":"0","accountid":"1","opid":"7","op":"张三"})");
    server.reply(path, R"({"result":[{"msg":""}]})");
    // The variable still holds the name from the successful call before, and that old value must
    // not pass for a new backup.
    EXPECT_EQ(PostBackup(http, &file), QStringLiteral("备份失败！")) << "a success without a file is no backup";
    server.reply(path, R"({"result":[{"msg":"操作被阻止！","backfile":""}]})");
    EXPECT_EQ(PostBackup(http, &file), QStringLiteral("操作被阻止！"));
}

TEST_F(SettingsRequests, DownloadWritesOnlyAWholeNonEmptyFile) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("1_1.bak"));
    const std::string path = "/QRVSrv/22.2/TServerMethods1/AA_GetFile/";
    // The length is given because the data contains a zero byte: 15 characters of text plus three
    // bytes make 18. Without it the string would end after the 15.
    const std::string bytes("SQLite format 3\0\x01\x02", 18);

    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Being longer than the 18 new bytes, this text would leave a tail behind if the download did
    // not truncate the file.
    old.write("an older, longer download that must be replaced");
    old.close();
    server.reply(path, R"({"result":[{"msg":"","filecontent":")" + Base64Encode(bytes) + R"("}]})");
    EXPECT_EQ(DownloadBackup(http, QStringLiteral("backup/1_1.bak"), target), QString());
    EXPECT_EQ(lastBody().dump(),
              R"({"loginflag":"0","accountid":"1","opid":"7","fileflag":"0","fileuid":"backup/1_1.bak"})");
    QFile in(target);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll().toStdString(), bytes);
    in.close();

    const QString other = dir.filePath(QStringLiteral("none.bak"));
    // Unlike saving, a failed download does not show the server's own message; every case gives
    // the same text. No file may be left behind, since an empty or partial one could be mistaken
    // for a backup.
    for (const char* reply : {R"({"result":[{"msg":"备份文件不存在","filecontent":""}]})",
                              R"({"result":[{"msg":""}]})", R"({"result":[{"filecontent":"@@not base64@@"}]})"}) {
        server.reply(path, reply);
        EXPECT_EQ(DownloadBackup(http, QStringLiteral("backup/1_1.bak"), other), QStringLiteral("下载文件失败！"))
            << reply;
        EXPECT_FALSE(QFile::exists(other)) << reply;
    }
}

TEST(CalculatorSetting, SettingFirstThenTheUsualCalculators) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    // Comparing with the search itself, not with a fixed name, lets the test pass whatever
    // calculators the machine has.
    EXPECT_EQ(CalculatorProgram(ini), FindCalculatorProgram()) << "no file: the usual calculators";
    auto write = [&ini](const QByteArray& line) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Other]\n" + line + "\n");
    };
    write("calculator=");
    EXPECT_EQ(CalculatorProgram(ini), FindCalculatorProgram());
    // A bare program name is looked up and comes back as a full path, whereas an absolute path is
    // returned unchanged.
    write("calculator=sh");
    EXPECT_TRUE(CalculatorProgram(ini).endsWith(QStringLiteral("/sh"))) << CalculatorProgram(ini).toStdString();
    write("calculator=/bin/sh");
    EXPECT_EQ(CalculatorProgram(ini), QStringLiteral("/bin/sh"));
    // A command line is no program name: nothing is started.
    write("calculator=\"sh -c 'touch /tmp/x'\"");
    EXPECT_EQ(CalculatorProgram(ini), QString());
    // A setting that names a missing program gives an empty result; only an absent or empty
    // setting falls back to the usual calculators.
    write("calculator=/no/such/calc");
    EXPECT_EQ(CalculatorProgram(ini), QString());
}

}  // namespace
