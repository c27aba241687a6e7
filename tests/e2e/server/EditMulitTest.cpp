// "AA_EditMulit/" for owners (billid "2") against the real server: an owner and his fixed
// charge items stored by one request or not at all, numbered, refused as duplicates, never
// touching another owner's items, under the operator's rights, and logged.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "tests/server/support/EditMulitBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Each test builds an OwnerSave in memory, posts it with saveOwner() and then checks both the
// reply and the stored rows, read through the views or straight from the account set's file.
// Charge items have to exist first, so tests that store items begin with chargeItem() and put its
// key in front of their item values. Tests of refused requests take snapshot() before and after
// and demand equal text. They lean on a fresh server for each test: numbers start at YZ0001, and
// rows with the fixed keys 50, 60 and 70 are written directly.
const char* kItemCols = "chargeitemid,startdate,startqty,endqty,qty,price,remark";

class EditMulitTest : public FreshServerTest {
protected:
    // The body names the operator of the save (OwnerSave::op); the client sends it.
    Reply saveOwner(QvClient& c, const OwnerSave& s) { return c.post("AA_EditMulit", OwnerSaveBody(s)); }
    // A charge item made the way the charge item editor makes it; its key.
    std::string chargeItem(const std::string& name, const std::string& price) {
        // Name and price are spliced into the value list, the name inside quotes and the price
        // bare. A name with an apostrophe must therefore arrive already doubled, and the price
        // must be numeric text such as "1.5".
        Reply r = admin->insert("aa_chargeitem",
                                "name,price,chargeflag,cycleflag,gtflag,gtrate,dfrate,useflag,startdate,updatetime,"
                                "updateopid,tablecode",
                                "'" + name + "'," + price + ",0,1,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1",
                                "tablecode=''", "收费编号", "chargeitemid", 1, 1);
        // ASSERT macros work only in functions returning void, so a failed insert is recorded here
        // and the test goes on with whatever key the reply holds.
        EXPECT_EQ(r.str("msg"), "") << r.raw;
        return r.str("mytbid");
    }
    // Everything an owner save can change, as one text.
    std::string snapshot() {
        // Four parts are joined with '#': the owners, their fixed items, the number of log entries
        // and the last numbers given out. The counter is included so that a refused save that used
        // up an owner number shows as a change. In SQL a null makes a whole || expression null and
        // group_concat skips it, hence the ifnull around name and tablecode.
        return scalar("SELECT group_concat(houseid || ':' || ifnull(name, '') || ':' || ifnull(tablecode, ''), '|') FROM "
                      "aa_house") +
               "#" +
               scalar("SELECT group_concat(housechargeitemid || ':' || houseid || ':' || chargeitemid || ':' || qty, '|') "
                      "FROM aa_housechargeitem") +
               "#" + std::to_string(count("xt_log")) + "#" + scalar("SELECT group_concat(lastno) FROM qv_billcounter");
    }
    // One owner's items in key order as "chargeitemid:qty:remark". The quantity comes back as a
    // real number, so two items of charge item 5 with quantities 1 and 2 and no remark read
    // "5:1.0:|5:2.0:". The inner SELECT does the sorting, before the rows are joined.
    std::string items(const std::string& houseId) {
        return scalar("SELECT group_concat(chargeitemid || ':' || qty || ':' || remark, '|') FROM (SELECT * FROM "
                      "aa_housechargeitem WHERE houseid = " + houseId + " ORDER BY housechargeitemid)");
    }
};

}  // namespace

