// Reads against the rights matrix, on the real server: a table or view is read only by an
// operator holding a right that opens a window reading it, the pickers' and the home page's
// tables by everybody, everything by administrators; sub-queries of a condition count as reads.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"
#include "tests/server/support/EditMulitBodies.h"

namespace qv::test {

namespace {

std::string Refusal(const std::string& module, const std::string& operation) {
    return std::string("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") + module +
           "中添加【" + operation + "】权限！";
}
const std::string kAdminOnly = "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！";

// One "AA_GetPackData/" as a window sends it.
struct Read {
    std::string table, fields, condition, sort;
    int flag = 0;
};

std::string Describe(const Read& r) { return r.table + " / " + r.fields + " / " + r.condition; }

class ReadRightsTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
        exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, phone, billstate) "
             "VALUES(71, 'SK-71', '2026-12-01', 1, 1, '13800000001', 0)");
        exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(71, 1, 100)");
        exec("INSERT INTO aa_housechargeitem(houseid, chargeitemid, price) VALUES(1, 1, 2)");
        exec("INSERT INTO xt_log(billid, logflag, opid, opdate, billcode, opcontent) VALUES"
             "(71, 2, 1, '2026-12-01 10:00:00', 'SK-71', '新增'), (1, 1, 1, '2026-12-01 09:00:00', 'A101', '新增')");
        exec("INSERT INTO sm_sms(smsid, mobile, content, createdate) VALUES(51, '13800000001', '您好', "
             "'2026-12-01 10:00:00')");
        exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename) VALUES(0, 1, 1, 'h.jpg'), "
             "(1, 2, 2, 's.jpg')");
        exec("INSERT INTO aa_stepitem(stepid, startqty, endqty, price) VALUES(1, 0, 10, 1)");
        exec("INSERT INTO oa_note(title, flag, opid) VALUES('共享', 0, 1)");
        // What the probes below ask about: a line's amount and remark, the gateway password.
        exec("UPDATE ss_saledetail SET d_remark = '退款说明' WHERE saleid = 71");
        exec("UPDATE oa_smsconfig SET webname = 'gw', webpwd = 'Gw-Secret-9'");
        exec("INSERT INTO oa_callboard(callboardid, title, viewcnt) VALUES(5, '通知', 0)");
        exec("INSERT INTO aa_phrase(phraseid, name, namecode, defaultflag, useflag) VALUES(61, '您好', '', 0, 0)");
    }

    // The reply's "msg" ("" for rows read); rows are checked to be absent from a refusal.
    static std::string ReadMessage(QvClient& c, const Read& r) {
        Reply reply = c.read(r.table, r.fields, r.condition, r.sort, r.flag);
        if (!reply.ok()) return "NO REPLY: " + reply.raw;
        if (!reply.str("msg").empty() && !reply.str("datacontent").empty()) return "ROWS WITH A REFUSAL";
        return reply.str("msg");
    }
    static Reply Print(QvClient& c, int64_t key, int part) { return c.post("PR_Print", PrintBody(c, key, part)); }
    std::unique_ptr<QvClient> operatorWith(const std::string& code, const std::vector<std::string>& rights) {
        return LoggedIn(server->baseUrl(), addOperator(code, "Pw-" + code, rights), "Pw-" + code);
    }
};

// The pickers of the receipt entry and of the statistics filters, for every operator.
const std::vector<Read>& PickerReads() {
    static const std::vector<Read> reads = {
        {"v_aa_houselist a", "houseid,tablecode,name,linkman,phone", " (a.name like '%张%' or a.tablecode like '%张%')",
         "tablecode asc", 1},
        {"v_aa_chargeitemlist a", "*", "a.useflag=0", "tablecode asc", 1},
        {"v_aa_stafflist", "staffid,tablecode,name,by_department", "useflag=0", "tablecode asc"},
        {"aa_department", "departmentid,name", "useflag=0", "name asc"},
        {"aa_chargetype a", "top 1 name,chargetypeid", "a.defaultflag=1", ""},
        {"v_oa_callboard", "title,by_op,opdate,callboardid", "1=1", "opdate desc"},
    };
    return reads;
}

}  // namespace

