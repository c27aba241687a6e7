// The writes of an operator kept to his residential area, on the real server: every write
// (receipt states, receipt saves and edits, owner saves, record updates and deletes,
// attachments, messages, prints recorded) touches only rows his reads see. Another area's row
// is answered as one that is not there, with nothing changed; his own area's rows are written
// as before.
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/e2e/server/ReceiptSupport.h"
#include "tests/server/support/EditMulitBodies.h"

namespace qv::test {

namespace {

// The tests compare msg whole, so these must match the server's texts to the character. State
// changes and recorded prints answer with this one, edits of a receipt with the next.
constexpr const char* kReceiptMissing = "单据不存在或已被删除，请刷新后重试！";
constexpr const char* kEditedReceiptMissing = "要修改的单据不存在或已被删除，请刷新后重试！";
constexpr const char* kOwnerMissing = "要修改的业主不存在或已被删除，请刷新后重试！";
constexpr const char* kRecordMissing = "要修改的记录不存在或已被删除，请刷新后重试！";
// Two different refusals for a new receipt: naming area 2 fails on the area, while naming area 1
// together with owner 2 gets past the area and fails on the owner's house.
constexpr const char* kAreaMissing = "所属小区不存在（可能已被删除），请重新选择！";
constexpr const char* kHouseMissing = "门牌号不存在（可能已被删除），请重新选择！";
constexpr const char* kFileMissing = "图文不存在或已被删除，请刷新后重试！";

// Fixed names, so that fileId() can find the rows again. The first file is attached to owner 1,
// the second to owner 2.
const std::string kEastFile = "{6F9619FF-8B86-D011-B42D-0000000F0001}.txt";
const std::string kWestFile = "{6F9619FF-8B86-D011-B42D-0000000F0002}.txt";

// Sets up two matching halves, one per area: owner 1, receipt 71, charge item 11 and the east file
// in area 1; owner 2, receipt 72, item 21 and the west file in area 2. restoreRows() puts the
// receipts, owners and items back before each case, and rows() turns the state into text, so a
// case is judged by comparing two snapshots.
class AreaWritesTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        for (const auto& sql : ReceiptSeedSql()) exec(sql);
        // Owners 3 and 4 (areas 1 and 2) have nothing that keeps them from being deleted.
        exec("INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES"
             "(3, '王五', 'A103', 0, 1), (4, '赵六', 'B204', 0, 2)");
        // Comes before the attachments, which need owners 1 and 2 in place.
        restoreRows();
        for (const auto& [house, stored] : {std::pair{1, kEastFile}, {2, kWestFile}}) {
            NewFile f = file(house, stored);
            // The administrator posts both files, because the area operator of the test could not
            // attach one to owner 2.
            ASSERT_EQ(admin->post("AA_PostFile", AddBody(*admin, f)).str("msg"), "");
        }
    }