TEST_F(EditMulitTest, ANewOwnerIsNumberedWithItsItemsAndLogged) {
    const std::string fee = chargeItem("物业费", "1.5"), water = chargeItem("水费", "3");
    // The apostrophe is doubled because the name travels inside an SQL text literal; the owner
    // read back below has a single one. The empty third argument leaves the owner number to the
    // server.
    OwnerSave s = NewOwner(1, "王''五", "", "phone,", "'138',");
    // Values follow the order of kItemCols: charge item, start date, start and end reading,
    // quantity, price, remark. The second item is thus water with readings 5 and 5, quantity 2 and
    // price 3.
    s.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}, {kItemCols, water + ",'2021-06-26',5,5,2,3,'水表'"}};
    Reply r = saveOwner(*admin, s);
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    ASSERT_TRUE(r.ascii);
    ASSERT_TRUE(r.result["tbid"].is_string()) << r.raw;
    const std::string id = r.str("tbid");

    // The editor reads the owner back through the view: the number is the server's.
    MemTable owner;
    ASSERT_TRUE(LoadDataset(admin->read("v_aa_houseList a", "*", "houseid=" + id, "houseid asc", 1), owner));
    ASSERT_EQ(owner.recordCount(), 1);
    EXPECT_EQ(owner.field("tablecode").asString(), "YZ0001");
    EXPECT_EQ(owner.field("name").asString(), "王'五");
    MemTable fixed;
    ASSERT_TRUE(LoadDataset(admin->read("v_aa_housechargeitemlist a", "*", "houseid=" + id, "by_chargeitemno asc"), fixed));
    ASSERT_EQ(fixed.recordCount(), 2);
    // The rows are sorted by charge item number, and 物业费 was created before 水费, so the current row
    // is the first of the two.
    EXPECT_EQ(fixed.field("by_chargeitemname").asString(), "物业费");
    EXPECT_EQ(fixed.field("houseid").asString(), id);

    // The owner directory's 操作日志.
    MemTable log;
    ASSERT_TRUE(LoadDataset(admin->read("v_xt_log a", "*", "a.logflag=1 and a.billid=" + id, "logid desc"), log));
    // Exactly one entry: the two items stored with the owner get none of their own under this
    // owner's key.
    ASSERT_EQ(log.recordCount(), 1);
    EXPECT_EQ(log.field("billcode").asString(), "YZ0001");
    EXPECT_EQ(log.field("opid").asInteger(), 1);
    EXPECT_EQ(log.field("loginflag").asInteger(), 0);
    EXPECT_NE(log.field("opcontent").asString().find("新增业主资料"), std::string::npos);

    // The next number runs on.
    ASSERT_EQ(saveOwner(*admin, NewOwner(1, "赵六", "")).str("msg"), "");
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE name = '赵六'"), "YZ0002");
}

TEST_F(EditMulitTest, ADuplicateNumberIsRefusedAndTheSameChangesSucceedLater) {
    const std::string fee = chargeItem("物业费", "1.5");
    ASSERT_EQ(saveOwner(*admin, NewOwner(1, "张三", "A101")).str("msg"), "");
    OwnerSave s = NewOwner(1, "李四", "A101");
    // Both rows use the same charge item with different start dates. That is no duplicate: only
    // the owner number is refused here, and the later save stores both.
    s.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}, {kItemCols, fee + ",'2021-07-01',0,0,2,1.5,''"}};
    // Taken after 张三 is stored, so equality below means that neither 李四, nor an item, nor a log
    // entry was left behind.
    const std::string before = snapshot();
    Reply dup = saveOwner(*admin, s);
    EXPECT_EQ(dup.str("msg"), "门牌号【A101】已存在，请重新输入！");
    EXPECT_EQ(dup.str("tbid"), "0");
    EXPECT_EQ(snapshot(), before);
    // The client keeps its change log: the next save sends the same rows with another number.
    s.fldcontent.replace(s.fldcontent.find("'A101'"), 6, "'A102'");
    // The condition is the duplicate test sent along with the fields, so it has to change together
    // with them. Left at A101 it would still find 张三 and refuse the save, although the row itself
    // now says A102. The replacement above covers 6 characters: the four of the number and its two
    // quotes.
    s.condition = "tablecode='A102'";
    Reply ok = saveOwner(*admin, s);
    ASSERT_EQ(ok.str("msg"), "") << ok.raw;
    EXPECT_EQ(items(ok.str("tbid")), fee + ":1.0:|" + fee + ":2.0:");
    // A crafted insert whose test names nothing meets the unique number as the same message.
    s.condition = "houseid<0";
    EXPECT_EQ(saveOwner(*admin, s).str("msg"), "门牌号【A102】已存在，请重新输入！");
    EXPECT_EQ(count("aa_house", "tablecode = 'A102'"), 1);
}

