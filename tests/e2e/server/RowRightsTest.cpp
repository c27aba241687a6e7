// Rights on rows and columns, on the real server: an operator kept to his residential area
// reads only that area's owners and receipts and everything that hangs off them (lines, fixed
// charge items, print data, attachments, messages, operation logs); each attachment kind opens
// with its own right; the open views of the pickers and the home page answer what those show
// and leave the columns drawn from closed tables to the rights that open them.
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"

namespace qv::test {

namespace {

std::string Refusal(const std::string& module, const std::string& operation) {
    return std::string("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->") + module +
           "中添加【" + operation + "】权限！";
}

struct Read {
    std::string table, fields, condition, sort;
};

// Stored names of the attachments the fixture adds.
const std::string kEastOwnerFile = "{6F9619FF-8B86-D011-B42D-0000000E0001}.txt";
const std::string kWestOwnerFile = "{6F9619FF-8B86-D011-B42D-0000000E0002}.txt";
const std::string kStaffFile = "{6F9619FF-8B86-D011-B42D-0000000E0003}.txt";
const std::string kSecretPicture = "{6F9619FF-8B86-D011-B42D-0000000E0004}.txt";

class RowRightsTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        // Owner 1 and receipt 71 are of area 1 (东区), owner 2 and receipt 72 of area 2 (西区).
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
        exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, phone, billstate, ys_amt, ss_amt) "
             "VALUES(71, 'SK-71', '2026-12-01', 1, 1, '13800000001', 0, 300, 100), "
             "(72, 'SK-72', '2026-12-02', 2, 2, '13800000002', 0, 900, 200)");
        exec("INSERT INTO ss_saledetail(saledetailid, saleid, chargeitemid, amt, d_remark) VALUES"
             "(711, 71, 1, 100, '东区行'), (721, 72, 1, 678.9, '西区行')");
        exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, startdate, enddate, startqty, "
             "endqty, qty, price, amt, remark) VALUES(11, 1, 1, '2026-01-01', '2026-12-01', 5, 9, 4, 2, 8, '东区固定'), "
             "(21, 2, 1, '2026-01-01', '2026-12-01', 7, 11, 4, 3, 12, '西区固定')");
        exec("INSERT INTO xt_log(billid, logflag, opid, opdate, billcode, opcontent) VALUES"
             "(71, 2, 1, '2026-12-01 10:00:00', 'SK-71', '新增'), (72, 2, 1, '2026-12-02 10:00:00', 'SK-72', '新增'), "
             "(1, 1, 1, '2026-12-01 09:00:00', 'A101', '新增'), (2, 1, 1, '2026-12-02 09:00:00', 'B201', '新增')");
        exec("INSERT INTO sm_sms(smsid, mobile, content, createdate, referbilltype, referbillid) VALUES"
             "(81, '13800000001', '东区收据', '2026-12-01 10:00:00', 1, 71), "
             "(82, '13800000002', '西区收据', '2026-12-02 10:00:00', 1, 72), "
             "(83, '13800000002', '西区提醒', '2026-12-02 10:00:00', 5, 21), "
             "(84, '13800000002', '西区业主', '2026-12-02 10:00:00', 8, 2), "
             "(85, '13900000000', '手输号码', '2026-12-02 10:00:00', 4, 0)");
        addFile(0, 1, kEastOwnerFile, true, false);
        addFile(0, 2, kWestOwnerFile, false, false);
        addFile(1, 2, kStaffFile, false, false);
        // Owner 2's default picture is confidential.
        addFile(0, 2, kSecretPicture, true, true);
    }

    void addFile(int kind, long long record, const std::string& stored, bool picture, bool confidential) {
        NewFile f;
        f.kind = kind;
        f.record = record;
        f.stored = stored;
        f.bytes = "内容 " + stored;
        f.showflag = picture ? 1 : 0;
        f.defaultFlag = picture;
        f.confidential = confidential;
        f.username = "附件.txt";
        Reply r = admin->post("AA_PostFile", AddBody(*admin, f));
        ASSERT_EQ(r.str("msg"), "") << r.raw;
    }

    std::unique_ptr<QvClient> operatorWith(const std::string& code, const std::vector<std::string>& rights,
                                           int area = 0) {
        return LoggedIn(server->baseUrl(), addOperator(code, "Pw-" + code, rights, false, area), "Pw-" + code);
    }

    // The values of `column` of the rows read, in the read's order; a refusal as "msg: …".
    static std::vector<std::string> Column(QvClient& c, const Read& r, const std::string& column) {
        Reply reply = c.read(r.table, r.fields, r.condition, r.sort);
        if (!reply.ok()) return {"NO REPLY"};
        if (!reply.str("msg").empty()) return {"msg: " + reply.str("msg")};
        MemTable rows;
        if (!LoadDataset(reply, rows)) return {"NO ROWS"};
        const int f = rows.fieldIndex(column);
        if (f < 0) return {"NO COLUMN " + column};
        std::vector<std::string> out;
        for (int i = 0; i < rows.recordCount(); ++i)
            out.push_back(IsNull(rows.valueAt(i, f)) ? "NULL" : rows.textAt(i, f));
        return out;
    }
    static Reply Print(QvClient& c, int64_t key, int part) { return c.post("PR_Print", PrintBody(c, key, part)); }
    long long fileId(const std::string& stored) {
        return std::stoll(scalar("SELECT picfileid FROM aa_picfile WHERE filename = '" + stored + "'"));
    }
};

