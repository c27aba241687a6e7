// Reads against the rights matrix, on the real server: a table or view is read only by an
// operator holding a right that opens a window reading it, the pickers' and the home page's
// tables by everybody, everything by administrators; sub-queries of a condition count as reads.
#include <string>
#include <vector>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"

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
    }

    // The reply's "msg" ("" for rows read); rows are checked to be absent from a refusal.
    static std::string ReadMessage(QvClient& c, const Read& r) {
        Reply reply = c.read(r.table, r.fields, r.condition, r.sort, r.flag);
        if (!reply.ok()) return "NO REPLY: " + reply.raw;
        if (!reply.str("msg").empty() && !reply.str("datacontent").empty()) return "ROWS WITH A REFUSAL";
        return reply.str("msg");
    }
    static Reply Print(QvClient& c, int64_t key, int part) {
        Json b = Envelope(c);
        b["flag"] = "0";
        b["flag1"] = "0";
        b["flag2"] = std::to_string(part);
        b["tbid"] = std::to_string(key);
        b["condition"] = "";
        return c.post("PR_Print", b);
    }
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