TEST_F(EditMulitTest, AnUpdateAddsChangesAndDeletesItsItems) {
    const std::string fee = chargeItem("物业费", "1.5"), water = chargeItem("水费", "3");
    OwnerSave s = NewOwner(1, "张三", "A101");
    s.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}, {kItemCols, water + ",'2021-06-26',0,0,1,3,''"}};
    const std::string id = saveOwner(*admin, s).str("tbid");
    MemTable fixed;
    // The reply to a save holds the owner's key but not the keys of its items. Edits and deletions
    // name items by housechargeitemid, so these are read back first; sorted by charge item number,
    // the first is the fee and the second the water.
    ASSERT_TRUE(LoadDataset(admin->read("v_aa_housechargeitemlist a", "*", "houseid=" + id, "by_chargeitemno asc"), fixed));
    ASSERT_EQ(fixed.recordCount(), 2);
    const int64_t first = fixed.field("housechargeitemid").asInteger();
    fixed.next();
    const int64_t second = fixed.field("housechargeitemid").asInteger();

    // Clears two fields at once, one with null and one with NULL, so both spellings have to be
    // accepted. The condition names the new number A101-1, the one that must still be free.
    OwnerSave u = OwnerUpdate(1, std::stoll(id), "name='张三丰',tablecode='A101-1',birthday=null,housetypeid=NULL,",
                              "tablecode='A101-1'");
    u.rows.inserts = {{kItemCols, water + ",'2021-07-01',10,10,1,3,'新表'"}};
    // An edit is a pair of a SET list and the key of the item it applies to. Quantity goes from 1
    // to 3 and the remark from empty to 改, which gives the "3.0:改" expected below.
    u.rows.edits = {{"houseid=" + id + ",chargeitemid=" + fee + ",startdate='2021-06-26',startqty=0,endqty=0,qty=3,"
                     "price=1.5,remark='改',sf_smsqty=0",
                     first}};
    // Deletes the old water item while the same request inserts a new one for the same charge
    // item, so the remark 新表 below tells which of the two survived.
    u.rows.deletes = {second};
    Reply r = saveOwner(*admin, u);
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    EXPECT_EQ(scalar("SELECT name || '/' || tablecode FROM aa_house WHERE houseid = " + id), "张三丰/A101-1");
    EXPECT_EQ(items(id), fee + ":3.0:改|" + water + ":1.0:新表");
    // scalar() returns the first row only, so the descending order picks the entry of the update
    // and not the older one of the insert. It carries the new number, and its counts of 1, 1 and 1
    // match the single insert, edit and deletion sent.
    EXPECT_EQ(scalar("SELECT billcode || '/' || opcontent FROM xt_log WHERE billid = " + id + " ORDER BY logid DESC"),
              "A101-1/修改业主资料（固定收费项目：新增1条，修改1条，删除1条）");
    // Deleting it again is no error: it is gone, as the client wanted.
    OwnerSave again = OwnerUpdate(1, std::stoll(id), "");
    // With updateflag "0" and no field content, the request carries nothing but the deletion.
    again.updateflag = "0";
    again.fldcontent = "";
    again.rows.deletes = {second};
    EXPECT_EQ(saveOwner(*admin, again).str("msg"), "");
}