    // Receipt 71 (owner 1, area 1) and 72 (owner 2, area 2), each with one line, a fixed charge
    // item of each owner, as the cases found them.
    void restoreRows() {
        // Owners above 4 are those added by the new-owner cases. Owners 1 and 2 are updated in
        // place, not deleted, as the attachments belong to them. aa_picfile is not reset: a file
        // or remark from one case is still there in the next, so a second case setting the same
        // remark on the same file would show no change.
        for (const char* sql : {"DELETE FROM ss_saledetail", "DELETE FROM ss_sale", "DELETE FROM aa_housechargeitem",
                                "DELETE FROM sm_sms", "DELETE FROM aa_house WHERE houseid > 4",
                                "UPDATE aa_house SET departmentid = 1, name = '张三', yz_smsqty = 0 WHERE houseid = 1",
                                "UPDATE aa_house SET departmentid = 2, name = '李四', yz_smsqty = 0 WHERE houseid = 2"})
            exec(sql);
        // OR IGNORE brings back owner 3 after the case that deletes him and leaves a row that is
        // still there alone.
        exec("INSERT OR IGNORE INTO aa_house(houseid, name, tablecode, useflag, departmentid) VALUES"
             "(3, '王五', 'A103', 0, 1), (4, '赵六', 'B204', 0, 2)");
        // Both receipts start in state 0 with no prints or messages counted, so an audit, a print
        // or a message shows up as a difference.
        exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, phone, billstate, printqty, "
             "dj_smsqty, xm_amt, t_amt, ys_amt, ss_amt) VALUES"
             "(71, 'SK-71', '2026-12-01', 1, 1, '13800000001', 0, 0, 0, 100, 100, 100, 100), "
             "(72, 'SK-72', '2026-12-02', 2, 2, '13800000002', 0, 0, 0, 200, 200, 200, 200)");
        exec("INSERT INTO ss_saledetail(saledetailid, saleid, chargeitemid, amt) VALUES(711, 71, 1, 100), "
             "(721, 72, 1, 200)");
        // The cases name these keys directly: 11 is owner 1's item, 21 owner 2's.
        exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, amt) VALUES(11, 1, 1, 8), "
             "(21, 2, 1, 12)");
    }

    // Only the owner and the stored name vary. The name is also part of the content, so two files
    // differ in their bytes.
    NewFile file(long long house, const std::string& stored) const {
        NewFile f;
        f.kind = 0;
        f.record = house;
        f.stored = stored;
        f.bytes = "内容 " + stored;
        f.showflag = 0;
        f.username = "附件.txt";
        return f;
    }

    // Every row the cases may touch, as one text.
    std::string rows() {
        // In SQL a NULL joined with || makes the whole text NULL, and group_concat skips it, so
        // columns that may be NULL go through ifnull; otherwise a row could change unseen. The
        // sorted subqueries keep the order steady between snapshots. Receipt 71 as restored reads
        // 71:0::0:0:1:1, the empty place being its remark, and an audit turns it into
        // 71:1::0:0:1:1. A new case that writes some other column must add it here, or the write
        // will look like no change.
        std::string out;
        for (const char* sql :
             {"SELECT group_concat(saleid || ':' || billstate || ':' || ifnull(m_remark, '') || ':' || printqty || ':' || "
              "dj_smsqty || ':' || houseid || ':' || ifnull(departmentid, ''), ' ') FROM (SELECT * FROM ss_sale ORDER BY saleid)",
              "SELECT group_concat(saledetailid, ' ') FROM (SELECT saledetailid FROM ss_saledetail ORDER BY 1)",
              "SELECT group_concat(houseid || ':' || name || ':' || ifnull(departmentid, '') || ':' || "
              "ifnull(yz_smsqty, 0), ' ') FROM (SELECT * FROM aa_house ORDER BY houseid)",
              "SELECT group_concat(housechargeitemid || ':' || ifnull(remark, ''), ' ') FROM "
              "(SELECT * FROM aa_housechargeitem ORDER BY 1)",
              "SELECT group_concat(filename || ':' || ifnull(remark, ''), ' ') FROM (SELECT * FROM aa_picfile ORDER BY 1)",
              "SELECT count(*) FROM sm_sms"})
            out += scalar(sql) + "\n";
        return out;
    }

    long long fileId(const std::string& stored) {
        // The key is given out when the file is posted, so it is looked up by name. std::stoll
        // throws if the lookup returns no number.
        return std::stoll(scalar("SELECT picfileid FROM aa_picfile WHERE filename = '" + stored + "'"));
    }
};

Json PrintedBody(const QvClient& c, int64_t key) {
    Json b = Envelope(c);
    // The key travels as text: 72 is sent as "72".
    b["tbid"] = std::to_string(key);
    return b;
}

}  // namespace

