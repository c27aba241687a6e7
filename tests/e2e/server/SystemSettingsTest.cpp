// "AA_EditBill/" of the system settings dialog (modalflag "100"): both detail blocks in one
// transaction, administrators only, values checked the way the client reads them; and the
// gateway password the text-message settings keep.
#include <gtest/gtest.h>

#include "common/DateTime.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "common/TextForms.h"

using namespace qv;
using namespace qv::test;

namespace {

// Writes go through the server and checks go through SQL. settingId and ruleId turn a readable
// name into a row key, settingSet builds the SET text, save posts both lists and returns the
// message, and value reads back what was stored. An answer that claims success without storing is
// noticed that way, and so is a refusal that stored something. The tests count on the initial
// values, an empty softname and a printpreview of 0, because a refused save is recognised by
// finding them unchanged.
class SystemSettingsTest : public FreshServerTest {
protected:
    // std::stoll throws on text that does not start with a number, so a bad lookup ends the test
    // here instead of sending a wrong key.
    int64_t settingId(const std::string& key) {
        return std::stoll(scalar("SELECT accountsetid FROM xt_accountset WHERE cfgkey = '" + key + "'"));
    }
    // The bill type serves as the lookup name because a save may not change it; one of the refused
    // cases below tries to.
    int64_t ruleId(const std::string& type) {
        return std::stoll(scalar("SELECT billconfigid FROM xt_billconfig WHERE billtype = '" + type + "'"));
    }
    // The SET list the dialog sends for an edited settings row: every column from the second on.
    std::string settingSet(const std::string& key, const std::string& value) {
        // Name and remark are copied from the stored row, so the value is the one column that can
        // differ. The key must stay first, because the changed-key case overwrites the head of
        // this text by position. Values go between the quotes as they are, so one containing a
        // quote would need it doubled by the caller.
        return "cfgkey='" + key + "',cfgvalues='" + value + "',name='" +
               scalar("SELECT name FROM xt_accountset WHERE cfgkey = '" + key + "'") + "',remark='" +
               scalar("SELECT remark FROM xt_accountset WHERE cfgkey = '" + key + "'") + "',typeflag=0";
    }
    std::string value(const std::string& key) {
        return scalar("SELECT cfgvalues FROM xt_accountset WHERE cfgkey = '" + key + "'");
    }
    // Each pair is a SET list and the key of its row; settings travel as block 0, rules as block
    // 1. An empty result means that the server accepted the save.
    std::string save(QvClient& c, const std::vector<std::pair<std::string, int64_t>>& settings,
                     const std::vector<std::pair<std::string, int64_t>>& rules = {}) {
        return c.post("AA_EditBill", SettingsBody(c, settings, rules)).str("msg");
    }
};

}  // namespace