TEST_F(EditMulitTest, AnotherOwnersItemRefusesTheRequestAndNothingIsStored) {
    const std::string fee = chargeItem("物业费", "1.5");
    OwnerSave a = NewOwner(1, "甲", "A1"), b = NewOwner(1, "乙", "B1");
    a.rows.inserts = b.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}};
    const int64_t ownerA = std::stoll(saveOwner(*admin, a).str("tbid"));
    const std::string ownerB = saveOwner(*admin, b).str("tbid");
    // Owner B has a single item, so this query has one possible answer. Had B's save failed,
    // scalar() would give "NO ROW" and stoll would throw, failing the test here.
    const int64_t itemB = std::stoll(scalar("SELECT housechargeitemid FROM aa_housechargeitem WHERE houseid = " + ownerB));
    struct Case {
        const char* what;
        // Each lambda is called on the spot and yields a finished request, since the keys of A and
        // of B's item are known only at run time.
        OwnerSave save;
    } cases[] = {
        {"edit of B's item from A", [&] {
             // The new name and the inserted item would be accepted by themselves. An unchanged
             // snapshot therefore shows that the one foreign key held back the whole request, not
             // just the edit.
             OwnerSave s = OwnerUpdate(1, ownerA, "name='甲改',");
             s.rows.edits = {{"qty=99", itemB}};
             s.rows.inserts = {{kItemCols, fee + ",'2021-07-01',0,0,1,1.5,''"}};
             return s;
         }()},
        {"delete of B's item from A", [&] {
             OwnerSave s = OwnerUpdate(1, ownerA, "name='甲改',");
             s.rows.deletes = {itemB};
             return s;
         }()},
        {"delete of B's item by a new owner", [&] {
             // A new owner has no stored items yet, so no item key in its deletions can be its
             // own.
             OwnerSave s = NewOwner(1, "丙", "");
             s.rows.deletes = {itemB};
             return s;
         }()},
        {"save-and-new from A deleting B's item", [&] {
             OwnerSave s = NewOwner(1, "丁", "");
             // The request inserts a new owner while mTbid still carries A's key. B's item belongs
             // to neither of the two, so the deletion must be refused here as well.
             s.mTbid = ownerA;
             s.rows.deletes = {itemB};
             return s;
         }()},
    };
    const std::string before = snapshot();
    for (const auto& k : cases) {
        Reply r = saveOwner(*admin, k.save);
        EXPECT_NE(r.str("msg"), "") << k.what;
        EXPECT_EQ(r.str("tbid"), "0") << k.what;
        // Compared after each case, so that a change is reported under the request that made it.
        EXPECT_EQ(snapshot(), before) << k.what;
    }
}

TEST_F(EditMulitTest, AFailingItemRollsTheMasterBack) {
    const std::string fee = chargeItem("物业费", "1.5");
    ASSERT_EQ(saveOwner(*admin, NewOwner(1, "张三", "A101")).str("msg"), "");
    const std::string before = snapshot();
    OwnerSave s = NewOwner(1, "王五", "");
    // The first item is complete and the second lacks its charge item. Had the owner, the first
    // item or a used-up owner number been kept, the snapshot would show it.
    s.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}, {"qty,price", "1,3"}};
    EXPECT_NE(saveOwner(*admin, s).str("msg").find("缺少收费项目"), std::string::npos);
    OwnerSave u = OwnerUpdate(1, std::stoll(scalar("SELECT houseid FROM aa_house WHERE tablecode = 'A101'")), "name='改',");
    // The same for an update: the renamed owner and the first item are valid, the second item's
    // date is not. The message must name the column concerned.
    u.rows.inserts = {{kItemCols, fee + ",'2021-06-26',0,0,1,1.5,''"}, {kItemCols, fee + ",'not a date',0,0,1,1.5,''"}};
    EXPECT_NE(saveOwner(*admin, u).str("msg").find("startdate"), std::string::npos);
    // One comparison covers both refused requests, the insert and the update.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(EditMulitTest, TheOperatorsRightsDecide) {
    // Written directly with a fixed key, so the update below has a known target without going
    // through a save.
    exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(50, '张三', 'A50', 0)");
    // The two operators differ only in the code 0101003. The holder can insert but not update, and
    // the other can do neither.
    const int inserter = addOperator("op-ins", "i", {"0101002", "0101003"});
    const int viewer = addOperator("op-view", "v", {"0101002"});
    auto asInserter = LoggedIn(server->baseUrl(), inserter, "i");
    auto asViewer = LoggedIn(server->baseUrl(), viewer, "v");
    EXPECT_EQ(saveOwner(*asInserter, NewOwner(inserter, "新业主", "")).str("msg"), "");
    const std::string refusedUpdate = saveOwner(*asInserter, OwnerUpdate(inserter, 50, "name='改名',")).str("msg");
    EXPECT_EQ(refusedUpdate,
              "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料中添加【修改】权限！");
    EXPECT_NE(saveOwner(*asViewer, NewOwner(viewer, "不该有", "")).str("msg").find("【新增】权限"), std::string::npos);
    EXPECT_EQ(scalar("SELECT name FROM aa_house WHERE houseid = 50"), "张三");
    EXPECT_EQ(count("aa_house", "name = '不该有'"), 0);
    // His own stamp only: a save in the administrator's name is refused.
    OwnerSave forged = NewOwner(1, "冒名", "");
    // The row's content still carries staff 1 while the request is sent as the inserter, who does
    // hold the right to insert. The refusal therefore comes from the mismatch alone.
    forged.op = inserter;
    EXPECT_NE(saveOwner(*asInserter, forged).str("msg").find("当前操作员"), std::string::npos);
    EXPECT_EQ(count("aa_house", "name = '冒名'"), 0);
}