// One table of writes, each of another area's row (refused with the text of a row that is not
// there, nothing changed) and of his own (done).
TEST_F(AreaWritesTest, AnAreaOperatorWritesOnlyTheRowsHisReadsSee) {
    // An operator of area 1. His rights have to cover each kind of write in the table, since a
    // refusal for a missing right would not carry the text a case expects.
    const int op = addOperator("area-w", "Pw-area-w",
                               {"0102902", "0101602", "0101605", "0101606", "0101607", "0101608", "0101609", "0101611",
                                "0101402", "0101403", "0101404", "0101002", "0101003", "0101004", "0101005", "0101102",
                                "0101103", "0101104", "0101105", "0102003"},
                               false, 1);
    auto east = LoggedIn(server->baseUrl(), op, "Pw-area-w");
    QvClient& c = *east;
    // The flag picks the action: 0 audits, 1 takes the audit back, 2 voids, 3 takes the void back
    // and 4 deletes.
    auto state = [&](int proflag, int64_t saleid) { return c.post("AA_YesNoDelBill", BillStateBody(op, proflag, saleid)); };
    auto receipt = [&](const ReceiptSave& s) { return c.post("AA_EditBill", ReceiptSaveBody(s)); };
    auto owner = [&](const OwnerSave& s) { return c.post("AA_EditMulit", OwnerSaveBody(s)); };
    // Sends an owner save without any owner fields, so that only the fixed charge items are at
    // stake. Refusing it shows that the owner is checked even when his own record is not being
    // written. In the rows passed, the second list holds changes and the third the keys to delete.
    auto detailsOnly = [&](int64_t house, const FixedItemRows& rows) {
        OwnerSave s = OwnerUpdate(op, house, "");
        s.updateflag = "0";
        s.fldcontent = "";
        s.rows = rows;
        return owner(s);
    };
    // The kind decides what the id refers to: 8 an owner, 5 a fixed charge item, 1 a receipt. One
    // message goes out per call, which is why the expected refusals speak of message number 1.
    auto sms = [&](int kind, int64_t id, const std::string& mobile) {
        return c.post("AA_OA_Mysms", SmsBody(c, kind, {{id, mobile, "业主", "您好"}}));
    };
    const struct {
        std::string what;
        // Puts both receipts into the state the action starts from, 1 before an audit is taken
        // back and 2 before a void is. As receipt 72 is in the right state too, its refusal can
        // come only from its area.
        std::string prepare;  // SQL run before, "" none
        // A function and not a finished reply, because the request must go out after the rows are
        // restored and prepared. The lambdas capture locals by reference and so must run inside
        // this test.
        std::function<Reply()> send;
        std::string msg;  // "" done
        // Kept apart from msg because an empty msg does not prove a write: deleting owner 4 is
        // answered with "" and still has to leave the rows as they were.
        bool changes;
    } cases[] = {
        {"audit another area's receipt", "", [&] { return state(0, 72); }, kReceiptMissing, false},
        {"audit his own", "", [&] { return state(0, 71); }, "", true},
        {"unaudit another area's receipt", "UPDATE ss_sale SET billstate = 1", [&] { return state(1, 72); },
         kReceiptMissing, false},
        {"unaudit his own", "UPDATE ss_sale SET billstate = 1", [&] { return state(1, 71); }, "", true},
        {"void another area's receipt", "", [&] { return state(2, 72); }, kReceiptMissing, false},
        {"void his own", "", [&] { return state(2, 71); }, "", true},
        {"unvoid another area's receipt", "UPDATE ss_sale SET billstate = 2", [&] { return state(3, 72); },
         kReceiptMissing, false},
        {"unvoid his own", "UPDATE ss_sale SET billstate = 2", [&] { return state(3, 71); }, "", true},
        {"delete another area's receipt", "", [&] { return state(4, 72); }, kReceiptMissing, false},
        {"delete his own", "", [&] { return state(4, 71); }, "", true},
        {"edit another area's receipt", "", [&] { return receipt(EditReceipt(op, 72, "m_remark='改'")); },
         kEditedReceiptMissing, false},
        {"edit the lines of another area's receipt", "",
         [&] { return receipt(EditReceipt(op, 72, "", LineRows{{}, {}, {721}})); }, kEditedReceiptMissing, false},
        {"edit his own", "", [&] { return receipt(EditReceipt(op, 71, "m_remark='改'")); }, "", true},
        {"move his own receipt to another area", "", [&] { return receipt(EditReceipt(op, 71, "departmentid=2")); },
         kAreaMissing, false},
        {"a new receipt of another area", "",
         [&] { return receipt(NewReceipt(op, 2, {Line(1, 10)}, 10, "", "departmentid,", "2,")); }, kAreaMissing, false},
        {"a new receipt of his area for another area's owner", "",
         [&] { return receipt(NewReceipt(op, 2, {Line(1, 10)}, 10, "", "departmentid,", "1,")); }, kHouseMissing, false},
        {"a new receipt of his own", "",
         [&] { return receipt(NewReceipt(op, 1, {Line(1, 10)}, 10, "", "departmentid,", "1,")); }, "", true},
        {"save another area's owner", "", [&] { return owner(OwnerUpdate(op, 2, "name='改名',")); }, kOwnerMissing, false},
        {"the fixed charge items of another area's owner", "",
         [&] { return detailsOnly(2, FixedItemRows{{}, {{"remark='改'", 21}}, {}}); }, kOwnerMissing, false},
        {"delete a fixed charge item of another area's owner", "",
         [&] { return detailsOnly(2, FixedItemRows{{}, {}, {21}}); }, kOwnerMissing, false},
        {"save his own owner", "", [&] { return owner(OwnerUpdate(op, 1, "name='改名',")); }, "", true},
        {"the fixed charge items of his own owner", "",
         [&] { return detailsOnly(1, FixedItemRows{{}, {{"remark='改'", 11}}, {}}); }, "", true},
        {"move his own owner to another area", "", [&] { return owner(OwnerUpdate(op, 1, "departmentid=2,")); },
         kAreaMissing, false},
        {"a new owner of another area", "", [&] { return owner(NewOwner(op, "新业主", "N-1", "departmentid,", "2,")); },
         kAreaMissing, false},
        {"a new owner of his area", "", [&] { return owner(NewOwner(op, "新业主", "N-1", "departmentid,", "1,")); }, "",
         true},
        {"update another area's owner record", "", [&] { return c.update("aa_house", "name='批改'", "", "", "houseid=2"); },
         kRecordMissing, false},
        {"update his own owner record", "", [&] { return c.update("aa_house", "name='批改'", "", "", "houseid=1"); }, "",
         true},
        {"move his own owner record to another area", "",
         [&] { return c.update("aa_house", "departmentid=2", "", "", "houseid=1"); }, kAreaMissing, false},
        // As for an owner who is not there: nothing to delete.
        {"delete another area's owner record", "", [&] { return c.remove("aa_house", "houseid=4"); }, "", false},
        {"delete his own owner record", "", [&] { return c.remove("aa_house", "houseid=3"); }, "", true},
        {"record the print of another area's receipt", "", [&] { return c.post("PR_Printed", PrintedBody(c, 72)); },
         kReceiptMissing, false},
        {"record the print of his own", "", [&] { return c.post("PR_Printed", PrintedBody(c, 71)); }, "", true},
        {"message another area's owner", "", [&] { return sms(8, 2, "13800000002"); },
         "第1条短信引用的业主不存在（可能已被删除），请刷新后重试！", false},
        {"message another area's fixed charge item", "", [&] { return sms(5, 21, "13800000002"); },
         "第1条短信引用的固定收费项目不存在（可能已被删除），请刷新后重试！", false},
        {"message his own owner", "", [&] { return sms(8, 1, "13800000001"); }, "", true},
        {"the automatic message of another area's receipt", "", [&] { return sms(1, 72, "13800000002"); },
         "第1条短信引用的收据不存在（可能已被删除），请刷新后重试！", false},
        {"the automatic message of his own", "", [&] { return sms(1, 71, "13800000001"); }, "", true},
        {"attach to another area's owner", "",
         [&] { return c.post("AA_PostFile", AddBody(c, file(2, NewStoredName(".txt")))); }, "业主不存在或已被删除：2",
         false},
        {"attach to his own owner", "",
         [&] { return c.post("AA_PostFile", AddBody(c, file(1, NewStoredName(".txt")))); }, "", true},
        {"edit another area's attachment", "",
         [&] { return c.post("AA_PostFile", EditBody(c, fileId(kWestFile), "remark='改'", 0)); }, kFileMissing, false},
        {"edit his own", "", [&] { return c.post("AA_PostFile", EditBody(c, fileId(kEastFile), "remark='改'", 0)); }, "",
         true},
        {"delete another area's attachment", "",
         [&] { return c.post("AA_PostFile", DeleteBody(c, fileId(kWestFile), kWestFile)); }, kFileMissing, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        restoreRows();
        if (!k.prepare.empty()) exec(k.prepare);
        // Taken after prepare, so that the preparation itself does not count as a change.
        const std::string before = rows();
        const Reply r = k.send();
        // A refusal is still an ok() reply with its reason in msg. A reply that is not ok ends the
        // whole table here, while the mismatches checked below are reported and the next case
        // runs.
        ASSERT_TRUE(r.ok()) << r.raw;
        EXPECT_EQ(r.str("msg"), k.msg);
        if (k.changes) {
            // Some difference is enough here, such as the new row of a saved receipt or a print
            // count going from 0 to 1.
            EXPECT_NE(rows(), before);
        } else {
            // The whole snapshot is compared, so a refused write may not leave traces elsewhere
            // either, such as a row in sm_sms or a raised message count on the owner.
            EXPECT_EQ(rows(), before);
        }
    }
    // The administrator is kept to no area: the same writes of area 2 are done.
    restoreRows();
    // The restore has put receipt 72 back to state 0, so the 1 read below comes from this audit.
    // It also shows that the receipt can be audited as it stands, and that the operator was
    // refused for its area.
    EXPECT_EQ(admin->post("AA_YesNoDelBill", BillStateBody(admin->op, 0, 72)).str("msg"), "");
    EXPECT_EQ(scalar("SELECT billstate FROM ss_sale WHERE saleid = 72"), "1");
}

}  // namespace qv::test