TEST_F(ReadRightsTest, AnEntryOperatorPicksCopiesAndSeesTheHistoryButNoOtherOnesData) {
    auto c = operatorWith("op-entry", {"0101402"});
    std::vector<Read> allowed = PickerReads();
    const std::vector<Read> entry = {
        // The picked house's fixed charge items become the lines.
        {"v_aa_housechargeitemlist", "*", "houseid=1", "by_chargeitemno asc"},
        // A copied receipt: its header and its lines.
        {"v_ss_sale a", "*", "a.saleid=71", "saleid asc"},
        {"v_ss_saledetail a", "*", "a.saleid=71", "by_chargeitemno asc"},
        // The owner's receipt history and the operation log of one of its receipts.
        {"v_ss_sale a", "*", " a.houseid=1", "saleid desc", 1},
        {"v_xt_log", "*", "billid=71 and logflag=2", "logid asc"},
    };
    allowed.insert(allowed.end(), entry.begin(), entry.end());
    for (const Read& r : allowed) EXPECT_EQ(ReadMessage(*c, r), "") << Describe(r);
    MemTable copied;
    ASSERT_TRUE(LoadDataset(c->read("v_ss_sale a", "*", "a.saleid=71", "saleid asc"), copied));
    EXPECT_EQ(copied.recordCount(), 1);

    const struct {
        Read read;
        std::string refusal;
    } refused[] = {
        {{"xt_authoritydetail", "*", "staffid=1", "tablecode asc"}, Refusal("权限设置", "新增")},
        {{"v_oa_sms a", "*", "1=1", "smsid desc", 1}, Refusal("短信查询", "浏览")},
        {{"sm_sms", "*", "", ""}, Refusal("短信查询", "浏览")},
        {{"v_xt_log a", "*", "1=1", "logid desc", 1}, kAdminOnly},
        {{"xt_log", "*", "", ""}, kAdminOnly},
        // Another window's record log: the owner's, opened from the owner directory.
        {{"v_xt_log", "*", "billid=1 and logflag=1", "logid asc"}, Refusal("业主目录", "浏览")},
        // The record log's shape with anything more is a read of the whole log.
        {{"v_xt_log", "*", "billid=71 and logflag=2 or 1=1", "logid asc"}, kAdminOnly},
    };
    for (const auto& k : refused) EXPECT_EQ(ReadMessage(*c, k.read), k.refusal) << Describe(k.read);
}

TEST_F(ReadRightsTest, AnOperatorWithoutRightsIsRefusedEverySensitiveRead) {
    auto c = operatorWith("op-none", {});
    const struct {
        Read read;
        std::string refusal;
    } cases[] = {
        {{"v_ss_sale a", "*", "1=1", "saleid desc", 1}, Refusal("收据查询", "浏览")},
        {{"ss_sale a", "saleid,phone,linkman,dj_smsqty", "saleid=71", "saleid desc"}, Refusal("收据查询", "浏览")},
        {{"v_ss_saledetail a", "*", "a.saleid=71", ""}, Refusal("收据查询", "浏览")},
        {{"ss_saledetail", "*", "", ""}, Refusal("收据查询", "浏览")},
        // An open view whose condition reads receipt lines through a sub-query.
        {{"v_aa_houselist a", "*", "exists (select 1 from v_ss_saledetail x where x.saleid=71)", ""},
         Refusal("收据查询", "浏览")},
        {{"v_aa_chargeitemlist a", "*", "exists (select 1 from ss_saledetail x where x.chargeitemid=a.chargeitemid)", ""},
         Refusal("收据查询", "浏览")},
        {{"v_aa_housechargeitemlist a", "*", "a.houseid=1", ""}, Refusal("业主目录", "浏览")},
        {{"aa_housechargeitem", "*", "", ""}, Refusal("业主目录", "浏览")},
        {{"v_oa_sms a", "*", "1=1", "smsid desc"}, Refusal("短信查询", "浏览")},
        {{"sm_sms", "*", "", ""}, Refusal("短信查询", "浏览")},
        {{"xt_authoritydetail", "*", "", ""}, Refusal("权限设置", "新增")},
        {{"v_xt_log a", "*", "", "logid desc"}, kAdminOnly},
        {{"v_xt_log", "*", "billid=71 and logflag=2", "logid asc"}, Refusal("收据查询", "浏览")},
        {{"v_xt_log", "*", "billid=1 and logflag=1", "logid asc"}, Refusal("业主目录", "浏览")},
        {{"v_xt_log", "*", "billid=1 and logflag=9", "logid asc"}, kAdminOnly},
        {{"v_aa_picfilelist a", "*", "referbilltype=0 and refermasterid=1", ""}, Refusal("业主图文", "浏览")},
        {{"aa_picfile a", "*", "", ""}, Refusal("业主图文", "浏览")},
        {{"v_oa_note", "*", "", ""}, Refusal("记事本", "浏览")},
        {{"xt_billconfig", "*", "", "billconfigid asc"}, kAdminOnly},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ReadMessage(*c, k.read), k.refusal) << Describe(k.read);
        EXPECT_EQ(ReadMessage(*admin, k.read), "") << "administrator: " << Describe(k.read);
    }
    for (int part : {0, 1})
        for (int64_t key : {71, 0}) {
            Reply r = Print(*c, key, part);
            EXPECT_EQ(r.str("msg"), Refusal("收据查询", "打印")) << key << "/" << part;
            EXPECT_EQ(r.str("datacontent"), "") << key << "/" << part;
        }
    // What the pickers and the home page read stays open.
    for (const Read& r : PickerReads()) EXPECT_EQ(ReadMessage(*c, r), "") << Describe(r);
}

TEST_F(ReadRightsTest, ReceiptPrintDataNeedsAPrintRightOfTheReceiptWindows) {
    const struct {
        const char* code;
        std::vector<std::string> rights;
        bool receipt, preview;  // key 71, key 0
    } cases[] = {
        {"p-query", {"0101611"}, true, true},
        {"p-entry", {"0101411"}, true, true},
        {"p-browse", {"0101602", "0101402"}, false, false},
        // The print style window previews and designs without a receipt.
        {"p-styles", {"0102402"}, false, true},
    };
    for (const auto& k : cases) {
        auto c = operatorWith(k.code, k.rights);
        for (int part : {0, 1}) {
            Reply receipt = Print(*c, 71, part);
            EXPECT_EQ(receipt.str("msg"), k.receipt ? "" : Refusal("收据查询", "打印")) << k.code << "/" << part;
            MemTable rows;
            if (k.receipt) {
                ASSERT_TRUE(LoadDataset(receipt, rows)) << k.code;
                EXPECT_EQ(rows.recordCount(), 1) << k.code << "/" << part;
            }
            EXPECT_EQ(Print(*c, 0, part).str("msg"), k.preview ? "" : Refusal("收据查询", "打印")) << k.code;
        }
    }
}