TEST_F(EditMulitTest, InjectionAttemptsChangeNothing) {
    const std::string fee = chargeItem("物业费", "1.5");
    exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(60, '张三', 'A60', 0)");
    exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, qty) VALUES(70, 60, " + fee + ", 1)");
    // Starts from a valid update of owner 60 and lets the caller alter a few fields, so a refusal
    // can only be due to those fields.
    auto body = [&](std::function<void(Json&)> change) {
        Json b = OwnerSaveBody(OwnerUpdate(1, 60, "name='改',"));
        change(b);
        return b;
    };
    std::vector<std::pair<const char*, Json>> attempts = {
        {"SET list", body([](Json& b) { b["fldcontent"] = "name='x' WHERE 1=1; DROP TABLE aa_housechargeitem; --"; })},
        {"SET list reading a password",
         body([](Json& b) { b["fldcontent"] = "name=(SELECT pwd FROM aa_staff WHERE staffid=1)"; })},
        {"condition", body([](Json& b) { b["condition"] = "houseid=60 or 1=1"; })},
        {"check", body([](Json& b) { b["checkfld"] = "1=1) OR (1=1"; })},
        {"detail values", body([&](Json& b) {
             b["insertcnt0"] = "1";
             // The values hold a closing bracket and a second statement, while the column list and
             // the remaining slots keep their ordinary form.
             b["insertdata0"] = {kItemCols, fee + ",'2021-06-26',0,0,1,1.5,'x'); DELETE FROM aa_house; --",
                                 "housechargeitemid=0", "", "housechargeitemid"};
         })},
        {"detail SET list", body([](Json& b) {
             b["editcnt0"] = "1";
             b["editdata0"] = {"qty=1, houseid=(SELECT max(houseid) FROM aa_house)", "housechargeitemid=70",
                               "housechargeitemid=0", "housechargeitemid=70"};
         })},
        {"detail key", body([](Json& b) {
             b["delcnt0"] = "1";
             b["deldata0"] = {"housechargeitemid=70 OR 1=1"};
         })},
        {"detail table", body([](Json& b) { b["detailtbname0"] = "aa_housechargeitem; DROP TABLE aa_house"; })},
        {"master table", body([](Json& b) { b["tbname"] = "aa_house; DELETE FROM aa_staff"; })},
    };
    const std::string before = snapshot();
    for (const auto& [what, b] : attempts) {
        Reply r = admin->post("AA_EditMulit", b);
        // A refusal must still be a regular answer with a message, not a failed request.
        ASSERT_TRUE(r.ok()) << what << ": " << r.raw;
        EXPECT_NE(r.str("msg"), "") << what;
        // The snapshot includes owner names, so a password copied into the name would show here
        // too.
        EXPECT_EQ(snapshot(), before) << what;
    }
    // snapshot() does not read aa_staff, so the request naming that table is checked separately. A
    // fresh account set holds just the administrator.
    EXPECT_EQ(count("aa_staff"), 1);
}