TEST_F(SystemSettingsTest, TheDialogsSaveChangesTheTitleAndTheNumbering) {
    // Cut to year and month, for example 2021-06. The expectations below take characters 0 to 3
    // and 5 to 6 of it, so they supply their own dashes.
    const std::string month = FormatDate(DateTime::today()).substr(0, 7);
    // Member for member the body of the dialog: no master row, block 0 the edited setting,
    // block 1 the edited rule.
    const std::string body =
        R"({"loginflag":"0","accountid":"1","opid":"1","modalflag":"100","billflag":"0","updateflag":"0","tbid":"0",)"
        R"("masterpk":"","masterfldname":"","masterfldcontent":"","passflag":"0","tbcnt":"2","picfilecnt":"0",)"
        R"("billid":"","detailtbname0":"xt_accountset","insertcnt0":"0","editcnt0":"1","editdata0":[)" +
        Json(settingSet("softname", "金色家园物业收费系统")).dump() + R"(,"accountsetid=)" +
        std::to_string(settingId("softname")) + R"(","accountsetid=0","accountsetid=)" +
        std::to_string(settingId("softname")) +
        R"("],"delcnt0":"0","detailtbname1":"xt_billconfig","insertcnt1":"0","editcnt1":"1","editdata1":["billtype='收费项目',billmark='XM',codetype='年月',separator='-',startno='0001',dateseparator=1,notype=0,departmentlimit=0,example='XM-2021-06-0001'","billconfigid=)" +
        std::to_string(ruleId("收费项目")) + R"(","billconfigid=0","billconfigid=)" + std::to_string(ruleId("收费项目")) +
        R"("],"delcnt1":"0"})";
    // An edited row takes four strings: the SET list, the row, a condition on key 0 and the row
    // again, the same order as the arguments of update in the other tests. The dump call makes the
    // first one a valid JSON string inside the handwritten body.
    Reply r = admin->postRaw("AA_EditBill/", body);
    ASSERT_EQ(r.str("msg"), "") << r.raw;

    // The session load reads the settings back and takes the title from them.
    MemTable settings;
    // The field list fixes the positions: cfgkey is column 0 and cfgvalues column 1, which is the
    // index textAt uses below.
    ASSERT_TRUE(LoadDataset(admin->read("xt_accountset a", "cfgkey,cfgvalues", "typeflag=0", "accountsetid desc"), settings));
    const int row = settings.findRow({"cfgkey"}, {Value{std::string("softname")}});
    // A negative row means that the key was not found; the test must stop before textAt uses it as
    // an index.
    ASSERT_GE(row, 0);
    EXPECT_EQ(settings.textAt(row, 1), "金色家园物业收费系统");
    // The example is the server's own first number of the rule today, and new codes follow it.
    EXPECT_EQ(scalar("SELECT example FROM xt_billconfig WHERE billtype = '收费项目'"),
              "XM-" + month.substr(0, 4) + "-" + month.substr(5, 2) + "-0001");
    // Five fields but four values: the code column comes last and is left for the server to fill.
    Reply item = admin->insert("aa_chargeitem", "name,price,chargeflag,useflag,tablecode", "'物业费',1,0,0",
                               "tablecode=''", "收费编号", "chargeitemid", 1, 1);
    ASSERT_EQ(item.str("msg"), "") << item.raw;
    // The rule sent above gives mark XM, separator, year and month with a dash, separator, start
    // number. In June 2021 that is XM-2021-06-0001; in other months the code differs from the
    // example the client sent, so that text cannot be its source.
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_chargeitem WHERE chargeitemid = " + item.str("mytbid")),
              "XM-" + month.substr(0, 4) + "-" + month.substr(5, 2) + "-0001");
    // Saving without a change sends two empty blocks and succeeds.
    EXPECT_EQ(save(*admin, {}), "");
}

TEST_F(SystemSettingsTest, OnlyAdministratorsSave) {
    // Builds 290 codes, from 0100102 (module 1, operation 2) to 0102911 (module 29, operation 11).
    // The refusal below then cannot come from a missing single right among them.
    std::vector<std::string> everyRight;
    for (int module = 1; module <= 29; ++module)
        for (int op = 2; op <= 11; ++op) {
            // A code has seven characters, so it fits with its terminating zero.
            char code[16];
            std::snprintf(code, sizeof code, "01%03d%02d", module, op);
            everyRight.push_back(code);
        }
    const int id = addOperator("set-1", "pw-1", everyRight);
    auto c = LoggedIn(server->baseUrl(), id, "pw-1");
    // settingSet and settingId read through the fixture and not through this login, so the save
    // itself is the request that gets refused.
    const std::string msg = save(*c, {{settingSet("softname", "偷改"), settingId("softname")}});
    EXPECT_NE(msg.find("增加管理员权限"), std::string::npos) << msg;
    EXPECT_EQ(value("softname"), "");
}