using Values = std::vector<std::string>;

std::string Describe(const Read& r) { return r.table + " / " + r.fields + " / " + r.condition; }

}  // namespace

// An operator kept to area 1, holding every right that reads these rows, sees area 1's and
// the staff's rows only: the receipt headers as before, and now also the lines, the fixed
// charge items, the attachments, the messages and the operation logs of area 2's owners and
// receipts are not there for him.
TEST_F(RowRightsTest, AnAreaOperatorReadsOnlyWhatHangsOffHisAreasOwnersAndReceipts) {
    auto east = operatorWith("area-1",
                             {"0102902", "0101602", "0101611", "0101002", "0101102", "0101104", "0101105", "0100502",
                              "0102102", "0102702"},
                             1);
    const struct {
        Read read;
        std::string column;
        Values expected;
    } cases[] = {
        {{"v_ss_sale a", "*", "1=1", "saleid asc"}, "saleid", {"71"}},
        {{"v_ss_sale a", "*", "a.saleid=72", ""}, "saleid", {}},
        {{"v_ss_saledetail a", "*", "a.saleid=72", "by_chargeitemno asc"}, "saledetailid", {}},
        {{"v_ss_saledetail a", "*", "a.saleid=71", "by_chargeitemno asc"}, "saledetailid", {"711"}},
        {{"ss_saledetail", "*", "", "saledetailid asc"}, "saledetailid", {"711"}},
        {{"v_ss_saledetail a", "saledetailid,amt", "a.amt>600", ""}, "saledetailid", {}},
        {{"v_aa_housechargeitemlist a", "*", "a.houseid=2", ""}, "housechargeitemid", {}},
        {{"aa_housechargeitem", "*", "", "housechargeitemid asc"}, "housechargeitemid", {"11"}},
        {{"v_xt_warnlist a", "*", "1=1", "housechargeitemid asc"}, "housechargeitemid", {"11"}},
        {{"v_aa_picfilelist a", "*", "referbilltype=0 and refermasterid=2", ""}, "filename", {}},
        {{"v_aa_picfilelist a", "*", "", "picfileid asc"}, "filename", {kEastOwnerFile, kStaffFile}},
        {{"aa_picfile", "*", "", "picfileid asc"}, "filename", {kEastOwnerFile, kStaffFile}},
        {{"v_oa_sms a", "*", "1=1", "smsid asc"}, "smsid", {"81", "85"}},
        {{"sm_sms", "*", "", "smsid asc"}, "smsid", {"81", "85"}},
        {{"v_xt_log", "*", "billid=72 and logflag=2", "logid asc"}, "billcode", {}},
        {{"v_xt_log", "*", "billid=2 and logflag=1", "logid asc"}, "billcode", {}},
        {{"v_xt_log", "*", "billid=71 and logflag=2", "logid asc"}, "billcode", {"SK-71"}},
        // A condition's sub-query sees his area's lines only: it asks nothing of area 2's.
        {{"v_ss_sale a", "*", "exists (select 1 from ss_saledetail x where x.saleid = 72 and x.amt > 600)", ""},
         "saleid",
         {}},
        {{"v_ss_sale a", "*", "exists (select 1 from v_ss_saledetail where saleid = 72)", ""}, "saleid", {}},
        {{"v_ss_sale a", "*", "exists (select 1 from ss_saledetail x where x.saleid = a.saleid and x.amt = 100)", ""},
         "saleid",
         {"71"}},
    };
    for (const auto& k : cases) EXPECT_EQ(Column(*east, k.read, k.column), k.expected) << Describe(k.read);
    // A write's condition alike: his own setting changes the same whatever area 2's lines hold.
    for (const char* amt : {"600", "6000"}) {
        SCOPED_TRACE(amt);
        const std::string me = std::to_string(east->op);
        exec("UPDATE aa_staff SET idlemin = 0 WHERE staffid = " + me);
        east->update("aa_staff", "idlemin=7", "", "",
                     "staffid=" + me + " and exists (select 1 from ss_saledetail x where x.saleid = 72 and x.amt > " +
                         amt + ")");
        EXPECT_EQ(scalar("SELECT idlemin FROM aa_staff WHERE staffid = " + me), "0");
    }
    // The administrator is kept to no area.
    EXPECT_EQ(Column(*admin, {"ss_saledetail", "*", "", "saledetailid asc"}, "saledetailid"), (Values{"711", "721"}));

    // The print data of area 2's receipt: no header and no lines.
    for (int part : {0, 1}) {
        Reply west = Print(*east, 72, part);
        MemTable rows;
        if (LoadDataset(west, rows)) {
            EXPECT_EQ(rows.recordCount(), 0) << "part " << part;
        }
        Reply own = Print(*east, 71, part);
        ASSERT_TRUE(LoadDataset(own, rows)) << own.raw;
        EXPECT_EQ(rows.recordCount(), 1) << "part " << part;
    }

    // Download, edit and delete of an area 2 owner's attachment answer as for a row that is not
    // there; his own area's and the staff's files come back.
    const struct {
        std::string stored;
        bool served;
    } files[] = {{kEastOwnerFile, true}, {kStaffFile, true}, {kWestOwnerFile, false}, {kSecretPicture, false}};
    for (const auto& f : files) {
        bool answered = false;
        std::string msg;
        const std::string bytes = Fetch(*east, f.stored, &answered, &msg);
        EXPECT_EQ(bytes == "内容 " + f.stored, f.served) << f.stored << ": " << msg;
        if (!f.served) {
            EXPECT_FALSE(msg.empty()) << f.stored;
        }
    }
    const long long west = fileId(kWestOwnerFile);
    EXPECT_EQ(east->post("AA_PostFile", EditBody(*east, west, "remark='改'", 0)).str("msg"),
              "图文不存在或已被删除，请刷新后重试！");
    EXPECT_EQ(east->post("AA_PostFile", DeleteBody(*east, west, kWestOwnerFile)).str("msg"),
              "图文不存在或已被删除，请刷新后重试！");
    EXPECT_EQ(count("aa_picfile", "picfileid = " + std::to_string(west) + " AND ifnull(remark, '') = ''"), 1);
}