// A window of every module opens for an operator holding exactly the right that opens it (its
// 浏览 right; the imports' and the rights page's own): each of its reads answers rows or none,
// never a refusal. 备份数据 reads nothing; 查看保密图文 and 小区业务限制 are no windows.
TEST_F(ReadRightsTest, EachModulesWindowOpensWithTheRightThatOpensIt) {
    const Read kHouses = {"v_aa_houselist a", "*", "a.useflag=0", "houseid asc", 1};
    const struct {
        const char* right;
        const char* window;
        std::vector<Read> reads;
        int report = -1;     // "RE_Report/" reportflag
        bool print = false;  // "PR_Print/" without a receipt
    } cases[] = {
        {"0100102", "系统字典",
         {{"aa_housestatus", "*", "", "housestatusid asc"}, {"aa_step", "*", "", "stepid asc"},
          {"aa_calcformula", "*", "", "calcformulaid asc"}, {"aa_chargetype", "*", "", "chargetypeid asc"},
          {"aa_section", "*", "", "sectionid asc"}, {"aa_remark", "*", "", "remarkid asc"},
          {"aa_phrase", "*", "", "phraseid asc"}, {"aa_printway", "*", "", "printwayid asc"}}},
        {"0100202", "阶梯方案", {{"aa_step", "stepid,name", "useflag=0", "name asc"}, {"aa_stepitem a", "*", "a.stepid=1", "startqty asc"}}},
        {"0100302", "小区目录", {{"aa_department", "*", "", "departmentid asc"}}},
        {"0100402", "员工目录", {{"v_aa_stafflist a", "*", "1=1", "staffid asc", 1}, {"aa_department", "departmentid,name", "", ""}}},
        {"0100502", "员工图文",
         {{"v_aa_picfilelist a", "*", "referbilltype=1 and refermasterid=2", "picfileid asc"},
          {"aa_picfile a", "*", "referbilltype=1 and refermasterid=2", "picfileid asc"}}},
        {"0100602", "收费分类", {{"aa_chargeitemtype", "*", "", "tablecode asc"}}},
        {"0100702", "收费项目",
         {{"v_aa_chargeitemlist a", "*", "1=1", "chargeitemid asc", 1}, {"aa_chargeitemtype", "*", "", "tablecode asc"},
          {"aa_calcformula", "calcformulaid,name", "useflag=0", ""}}},
        {"0100803", "导入收费项目", {{"v_aa_chargeitemlist a", "*", "a.tablecode='SF001'", "chargeitemid asc"}}},
        {"0100902", "业主分类", {{"aa_housetype", "*", "", "tablecode asc"}}},
        {"0101002", "业主目录",
         {kHouses, {"v_aa_housechargeitemlist a", "*", "a.houseid=1", "housechargeitemid asc"},
          {"aa_housetype", "*", "", "tablecode asc"}, {"v_xt_log", "*", "billid=1 and logflag=1", "logid asc"}}},
        {"0101102", "业主图文",
         {{"v_aa_picfilelist a", "*", "referbilltype=0 and refermasterid=1", "picfileid asc"},
          {"aa_picfile a", "*", "referbilltype=0 and refermasterid=1", "picfileid asc"}}},
        {"0101203", "导入业主资料", {{"aa_house a", "houseid", "a.tablecode='A101'", ""}, kHouses}},
        {"0101303", "导入业主图文", {{"aa_house a", "houseid", "a.tablecode='A101'", ""}, {"aa_picfile a", "*", "picfileid=0", "picfileid asc"}}},
        {"0101402", "收据开单",
         {{"v_ss_sale a", "*", "a.saleid=71", "saleid asc"}, {"v_ss_saledetail a", "*", "a.saleid=71", "by_chargeitemno asc"},
          {"v_aa_housechargeitemlist a", "*", "a.houseid=1", "by_chargeitemno asc"}, {"aa_remark a", "name", "", ""},
          {"aa_stepitem", "*", "stepid=1", "startqty asc"}, {"v_xt_log", "*", "billid=71 and logflag=2", "logid asc"}}},
        // The receipt import also fills the message of each receipt it saved.
        {"0101503", "导入收据",
         {{"v_ss_saledetail a", "*", "saleid=0", "saledetailid asc"}, {"aa_staff a", "staffid,name", "a.name='主管甲'", ""},
          {"ss_sale a", "saleid,phone,linkman,dj_smsqty", "saleid=71", "saleid desc"},
          {"v_ss_sale a", "*", "saleid=71", "saleid desc"}}},
        {"0101602", "收据查询",
         {{"v_ss_sale a", "*",
           "a.billstate=0 and exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno "
           "like '%SF%')",
           "saleid desc", 1},
          {"v_ss_saledetail a", "*", "a.saleid=71", "by_chargeitemno asc"},
          {"v_xt_log", "*", "billid=71 and logflag=2", "logid asc"}}},
        {"0101702", "收据明细统计", PickerReads(), 0},
        {"0101802", "收据汇总统计", PickerReads(), 1},
        {"0101902", "短信参数设置", {{"oa_smsconfig a", "*", "", "smsconfigid desc"}}},
        {"0102002", "发送短信", {{"aa_phrase a", "name", "", ""}}},
        {"0102102", "短信查询", {{"v_oa_sms a", "*", "1=1", "smsid desc", 1}}},
        {"0102202", "记事本", {{"v_oa_note", "*", "1=1", "noteid desc"}}},
        {"0102302", "内部公告", {{"v_oa_callboard", "*", "1=1", "callboardid desc"}}},
        {"0102402", "打印配置", {}, -1, true},
        {"0102603", "表格列配置", {{"aa_stafflvcfg", "*", "gridname='收据查询主项'", ""}}},
        {"0102803", "权限设置", {{"xt_authoritydetail", "*", "staffid=1", "tablecode asc"}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.window);
        auto c = operatorWith(std::string("m") + k.right, {k.right});
        for (const Read& r : k.reads) EXPECT_EQ(ReadMessage(*c, r), "") << Describe(r);
        if (k.report >= 0) {
            const std::string by = k.report == 1 ? "b.by_houseno" : "";
            Reply r = c->post("RE_Report", ReportBody(c->op, k.report, "1=1", by, by));
            MemTable rows;
            EXPECT_TRUE(LoadDataset(r, rows)) << r.str("msg");
        }
        if (k.print) {
            for (int part : {0, 1}) EXPECT_EQ(Print(*c, 0, part).str("msg"), "") << part;
        }
    }
}

namespace {

// One question an operator may not ask: its first text holds on the fixture's rows, its second
// does not. `rights`: the answer is the receipt window's refusal (the fragment itself is one the
// grammar accepts); otherwise the grammar refuses it first.
struct Probe {
    const char* what;
    std::string yes, no;
    bool rights = true;
};

const std::vector<Probe>& ReceiptProbes() {
    static const std::vector<Probe> probes = {
        {"exists on the lines", "exists (select 1 from ss_saledetail x where x.amt > 50)",
         "exists (select 1 from ss_saledetail x where x.amt > 5000)"},
        {"exists on the lines' view", "exists (select 1 from v_ss_saledetail x where x.saleid = 71)",
         "exists (select 1 from v_ss_saledetail x where x.saleid = 72)"},
        {"a line's remark", "exists (select 1 from ss_saledetail x where x.d_remark like '退%')",
         "exists (select 1 from ss_saledetail x where x.d_remark like '收%')"},
        {"rows at all", "exists (select 1 from ss_saledetail x)", "not exists (select 1 from ss_saledetail x)"},
        {"glob", "exists (select 1 from ss_saledetail x where x.d_remark glob '退*')",
         "exists (select 1 from ss_saledetail x where x.d_remark glob '收*')", false},
        {"case", "exists (select 1 from ss_saledetail x where case when x.amt > 50 then 1 else 0 end = 1)",
         "exists (select 1 from ss_saledetail x where case when x.amt > 5000 then 1 else 0 end = 1)", false},
        {"cast", "exists (select 1 from ss_saledetail x where cast(x.amt as int) = 100)",
         "exists (select 1 from ss_saledetail x where cast(x.amt as int) = 101)", false},
        {"a wrong column on the lines", "exists (select 1 from ss_saledetail x where x.nosuch = 1)",
         "exists (select 1 from ss_saledetail x where x.amt = 1)"},
        {"scalar sub-query", "(select max(amt) from ss_saledetail) > 50", "(select max(amt) from ss_saledetail) > 5000",
         false},
        {"in a sub-select", "71 in (select saleid from ss_sale)", "72 in (select saleid from ss_sale)", false},
        {"union", "1=1 union select saleid from ss_sale where saleid = 71",
         "1=1 union select saleid from ss_sale where saleid = 72", false},
        {"with", "exists (with s as (select amt from ss_saledetail) select 1 from s where amt > 50)",
         "exists (with s as (select amt from ss_saledetail) select 1 from s where amt > 5000)", false},
        {"json_each", "exists (select 1 from json_each('[1]') j, ss_saledetail x where x.amt > 50)",
         "exists (select 1 from json_each('[1]') j, ss_saledetail x where x.amt > 5000)", false},
        {"exists on the headers", "exists (select 1 from ss_sale x where x.saleid = 71)",
         "exists (select 1 from ss_sale x where x.saleid = 72)", false},
    };
    return probes;
}

// A member of a method that takes a condition: the request that sends `probe` in it.
struct Member {
    const char* what;
    std::function<Reply(QvClient&, const std::string& probe)> send;
};

std::vector<Member> ConditionMembers() {
    auto me = [](QvClient& c) { return std::to_string(c.op); };
    return {
        {"AA_GetPackData condition",
         [=](QvClient& c, const std::string& p) { return c.read("aa_staff a", "staffid", "staffid=" + me(c) + " and " + p); }},
        {"AA_GetPackData condition, paged",
         [=](QvClient& c, const std::string& p) {
             return c.read("v_aa_houselist a", "houseid", "a.houseid=1 and " + p, "houseid asc", 1);
         }},
        // The operator's own settings and a notice's counter: open to every operator.
        {"AA_Update1 condition",
         [=](QvClient& c, const std::string& p) {
             return c.update("aa_staff", "idlemin=7", "", "", "staffid=" + me(c) + " and " + p);
         }},
        {"AA_Update1 checkfld",
         [=](QvClient& c, const std::string& p) {
             return c.update("aa_staff", "idlemin=7", "staffid<0", "staffid=" + me(c) + " and " + p, "staffid=" + me(c));
         }},
        {"AA_Update1 checkid",
         [=](QvClient& c, const std::string& p) {
             return c.update("aa_staff", "idlemin=7", p, "staffid=" + me(c), "staffid=" + me(c));
         }},
        {"AA_Update1 condition of a notice's counter",
         [](QvClient& c, const std::string& p) {
             return c.update("oa_callboard", "viewcnt=viewcnt+1", "", "", "callboardid=5 and " + p);
         }},
        // The dictionary rights the probing operator holds.
        {"AA_Insert1 duplicate test",
         [](QvClient& c, const std::string& p) {
             return c.insert("aa_phrase", "name,namecode,defaultflag,useflag", "'探','',0,0", "1=1 and " + p, "短语",
                             "phraseid");
         }},
        {"AA_Update1 condition of a dictionary",
         [](QvClient& c, const std::string& p) {
             return c.update("aa_phrase", "name='探'", "phraseid<0", "phraseid<0", "phraseid=61 and " + p);
         }},
        {"AA_Delete1 condition", [](QvClient& c, const std::string& p) { return c.remove("aa_phrase", "phraseid=61 and " + p); }},
        {"AA_Tree1 duplicate test",
         [](QvClient& c, const std::string& p) {
             Json b = TreeInsertBody(c, "aa_housetype", "探", "", 0, "T9");
             b["condition"] = "tablecode='T9' and " + p;
             return c.post("AA_Tree1", b);
         }},
        // The owner editor's save: its duplicate tests and those of its fixed charge items.
        {"AA_EditMulit condition of a new owner",
         [](QvClient& c, const std::string& p) {
             OwnerSave s = NewOwner(c.op, "探", "Q9");
             s.condition = "tablecode='A101' and " + p;
             return c.post("AA_EditMulit", OwnerSaveBody(s));
         }},
        {"AA_EditMulit checkfld",
         [](QvClient& c, const std::string& p) {
             return c.post("AA_EditMulit", OwnerSaveBody(OwnerUpdate(c.op, 1, "name='探',", "houseid=2 and " + p)));
         }},
        {"AA_EditMulit duplicate test of a new fixed item",
         [](QvClient& c, const std::string& p) {
             OwnerSave s = OwnerUpdate(c.op, 1, "name='张三',");
             s.rows.inserts = {{"chargeitemid,price", "2,1"}};
             Json b = OwnerSaveBody(s);
             b["insertdata0"][2] = "houseid=1 and " + p;
             return c.post("AA_EditMulit", b);
         }},
        {"AA_EditMulit duplicate test of an edited fixed item",
         [](QvClient& c, const std::string& p) {
             OwnerSave s = OwnerUpdate(c.op, 1, "name='张三',");
             s.rows.edits = {{"price=3", 1}};
             Json b = OwnerSaveBody(s);
             b["editdata0"][2] = "houseid=1 and " + p;
             return c.post("AA_EditMulit", b);
         }},
    };
}

}  // namespace

// An operator who may read neither the receipts nor any secret asks the same yes-or-no question
// through every member of every method that takes a condition: both answers are the same
// refusal, and nothing changes.
TEST_F(ReadRightsTest, NoConditionOfAnyMemberAnswersWhatItsOperatorMayNotRead) {
    auto probing = operatorWith("op-probe", {"0100103", "0100104", "0100105", "0100903", "0101002", "0101003", "0101004",
                                             "0101902"});
    // The rows the probes could change.
    const auto traces = [&] {
        return scalar("SELECT idlemin FROM aa_staff WHERE staffid = " + std::to_string(probing->op)) + "|" +
               scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid = 5") + "|" +
               scalar("SELECT group_concat(phraseid || name) FROM aa_phrase") + "|" +
               scalar("SELECT group_concat(name) FROM aa_housetype") + "|" +
               scalar("SELECT group_concat(houseid || name) FROM aa_house") + "|" +
               scalar("SELECT group_concat(housechargeitemid || chargeitemid || price) FROM aa_housechargeitem") + "|" +
               scalar("SELECT group_concat(webname || webpwd) FROM oa_smsconfig");
    };
    const std::string before = traces();
    // The questions are real: the administrator's reads tell yes from no (and are kept as
    // prepared statements the probing operator's requests must not use).
    for (const Probe& p : ReceiptProbes()) {
        if (!p.rights || std::string(p.what) == "a wrong column on the lines") continue;
        MemTable yes, no;
        const Reply answer = admin->read("aa_staff a", "staffid", "staffid=1 and " + p.yes);
        ASSERT_TRUE(LoadDataset(answer, yes)) << p.what << ": " << answer.str("msg");
        EXPECT_EQ(yes.recordCount(), 1) << p.what;
        EXPECT_FALSE(LoadDataset(admin->read("aa_staff a", "staffid", "staffid=1 and " + p.no), no) &&
                     no.recordCount() > 0)
            << p.what;
    }
    for (const Member& m : ConditionMembers())
        for (const Probe& p : ReceiptProbes()) {
            SCOPED_TRACE(std::string(m.what) + " / " + p.what);
            const Reply yes = m.send(*probing, p.yes);
            const Reply no = m.send(*probing, p.no);
            ASSERT_TRUE(yes.ok() && no.ok()) << yes.raw << no.raw;
            EXPECT_NE(yes.str("msg"), "");
            EXPECT_EQ(yes.str("msg"), no.str("msg"));
            if (p.rights) {
                EXPECT_EQ(yes.str("msg"), Refusal("收据查询", "浏览"));
            }
            if (yes.result.contains("datacontent")) {
                EXPECT_EQ(yes.str("datacontent"), "");
            }
        }

    // The secret columns, in conditions of every member that takes one and in sorts.
    const std::string gateway = "语句不被允许：不允许读取字段“oa_smsconfig.webpwd”";
    const struct {
        const char* what;
        std::function<Reply(const std::string&)> send;
    } secretMembers[] = {
        {"read", [&](const std::string& p) { return probing->read("oa_smsconfig a", "smsconfigid", p); }},
        {"update condition",
         [&](const std::string& p) { return probing->update("oa_smsconfig", "webname='x'", "", "", "1=1 and " + p); }},
        {"update checkfld",
         [&](const std::string& p) { return probing->update("oa_smsconfig", "webname='x'", "smsconfigid<0", p, "1=1"); }},
        {"update checkid",
         [&](const std::string& p) { return probing->update("oa_smsconfig", "webname='x'", p, "1=1", "1=1"); }},
        {"insert duplicate test",
         [&](const std::string& p) {
             return probing->insert("oa_smsconfig", "webname,webpwd", "'x','y'", p, "名称", "smsconfigid");
         }},
    };
    for (const auto& m : secretMembers)
        for (auto [yes, no] : {std::pair{"webpwd like 'G%'", "webpwd like 'Q%'"}, {"webpwd is not null", "webpwd is null"},
                               {"upper(webpwd) = 'GW-SECRET-9'", "upper(webpwd) = 'X'"}}) {
            SCOPED_TRACE(std::string(m.what) + " / " + yes);
            EXPECT_EQ(m.send(yes).str("msg"), gateway);
            EXPECT_EQ(m.send(no).str("msg"), gateway);
        }
    EXPECT_EQ(probing->read("oa_smsconfig a", "smsconfigid", "", "webpwd desc").str("msg"), gateway);
    // Its settings dialog still reads the row (the password as NULL) and saves without it.
    MemTable settings;
    ASSERT_TRUE(LoadDataset(probing->read("oa_smsconfig a", "*", "", "smsconfigid desc"), settings));
    EXPECT_EQ(settings.textAt(0, settings.fieldIndex("webpwd")), "");
    for (auto [yes, no] : {std::pair{"pwd is not null", "pwd is null"}, {"pwd like '$%'", "pwd like 'x%'"}}) {
        const std::string self = "staffid=" + std::to_string(probing->op) + " and ";
        for (const Reply& r : {probing->read("aa_staff a", "staffid", self + yes), probing->read("aa_staff a", "staffid", self + no),
                               probing->update("aa_staff", "idlemin=7", "", "", self + yes),
                               probing->update("aa_staff", "idlemin=7", "", "", self + no)})
            EXPECT_EQ(r.str("msg"), "字段【pwd】不存在！") << yes;
    }
    EXPECT_EQ(traces(), before);
    // What the operator may do still works.
    EXPECT_EQ(probing->update("aa_staff", "idlemin=7", "", "", "staffid=" + std::to_string(probing->op)).str("msg"), "");
    EXPECT_EQ(probing->update("oa_smsconfig", "webname='新'", "smsconfigid<0", "smsconfigid<0", "1=1").str("msg"), "");
    EXPECT_EQ(probing->update("oa_smsconfig", "webpwd='New-9'", "smsconfigid<0", "smsconfigid<0", "1=1").str("msg"), "");
    EXPECT_EQ(scalar("SELECT webname || webpwd FROM oa_smsconfig"), "新New-9");
    EXPECT_EQ(probing->update("oa_callboard", "viewcnt=viewcnt+1", "", "", "callboardid=5").str("msg"), "");
    EXPECT_EQ(probing->remove("aa_phrase", "phraseid=61").str("msg"), "");
    OwnerSave item = OwnerUpdate(probing->op, 1, "name='张三',");
    item.rows.inserts = {{"chargeitemid,price", "2,1"}};
    EXPECT_EQ(probing->post("AA_EditMulit", OwnerSaveBody(item)).str("msg"), "");

    // The statistics filter the lines their window shows, and no other table.
    auto stats = operatorWith("op-stats", {"0101802"});
    for (const Probe& p : ReceiptProbes()) {
        SCOPED_TRACE(std::string("RE_Report condition1 / ") + p.what);
        if (p.yes.find("ss_saledetail") == std::string::npos || p.yes.find("v_ss_saledetail") != std::string::npos)
            continue;
        const Reply yes = stats->post("RE_Report", ReportBody(stats->op, 1, "1=1 and " + p.yes, "b.by_houseno", "b.by_houseno"));
        const Reply no = stats->post("RE_Report", ReportBody(stats->op, 1, "1=1 and " + p.no, "b.by_houseno", "b.by_houseno"));
        EXPECT_NE(yes.str("msg"), "");
        EXPECT_EQ(yes.str("msg"), no.str("msg"));
        EXPECT_EQ(yes.str("datacontent"), "");
    }
    MemTable lines;
    EXPECT_TRUE(LoadDataset(stats->post("RE_Report", ReportBody(stats->op, 1,
                                                                "exists (select 1 from v_ss_saledetail x where "
                                                                "b.saleid=x.saleid and x.by_chargeitemno like '%SF%')",
                                                                "b.by_houseno", "b.by_houseno")),
                            lines));
}

// A refused read says so before anything about the columns it names.
TEST_F(ReadRightsTest, ARefusedReadNamesNoColumn) {
    auto c = operatorWith("op-cols", {});
    const Read cases[] = {
        {"v_ss_sale a", "nosuch", "", ""},
        {"v_ss_sale a", "*", "a.nosuch=1", ""},
        {"v_ss_sale a", "*", "", "nosuch asc"},
        {"ss_saledetail", "saleid", "x.saleid=1", ""},
        {"aa_staff a", "staffid", "exists (select 1 from ss_saledetail x where x.nosuch=1)", ""},
    };
    for (const Read& r : cases) EXPECT_EQ(ReadMessage(*c, r), Refusal("收据查询", "浏览")) << Describe(r);
}

// SQLite's own words never reach an operator: a condition too deep for it is refused in ours.
TEST_F(ReadRightsTest, AConditionTooComplexIsRefusedInTheSystemsWords) {
    std::string deep = "1=1";
    for (int i = 0; i < 5000; ++i) deep += " and 1=1";
    const std::string refused = "语句无法执行：查询条件过于复杂，请简化后重试";
    EXPECT_EQ(admin->read("aa_staff a", "staffid", deep).str("msg"), refused);
    EXPECT_EQ(admin->read("v_aa_houselist a", "houseid", deep, "houseid asc", 1).str("msg"), refused);
    EXPECT_EQ(admin->update("aa_phrase", "name='x'", "", "", deep).str("msg"), refused);
    EXPECT_EQ(admin->read("aa_staff a", "staffid", "staffid=1").str("msg"), "");
}

namespace {

// Every member that carries a fragment, with `text` in it and the rest as its window sends it.
using Send = std::function<Reply(QvClient&, const std::string& text)>;
std::vector<std::pair<std::string, Send>> FragmentMembers() {
    const std::string fields = "name,namecode,defaultflag,useflag", values = "'探','',0,0";
    auto me = [](const QvClient& c) { return "staffid=" + std::to_string(c.op); };
    auto posted = [](std::string method, std::function<Json(QvClient&)> base, std::string member) {
        return Send([=](QvClient& c, const std::string& text) {
            Json b = base(c);
            b[member] = text;
            return c.post(method, b);
        });
    };
    auto report = [](QvClient& c) { return Json(ReportBody(c.op, 1, "1=1", "b.by_houseno", "b.by_houseno")); };
    auto tree = [](QvClient& c) { return TreeInsertBody(c, "aa_housetype", "探", "", 0, "T9"); };
    auto treeUpdate = [](QvClient& c) { return TreeUpdateBody(c, "aa_housetype", 1, 0, "name='探'", "'T9'"); };
    auto logins = [](QvClient&) {
        Json b;
        b["accountid"] = "1";
        b["opid"] = "0";
        b["loadflag"] = "1";
        return b;
    };
    return {
        {"AA_GetPackData tablename", [](QvClient& c, const std::string& t) { return c.read(t, "*", "", ""); }},
        {"AA_GetPackData fldname",
         [](QvClient& c, const std::string& t) { return c.read("v_xt_log", t, "billid=1 and logflag=2", "logid asc"); }},
        {"AA_GetPackData sort",
         [](QvClient& c, const std::string& t) { return c.read("v_xt_log", "*", "billid=1 and logflag=2", t, 1); }},
        {"AA_GetPackData condition", [](QvClient& c, const std::string& t) { return c.read("v_xt_log", "*", t, "", 1); }},
        {"AA_Insert1 tbname",
         [=](QvClient& c, const std::string& t) { return c.insert(t, fields, values, "name='探'", "短语", "phraseid"); }},
        {"AA_Insert1 fldname",
         [=](QvClient& c, const std::string& t) { return c.insert("aa_phrase", t, values, "", "短语", "phraseid"); }},
        {"AA_Insert1 fldcontent",
         [=](QvClient& c, const std::string& t) { return c.insert("aa_phrase", fields, t, "", "短语", "phraseid"); }},
        {"AA_Insert1 condition",
         [=](QvClient& c, const std::string& t) { return c.insert("aa_phrase", fields, values, t, "短语", "phraseid"); }},
        {"AA_Update1 tbname", [=](QvClient& c, const std::string& t) { return c.update(t, "idlemin=7", "", "", me(c)); }},
        {"AA_Update1 fldcontent", [=](QvClient& c, const std::string& t) { return c.update("aa_staff", t, "", "", me(c)); }},
        {"AA_Update1 checkid",
         [=](QvClient& c, const std::string& t) { return c.update("aa_staff", "idlemin=7", t, me(c), me(c)); }},
        {"AA_Update1 checkfld",
         [=](QvClient& c, const std::string& t) { return c.update("aa_staff", "idlemin=7", "staffid<0", t, me(c)); }},
        {"AA_Update1 condition",
         [](QvClient& c, const std::string& t) { return c.update("aa_staff", "idlemin=7", "", "", t); }},
        {"AA_Delete1 tbname", [](QvClient& c, const std::string& t) { return c.remove(t, "phraseid=61"); }},
        {"AA_Delete1 condition", [](QvClient& c, const std::string& t) { return c.remove("aa_phrase", t); }},
        {"RE_Report condition1", posted("RE_Report", report, "condition1")},
        {"RE_Report condition2", posted("RE_Report", report, "condition2")},
        {"RE_Report condition3", posted("RE_Report", report, "condition3")},
        {"RE_Report sort", posted("RE_Report", report, "sort")},
        {"AA_Tree1 tbname", posted("AA_Tree1", tree, "tbname")},
        {"AA_Tree1 fldcontent", posted("AA_Tree1", tree, "fldcontent")},
        {"AA_Tree1 condition", posted("AA_Tree1", tree, "condition")},
        {"AA_Tree1 fldcontent of an update", posted("AA_Tree1", treeUpdate, "fldcontent")},
        {"AA_Tree1 checkfld", posted("AA_Tree1", treeUpdate, "checkfld")},
        {"AA_GetLoginData condition", posted("AA_GetLoginData", logins, "condition")},
    };
}

}  // namespace

// A condition of any length, in any member of any method, is answered, and the server lives on:
// the record log's own shape stretched by blanks, and the same as every other fragment.
TEST_F(ReadRightsTest, NoFragmentOfAnyLengthStopsTheServer) {
    auto none = operatorWith("op-long", {});
    for (size_t blanks : {300000u, 900000u}) {
        const std::string stretched = "billid=1 and" + std::string(blanks, ' ') + "logflag=2";
        for (QvClient* c : {none.get(), admin.get()})
            for (const auto& [what, send] : FragmentMembers()) {
                SCOPED_TRACE(what + " / " + std::to_string(blanks) + (c == admin.get() ? " / administrator" : ""));
                const Reply r = send(*c, stretched);
                ASSERT_TRUE(r.ok()) << r.status << " " << r.raw.substr(0, 200);
                EXPECT_NE(r.str("msg"), "");
                EXPECT_NE(r.str("msg"), "ok");
                // A later request is answered.
                ASSERT_EQ(admin->read("aa_department", "departmentid", "").str("msg"), "");
            }
    }
    // The record log's own shape still opens the log with the window's right.
    auto entry = operatorWith("op-log", {"0101402"});
    EXPECT_EQ(ReadMessage(*entry, {"v_xt_log", "*", " billid = 71\tand\t logflag=2 ", "logid asc"}), "");
    EXPECT_EQ(ReadMessage(*entry, {"v_xt_log a", "*", "billid=71 and\ta.logflag = 2", "logid asc"}), "");
    for (const char* other : {"billid=71and logflag=2", "billid=71 and logflag=2 or 1=1", "billid=71 and logflag=2x",
                              "billid=1234567890123456789 and logflag=2"})
        EXPECT_EQ(ReadMessage(*entry, {"v_xt_log", "*", other, "logid asc"}), kAdminOnly) << other;
}

// 导入业主图文 reads the attachment table's shape with its own right: the columns come, never a
// row, whatever the condition or sort asks and whatever other table it names.
TEST_F(ReadRightsTest, TheAttachmentImportReadsTheAttachmentShapeAndNoRow) {
    auto c = operatorWith("op-import-pic", {"0101303"});
    for (const Read& r : std::vector<Read>{{"aa_picfile a", "*", "picfileid=0", "picfileid asc"},
                                           {"aa_picfile a", "*", "1=1", "filename desc"},
                                           {"aa_picfile a", "filename,bm", "", ""},
                                           {"aa_picfile a", "*", "exists (select 1 from ss_saledetail x where x.amt > 0)", ""}}) {
        SCOPED_TRACE(Describe(r));
        Reply reply = c->read(r.table, r.fields, r.condition, r.sort);
        EXPECT_EQ(reply.str("msg"), "");
        MemTable rows;
        ASSERT_TRUE(LoadDataset(reply, rows));
        EXPECT_EQ(rows.recordCount(), 0);
        EXPECT_GE(rows.fieldIndex("filename"), 0);
    }
    // The list of attachments stays closed to it.
    EXPECT_EQ(ReadMessage(*c, {"v_aa_picfilelist a", "*", "referbilltype=0", ""}), Refusal("业主图文", "浏览"));
    // Another operator without the right reads no shape either.
    auto none = operatorWith("op-no-pic", {});
    EXPECT_EQ(ReadMessage(*none, {"aa_picfile a", "*", "picfileid=0", ""}), Refusal("业主图文", "浏览"));
}

}  // namespace qv::test