TEST_F(SystemSettingsTest, ValuesTheClientCannotReadAndServerFieldsAreRefusedWhole) {
    const int64_t title = settingId("softname"), preview = settingId("printpreview"), rule = ruleId("收据");
    // A complete SET list for the rule. The changed-type case keeps everything from the first
    // comma on and puts another billtype in front, so nothing but the type is wrong.
    const std::string ruleSet = "billtype='收据',billmark='SK',codetype='年月日',separator='-',startno='0001',"
                                "dateseparator=0,notype=0,departmentlimit=0,example=''";
    std::string renamed = settingSet("printpreview", "1");
    // Old and new text differ in the case of one letter, so a key comparison that ignores case
    // would let this row through.
    renamed.replace(0, std::string("cfgkey='printpreview'").size(), "cfgkey='printPreview'");
    // The expected text is a fragment of the message, enough to show that the intended check
    // refused the row and not some other one.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int64_t>> settings, rules;
        const char* expected;
    } cases[] = {
        {"a flag that is no whole number", {{settingSet("printpreview", "yes"), preview}}, {}, "打印前预览"},
        {"decimals out of range", {{settingSet("amtpoint", "9"), settingId("amtpoint")}}, {}, "-1到6"},
        {"lead days that are no number", {{settingSet("sfahead", "三十"), settingId("sfahead")}}, {}, "整数"},
        {"a changed key", {{renamed, preview}}, {}, "cfgkey"},
        {"a row that is gone", {{settingSet("softname", "x"), 9999}}, {}, "不存在"},
        {"a changed bill type", {}, {{"billtype='别的'" + ruleSet.substr(ruleSet.find(',')), rule}}, "billtype"},
        {"a kind outside the choices", {}, {{"codetype='年月日 '", rule}}, "编号方式"},
        {"a start number outside the choices", {}, {{"startno='12'", rule}}, "起始编号"},
    };
    for (auto& k : cases) {
        // A valid title change travels with each bad row: it must not be stored either.
        k.settings.insert(k.settings.begin(), {settingSet("softname", "不应保存"), title});
        const std::string msg = save(*admin, k.settings, k.rules);
        EXPECT_NE(msg.find(k.expected), std::string::npos) << k.what << ": " << msg;
        EXPECT_NE(msg, "") << k.what;
        EXPECT_EQ(value("softname"), "") << k.what;
    }
    EXPECT_EQ(value("printpreview"), "0");
    // Both columns are joined into one text, so a change to either of them by the refused rules
    // would show.
    EXPECT_EQ(scalar("SELECT codetype || startno FROM xt_billconfig WHERE billtype = '收据'"), "年月日0001");

    // Rows are edited, never added or removed here; and each block must be its own table.
    Json added = SettingsBody(*admin, {}, {});
    // The count and the five strings describe an insert of one row, so the message has to be about
    // adding rows at all.
    added["insertcnt0"] = "1";
    added["insertdata0"] = Json::array({"cfgkey,cfgvalues,typeflag", "'x','1',0", "accountsetid=0", "", "accountsetid"});
    EXPECT_NE(admin->post("AA_EditBill", added).str("msg").find("不能新增或删除"), std::string::npos);
    Json swapped = SettingsBody(*admin, {}, {});
    // xt_billconfig is a table this dialog does save, but in block 1; being known is not enough,
    // the position counts too.
    swapped["detailtbname0"] = "xt_billconfig";
    EXPECT_NE(admin->post("AA_EditBill", swapped).str("msg"), "");
    // A flag of 2 or -1 is on for the client: accepted.
    EXPECT_EQ(save(*admin, {{settingSet("printpreview", "-1"), preview}}), "");
    // The value is kept as sent, not turned into 1 as the flag columns of the generic insert are.
    EXPECT_EQ(value("printpreview"), "-1");
}

TEST_F(SystemSettingsTest, TheGatewayPasswordIsKeptWhenSavedEmpty) {
    exec("UPDATE oa_smsconfig SET webpwd = 'gw-secret'");
    const std::string set = "sendtype=1,defaulttemplet=0,webname='acct',webpwd='',templet1='a',templet2='b',templet3='',"
                            "templet4='',templet5='',templet6=''";
    ASSERT_EQ(admin->update("oa_smsconfig", set, "smsconfigid=1", "smsconfigid<0", "smsconfigid=1").str("msg"), "");
    // The other columns of the same SET list were written, 1 and acct, while the empty password
    // left the old one in place.
    EXPECT_EQ(scalar("SELECT sendtype || webname || webpwd FROM oa_smsconfig"), "1acctgw-secret");
    std::string typed = set;
    // 9 is the length of webpwd='' with its two quotes, so exactly that assignment is replaced.
    typed.replace(typed.find("webpwd=''"), 9, "webpwd='new-pw'");
    ASSERT_EQ(admin->update("oa_smsconfig", typed, "smsconfigid=1", "smsconfigid<0", "smsconfigid=1").str("msg"), "");
    EXPECT_EQ(scalar("SELECT webpwd FROM oa_smsconfig"), "new-pw");
}