// Each attachment kind opens with its own right in the list, the download, the upload and the
// delete: owners' attachments with 业主图文, staff members' with 员工图文.
TEST_F(RowRightsTest, EachAttachmentKindNeedsItsOwnRight) {
    const Read all = {"v_aa_picfilelist a", "*", "", "picfileid asc"};
    const struct {
        std::string code;
        std::vector<std::string> rights;
        Values listed;             // filenames of every row he lists
        Values staffRows;          // of "referbilltype=1"
        bool ownerFile, staffFile;  // downloads
    } cases[] = {
        {"pic-owner", {"0101102", "0101103", "0101105"}, {kEastOwnerFile, kWestOwnerFile}, {}, true, false},
        {"pic-staff", {"0100502", "0100503", "0100505"}, {kStaffFile}, {kStaffFile}, false, true},
        {"pic-both", {"0101102", "0100502"}, {kEastOwnerFile, kWestOwnerFile, kStaffFile}, {kStaffFile}, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        auto c = operatorWith(k.code, k.rights);
        EXPECT_EQ(Column(*c, all, "filename"), k.listed);
        EXPECT_EQ(Column(*c, {"aa_picfile", "*", "referbilltype=1", ""}, "filename"), k.staffRows);
        EXPECT_EQ(Column(*c, {"v_aa_picfilelist a", "*", "referbilltype=1 and refermasterid=2", ""}, "filename"),
                  k.staffRows);
        EXPECT_EQ(Fetch(*c, kEastOwnerFile) == "内容 " + kEastOwnerFile, k.ownerFile);
        EXPECT_EQ(Fetch(*c, kStaffFile) == "内容 " + kStaffFile, k.staffFile);
    }
    // Upload and delete of the kind he has no right of are refused; the rows stay.
    auto owner = operatorWith("pic-owner-2", {"0101102", "0101103", "0101105"});
    NewFile staff;
    staff.kind = 1;
    staff.record = 2;
    staff.stored = NewStoredName(".txt");
    staff.bytes = "x";
    staff.showflag = 0;
    EXPECT_EQ(owner->post("AA_PostFile", AddBody(*owner, staff)).str("msg"), Refusal("员工图文", "新增"));
    EXPECT_EQ(owner->post("AA_PostFile", DeleteBody(*owner, fileId(kStaffFile), kStaffFile)).str("msg"),
              Refusal("员工图文", "删除"));
    EXPECT_EQ(count("aa_picfile", "filename = '" + kStaffFile + "'"), 1);
    EXPECT_EQ(count("aa_picfile", "filename = '" + staff.stored + "'"), 0);
}

// The open views answer what the pickers and the home page's reminder lists show; the columns
// they draw from closed tables (receipts, fixed charge items, attachments) come back empty for
// an operator whose rights do not open them, and a condition or sort on them is refused.
TEST_F(RowRightsTest, OpenViewsKeepWhatThePickersAndTheHomePageShow) {
    auto none = operatorWith("col-none", {});
    const Read houses = {"v_aa_houselist a", "*", "a.houseid=2", ""};
    const Read warn = {"v_xt_warnlist a", "*", "a.housechargeitemid=21", ""};
    const struct {
        Read read;
        std::string column;
        Values open;  // what the operator without rights reads
    } columns[] = {
        // The pickers' columns.
        {houses, "tablecode", {"B201"}},
        {houses, "name", {"李四"}},
        {houses, "by_department", {"西区"}},
        // The owner reminder lists by the last charge date and shows it.
        {houses, "newchargedate", {"2026-12-02"}},
        {houses, "qkamt", {"NULL"}},
        {houses, "yjamt", {"NULL"}},
        {houses, "ysamt", {"NULL"}},
        {houses, "by_filename", {"NULL"}},
        {{"v_aa_houselist a", "houseid,qkamt", "a.houseid=2", ""}, "qkamt", {"NULL"}},
        // The charge reminder's columns.
        {warn, "by_houseno", {"B201"}},
        {warn, "by_chargeitemname", {"物业费"}},
        {warn, "startdate", {"2026-01-01"}},
        {warn, "enddate", {"2026-12-01"}},
        {warn, "qty", {"4"}},
        {warn, "price", {"3"}},
        {warn, "amt", {"NULL"}},
        {warn, "remark", {"NULL"}},
        {warn, "startqty", {"NULL"}},
        {warn, "endqty", {"NULL"}},
        {warn, "by_newchargedate", {"NULL"}},
        {warn, "by_yjamt", {"NULL"}},
    };
    for (const auto& k : columns) {
        EXPECT_EQ(Column(*none, k.read, k.column), k.open) << k.read.table << "." << k.column;
        EXPECT_EQ(Column(*admin, k.read, k.column).size(), 1u) << k.read.table << "." << k.column;
    }
    EXPECT_EQ(Column(*admin, houses, "qkamt"), Values{"700"});
    EXPECT_EQ(Column(*admin, warn, "amt"), Values{"12"});
    EXPECT_EQ(Column(*admin, warn, "remark"), Values{"西区固定"});
    // A confidential picture is no owner's picture in a list, not even the administrator's.
    EXPECT_EQ(Column(*admin, houses, "by_filename"), Values{"NULL"});

    // Their values must not show through which rows come back, or in which order.
    const struct {
        Read read;
        std::string refusal;
    } refused[] = {
        {{"v_aa_houselist a", "houseid", "a.qkamt>600", ""}, Refusal("收据查询", "浏览")},
        {{"v_aa_houselist a", "houseid", "", "qkamt desc"}, Refusal("收据查询", "浏览")},
        {{"v_aa_houselist a", "houseid", "a.by_filename like '{%'", ""}, Refusal("业主图文", "浏览")},
        {{"v_xt_warnlist a", "housechargeitemid", "a.amt>10", ""}, Refusal("业主目录", "浏览")},
        {{"v_xt_warnlist a", "housechargeitemid", "a.remark like '西%'", ""}, Refusal("业主目录", "浏览")},
        {{"v_xt_warnlist a", "housechargeitemid", "a.by_yjamt>0", ""}, Refusal("收据查询", "浏览")},
        {{"v_xt_warnlist a", "housechargeitemid", "", "a.startqty desc"}, Refusal("业主目录", "浏览")},
    };
    for (const auto& k : refused) EXPECT_EQ(Column(*none, k.read, "houseid"), Values{"msg: " + k.refusal})
        << Describe(k.read);

    // The pickers and the reminder lists as the client sends them still answer.
    const Read clientReads[] = {
        {"v_aa_houselist a", "houseid,tablecode,name,linkman,phone", " (a.name like '%李%' or a.remark like '%李%')",
         "houseid asc"},
        {"v_aa_houselist a", "*", "a.useflag=0", "houseid asc"},
        {"v_xt_warnlist a", "*",
         "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and a.enddate is not null",
         "a.by_chargeitemno asc"},
        {"v_aa_houselist a", "*", " a.useflag=0 and (a.newchargedate<='2026-12-31' or a.newchargedate is null)",
         "a.tablecode asc"},
    };
    for (const Read& r : clientReads) {
        const Values keys = Column(*none, r, "houseid");
        EXPECT_FALSE(keys.empty()) << Describe(r);
        if (!keys.empty()) {
            EXPECT_EQ(keys.front().rfind("msg: ", 0), std::string::npos) << Describe(r) << keys.front();
        }
    }

    // The rights that open the closed tables open their columns.
    const struct {
        std::string code;
        std::vector<std::string> rights;
        Read read;
        std::string column;
        Values value;
    } opened[] = {
        {"col-query", {"0101602"}, houses, "qkamt", {"700"}},
        {"col-entry", {"0101403"}, houses, "ysamt", {"0"}},
        {"col-owners", {"0101002"}, houses, "qkamt", {"700"}},
        {"col-owners2", {"0101002"}, warn, "amt", {"12"}},
        {"col-sms", {"0102003"}, warn, "remark", {"西区固定"}},
        {"col-sms2", {"0102003"}, houses, "qkamt", {"700"}},
        {"col-pics", {"0101102"}, {"v_aa_houselist a", "*", "a.houseid=1", ""}, "by_filename", {kEastOwnerFile}},
        {"col-query2", {"0101602"}, warn, "amt", {"12"}},
        // The statistics read owners through the pickers only.
        {"col-stats", {"0101702"}, houses, "qkamt", {"NULL"}},
        {"col-stats2", {"0101702"}, warn, "amt", {"NULL"}},
    };
    for (const auto& k : opened) {
        auto c = operatorWith(k.code, k.rights);
        EXPECT_EQ(Column(*c, k.read, k.column), k.value) << k.code << ": " << k.read.table << "." << k.column;
    }
}

}  // namespace qv::test
