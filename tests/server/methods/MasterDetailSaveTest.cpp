// "AA_EditMulit/" for owners with their fixed charge items (billid "2"), run on an account set
// of its own: what is refused and that a refusal stores nothing, numbering and duplicates, the
// detail rows' owner, rights, and the log row.
#include <gtest/gtest.h>

#include <functional>

#include "server/methods/MasterDetailSave.h"
#include "server/storage/Store.h"
#include "tests/server/support/EditMulitBodies.h"
#include "tests/server/support/AccountSetTest.h"

using namespace qv;
using namespace qv::server;
using test::FixedItemRows;
using test::NewOwner;
using test::OwnerSave;
using test::OwnerSaveBody;
using test::OwnerUpdate;

namespace {

// Runs SaveMasterDetail on an account set with two owners, 10 and 11, and their four fixed items,
// and judges it by its reply and by what the tables hold afterwards. A test describes a save as an
// OwnerSave, OwnerSaveBody makes the request of it, and the reply's msg is empty when the save was
// stored and holds the refusal otherwise. Refusals are checked by comparing snapshot() before and
// after. The expected keys and numbers follow from the rows SetUp inserts, so a change there
// reaches most tests.
const char* kItemCols = "chargeitemid,startdate,startqty,endqty,qty,price,remark";

// GoogleTest makes a new fixture and runs SetUp for each test, so a test may count on the keys
// below and on numbering that starts at 0001.
class MasterDetailSaveTest : public test::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only; without this check
        // the inserts would run on an account set that was not made ready.
        if (HasFatalFailure()) return;
        // Charge items 101 and 102 are the ones a row may name; the tests use 999 and 0 as ids
        // that must be refused.
        exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price) VALUES(101, '物业费', 'SF101', 1.5),"
             " (102, '水费', 'SF102', 3)");
        // Owner 10 with three fixed items, owner 11 with one.
        exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(10, '张三', 'A101', 0), (11, '李四', 'A102', 0)");
        // Item 1 is the one with a message counter other than 0, so a save that overwrote the
        // counter would show. Item 4 is owner 11's, the foreign item in the tests of ownership.
        exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, qty, price, sf_smsqty) VALUES"
             " (1, 10, 101, 1, 1.5, 2), (2, 10, 102, 1, 3, 0), (3, 10, 101, 2, 1.5, 0), (4, 11, 101, 1, 1.5, 0)");
    }

    // Without an operator the save runs as admin, so the tests of content are not disturbed by
    // missing rights.
    Json save(const OwnerSave& s, const OperatorInfo* op = nullptr) {
        return SaveMasterDetail(*c, op ? *op : admin, OwnerSaveBody(s));
    }
    // Takes a finished body, for tests that alter single members after OwnerSaveBody has built it.
    Json save(const Json& body) { return SaveMasterDetail(*c, admin, body); }
    // Everything the tests look at, as one text.
    std::string snapshot() {
        // The ifnull calls matter: joining NULL with || gives NULL, and group_concat leaves NULLs
        // out, so an owner without a name would vanish from the text. Columns not named here, such
        // as price or marea, do not show in it; a test that depends on them must query them
        // itself.
        return scalar("SELECT group_concat(houseid || ':' || ifnull(name, '') || ':' || ifnull(tablecode, ''), '|') "
                      "FROM aa_house") +
               "#" +
               scalar("SELECT group_concat(housechargeitemid || ':' || houseid || ':' || chargeitemid || ':' || qty, '|') "
                      "FROM aa_housechargeitem") +
               "#" + std::to_string(count("xt_log"));
    }

};

// A save that is accepted as it stands: the empty house number asks the server for one, and both
// rows name existing charge items. Each row is a pair, the column list and the values in the same
// order.
OwnerSave OwnerWithTwoItems() {
    OwnerSave s = NewOwner(1, "王五", "");
    s.rows.inserts = {{kItemCols, "101,'2021-06-26',0,0,1,1.5,''"}, {kItemCols, "102,'2021-06-26',5,5,1,3,'水表'"}};
    return s;
}

}  // namespace

// Each case spoils one thing in a body that is otherwise good and expects a certain piece of the
// refusal, so that a case refused for some other reason fails the test.
TEST_F(MasterDetailSaveTest, RefusedRequestsStoreNothing) {
    using Change = std::function<void(Json&)>;
    // Both helpers return a function that is called later in the loop, hence the capture by copy:
    // a reference to these parameters would dangle by then.
    auto member = [](const char* name, const char* value) -> Change { return [=](Json& b) { b[name] = value; }; };
    // Replaces a whole row of the block. Its five texts are, in the cases below, the columns, the
    // values, the duplicate test, an empty one and the key column.
    auto row = [](const char* name, std::vector<std::string> items) -> Change {
        return [=](Json& b) { b[name] = items; };
    };
    struct Case {
        const char* what;
        Change change;
        const char* expected;  // part of the refusal
    } cases[] = {
        {"a pairing that does not exist", member("billid", "4"), "不支持"},
        {"no pairing", member("billid", "1"), "不支持"},
        {"another master", member("tbname", "aa_staff"), "不符"},
        {"a view as master", member("tbname", "v_aa_houselist"), "不符"},
        {"another detail table", member("detailtbname0", "xt_authoritydetail"), "不符"},
        {"another key", member("tbid", "staffid"), "主键字段"},
        {"two blocks", member("tbcnt", "2"), "tbcnt"},
        {"unknown kind of save", member("updateflag", "3"), "updateflag"},
        {"a key written by the client", member("fldname", "houseid,name,marea,units,floors,useflag,startdate,updatetime,"
                                                            "updateopid,tablecode"),
         "由服务器生成"},
        {"a counter of the server", member("fldname", "ht_smsqty,marea,units,floors,useflag,startdate,updatetime,"
                                                        "updateopid,tablecode"),
         "由服务器设定"},
        {"statement after the values",
         member("fldcontent", "'x'); DELETE FROM aa_house; --',0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1"),
         "无法识别"},
        {"an unquoted word as area", member("fldcontent", "'x',nan,1,1,0,'2021-06-26','2021-06-26 10:00:00',1"), "无法识别"},
        {"a text as area", member("fldcontent", "'x','abc',1,1,0,'2021-06-26','2021-06-26 10:00:00',1"), "marea"},
        {"a sub-select as value", member("fldcontent", "'x',(select pwd from aa_staff),1,1,0,'2021-06-26','2021-06-26',1"),
         "无法识别"},
        {"another operator's stamp", member("fldcontent", "'x',0,1,1,0,'2021-06-26','2021-06-26 10:00:00',7"), "当前操作员"},
        {"numbering without the code column last", member("fldname", "name,marea,units,floors,useflag,startdate,"
                                                                       "tablecode,updatetime,updateopid"),
         "自动编号"},
        {"no number asked for and none given", member("billflag", "0"), "个数不一致"},
        {"a duplicate test reading staff", member("condition", "exists (select 1 from aa_staff x where x.pwd is not null)"),
         "不能读取"},
        {"fixed item with charge item 0", row("insertdata1", {kItemCols, "0,'2021-06-26',0,0,1,3,''", "housechargeitemid=0", "",
                                                              "housechargeitemid"}),
         "缺少收费项目"},
        {"fixed item without charge item", row("insertdata1", {"qty,price", "1,3", "housechargeitemid=0", "", "housechargeitemid"}),
         "缺少收费项目"},
        {"fixed item of an unknown charge item",
         row("insertdata1", {kItemCols, "999,'2021-06-26',0,0,1,3,''", "housechargeitemid=0", "", "housechargeitemid"}),
         "收费项目不存在"},
        {"a fixed item's duplicate test reading staff",
         row("insertdata1", {kItemCols, "102,'2021-06-26',0,0,1,3,''", "exists (select 1 from aa_staff x where x.staffid=1)", "",
                             "housechargeitemid"}),
         "不能读取"},
        {"a statement in a fixed item's value",
         row("insertdata1", {kItemCols, "102,'2021-06-26',0,0,1,3,'');DROP TABLE aa_house;--", "housechargeitemid=0", "",
                             "housechargeitemid"}),
         "无法识别"},
        {"a fixed item row of another key", row("insertdata1", {kItemCols, "102,'2021-06-26',0,0,1,3,''", "houseid=0", "",
                                                                "houseid"}),
         "主键字段"},
        {"an unknown detail column", row("insertdata1", {"chargeitemid,nosuch", "102,1", "housechargeitemid=0", "",
                                                         "housechargeitemid"}),
         "不存在"},
        {"values and columns differ", row("insertdata1", {kItemCols, "102,'2021-06-26'", "housechargeitemid=0", "",
                                                          "housechargeitemid"}),
         "个数不一致"},
        {"a delete from a new owner", [](Json& b) { b["delcnt0"] = "1"; b["deldata0"] = {"housechargeitemid=4"}; }, "已保存"},
        {"an edit from a new owner",
         [](Json& b) {
             // The count is set together with the row it announces. Item 4 is owner 11's, and an
             // owner who is just being inserted has no stored items that could be edited.
             b["editcnt0"] = "1";
             b["editdata0"] = {"qty=9", "housechargeitemid=4", "housechargeitemid=0", "housechargeitemid=4"};
         },
         "已保存"},
        {"a delete of every row", [](Json& b) { b["delcnt0"] = "1"; b["deldata0"] = {"housechargeitemid=1 or 1=1"}; },
         "条件不正确"},
        {"a block row missing", [](Json& b) { b.erase("insertdata1"); }, "insertdata1"},
    };
    // Taken once for all cases: whatever a refused save left behind would also fail the cases
    // after it, so the first failure is the one to look at.
    const std::string before = snapshot();
    for (const auto& k : cases) {
        // Built anew for each case, so that the changes do not add up.
        Json body = OwnerSaveBody(OwnerWithTwoItems());
        k.change(body);
        Json reply = save(body);
        const std::string msg = reply["msg"].get<std::string>();
        EXPECT_NE(msg.find(k.expected), std::string::npos) << k.what << " → " << msg;
        // A refusal still carries a tbid, the text "0", which cannot be taken for a new owner's
        // key.
        EXPECT_EQ(reply["tbid"], "0") << k.what;
        EXPECT_EQ(snapshot(), before) << k.what;
    }
    // The unchanged body is stored: the cases failed for their change only.
    EXPECT_EQ(save(OwnerWithTwoItems())["msg"], "");
}

// The first row claims owner 11, item key 4 and a counter of 9. It must end up under the new owner
// with counter 0, and owner 11's item 4 must stay as it was.
TEST_F(MasterDetailSaveTest, AnInsertIsNumberedAndItsItemsBelongToIt) {
    OwnerSave s = OwnerWithTwoItems();
    // Whatever a row says about its key, its owner and the message counter, the server decides.
    s.rows.inserts[0] = {"houseid,housechargeitemid,chargeitemid,qty,price,sf_smsqty", "11,4,101,1,1.5,9"};
    Json reply = save(s);
    ASSERT_EQ(reply["msg"], "") << reply.dump();
    const std::string id = reply["tbid"].get<std::string>();
    // SetUp's highest owner is 11, so a larger key shows that a new owner was made and no existing
    // one was reused.
    ASSERT_GT(std::stoll(id), 11);
    EXPECT_EQ(scalar("SELECT tablecode || '/' || name || '/' || updateopid FROM aa_house WHERE houseid = " + id), "YZ0001/王五/1");
    EXPECT_EQ(count("aa_housechargeitem", "houseid = " + id), 2);
    EXPECT_EQ(scalar("SELECT sf_smsqty FROM aa_housechargeitem WHERE houseid = " + id + " AND chargeitemid = 101"), "0");
    EXPECT_EQ(scalar("SELECT remark FROM aa_housechargeitem WHERE houseid = " + id + " AND chargeitemid = 102"), "水表");
    EXPECT_EQ(count("aa_housechargeitem", "houseid = 11"), 1) << "owner 11 kept its one item";
    // The log row names the new owner by key and number, and its text counts the detail rows by
    // kind, here two inserted.
    EXPECT_EQ(scalar("SELECT logflag || '/' || billid || '/' || billcode || '/' || opid || '/' || opcontent FROM xt_log"),
              "1/" + id + "/YZ0001/1/新增业主资料（固定收费项目：新增2条）");
    // The next one runs on; a typed number is kept as typed.
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE houseid = " + save(NewOwner(1, "赵六", ""))["tbid"].get<std::string>()),
              "YZ0002");
    // SQL writes a quote inside a text as two, so B''201 must be stored as B'201, with one quote
    // and without a number from the sequence.
    Json typed = save(NewOwner(1, "孙七", "B''201"));
    ASSERT_EQ(typed["msg"], "");
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE houseid = " + typed["tbid"].get<std::string>()), "B'201");
}

// With the limit switched on, the area's billmark goes between YZ and the digits, and each area
// counts for itself: area 7 gets YZD0001, area 8 YZX0001, area 7 again YZD0002, and an owner
// without an area YZ0001. The cases must run in this order.
TEST_F(MasterDetailSaveTest, AreasWithTheirOwnSequences) {
    exec("UPDATE xt_billconfig SET departmentlimit = 1 WHERE billtype = '业主'");
    exec("INSERT INTO aa_department(departmentid, name, billmark) VALUES(7, '东区', 'D'), (8, '西区', 'X')");
    struct Case {
        const char* area;  // "" none
        const char* code;
    } cases[] = {{"7", "YZD0001"}, {"8", "YZX0001"}, {"7", "YZD0002"}, {"", "YZ0001"}};
    for (const auto& k : cases) {
        const std::string area = k.area;
        // The extra column and its value go in as matching pieces, such as "departmentid," and
        // "7,", each with its own comma. No area leaves both out.
        OwnerSave s = area.empty() ? NewOwner(1, "业主", "") : NewOwner(1, "业主", "", "departmentid,", area + ",");
        Json reply = save(s);
        ASSERT_EQ(reply["msg"], "") << reply.dump();
        EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE houseid = " + reply["tbid"].get<std::string>()), k.code);
    }
}

TEST_F(MasterDetailSaveTest, DuplicateHouseNumbersGetTheCaption) {
    // The cases keep pointers into this text through c_str(), so it must outlive them. A101 is
    // owner 10's number.
    const std::string dup = "门牌号【A101】已存在，请重新输入！";
    struct Case {
        const char* what;
        OwnerSave save;
        const char* expected;
    } cases[] = {
        {"insert tested by its condition", NewOwner(1, "新", "A101"), dup.c_str()},
        {"insert whose condition tests nothing",
         [] {
             // The client's own duplicate test is emptied here, yet the same caption is expected:
             // the server must find the double number without help from the request.
             OwnerSave s = NewOwner(1, "新", "A101");
             s.condition = "";
             return s;
         }(),
         dup.c_str()},
        {"update to another owner's number", OwnerUpdate(1, 11, "tablecode='A101',", "tablecode='A101'"), dup.c_str()},
        {"update to it with the test left out", OwnerUpdate(1, 11, "tablecode='A101',"), dup.c_str()},
        {"update keeping its own number", OwnerUpdate(1, 10, "tablecode='A101',", "tablecode='A101'"), ""},
        {"update to a free number", OwnerUpdate(1, 11, "tablecode='A103',", "tablecode='A103'"), ""},
    };
    // The whole message is compared, not a part of it. The cases share one account set: the
    // refused ones must leave owner 11 at A102 until the last one moves it to A103.
    for (const auto& k : cases) EXPECT_EQ(save(k.save)["msg"], k.expected) << k.what;
    EXPECT_EQ(count("aa_house", "tablecode = 'A101'"), 1);
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE houseid = 11"), "A103");
}

// One save with all three kinds of detail change. The inserted row claims owner 11 but must go to
// owner 10, the open one, and the edited row sends a counter of 0 that must not replace the stored
// 2.
TEST_F(MasterDetailSaveTest, AnUpdateWithItsItemsAddedChangedAndDeleted) {
    // NULL is accepted in either case, and the list ends in a comma, as do the other SET lists
    // here that change a master column.
    OwnerSave s = OwnerUpdate(1, 10, "name='张三丰',birthday=null,housetypeid=NULL,marea=88.5,");
    // The client sends every non-null column of an edited row, its owner and counter included.
    s.rows.inserts = {{"houseid," + std::string(kItemCols), "11,102,'2021-07-01',3,3,1,3,'新'"}};
    // An edit is a pair, the SET list and the key of the item it changes.
    s.rows.edits = {{"houseid=10,chargeitemid=101,qty=5,price=2,remark='改',sf_smsqty=0", 1}};
    s.rows.deletes = {2, 99};  // 99 is gone already
    Json reply = save(s);
    ASSERT_EQ(reply["msg"], "") << reply.dump();
    EXPECT_EQ(reply["tbid"], "10");
    EXPECT_EQ(scalar("SELECT name || '/' || marea || '/' || ifnull(birthday, 'null') FROM aa_house WHERE houseid = 10"),
              "张三丰/88.5/null");
    // The inner ORDER BY gives group_concat a fixed order. Item 1 has the new quantity and its old
    // counter, 2 is deleted, 3 is untouched, and the added one is 5, the next key after SetUp's 4.
    EXPECT_EQ(scalar("SELECT group_concat(housechargeitemid || ':' || chargeitemid || ':' || qty || ':' || sf_smsqty, '|') "
                     "FROM (SELECT * FROM aa_housechargeitem WHERE houseid = 10 ORDER BY housechargeitemid)"),
              "1:101:5.0:2|3:101:2.0:0|5:102:1.0:0")
        << "the counter stays the server's";
    EXPECT_EQ(count("aa_housechargeitem", "houseid = 11"), 1);
    // The deletes are counted as asked for: item 99 did not exist, yet the log says two.
    EXPECT_EQ(scalar("SELECT billcode || '/' || opcontent FROM xt_log WHERE billid = 10"),
              "A101/修改业主资料（固定收费项目：新增1条，修改1条，删除2条）");
}

// An item of another owner, or one that is gone, refuses an edit, whereas a delete of a missing
// item passes in the test above.
TEST_F(MasterDetailSaveTest, AnotherOwnersItemRefusesTheWholeSave) {
    struct Case {
        const char* what;
        // The braces hold the inserts, the edits and the deletes, in that order.
        FixedItemRows rows;
    } cases[] = {
        {"edit of owner 11's item", {{}, {{"qty=9", 4}}, {}}},
        {"delete of owner 11's item", {{}, {}, {4}}},
        {"moving an own item to owner 11", {{}, {{"houseid=11,qty=9", 1}}, {}}},
        {"an own row's key naming owner 11's item", {{}, {{"housechargeitemid=4,qty=9", 1}}, {}}},
        {"edit of an item that is gone", {{}, {{"qty=9", 99}}, {}}},
        {"an edit setting no charge item", {{}, {{"chargeitemid=0", 1}}, {}}},
        {"an edit adding to its value", {{}, {{"qty=qty+1", 1}}, {}}},
    };
    const std::string before = snapshot();
    for (const auto& k : cases) {
        // The wrong row travels with a new owner name and, below, a good insert. Were the save
        // stored in part, the name or the extra item would show in the snapshot.
        OwnerSave s = OwnerUpdate(1, 10, "name='改名',");
        s.rows = k.rows;
        s.rows.inserts.push_back({kItemCols, "102,'2021-07-01',0,0,1,3,''"});
        EXPECT_NE(save(s)["msg"], "") << k.what;
        EXPECT_EQ(snapshot(), before) << k.what;
    }
}

TEST_F(MasterDetailSaveTest, SaveAndNewInEditModeChangesTheOwnerThatWasOpen) {
    // Editing owner 10, the user deleted item 3, added an item, and chose "保存新增(&S)".
    OwnerSave s = NewOwner(1, "新业主", "");
    // The key of the owner that was open. The save inserts a new owner, but its deletes are meant
    // for this one, so two owners are touched: the added item goes to the new one, and owner 10
    // keeps two of its three.
    s.mTbid = 10;
    s.rows.inserts = {{kItemCols, "102,'2021-07-01',0,0,1,3,''"}};
    s.rows.deletes = {3};
    Json reply = save(s);
    ASSERT_EQ(reply["msg"], "") << reply.dump();
    const std::string id = reply["tbid"].get<std::string>();
    EXPECT_NE(id, "10");
    EXPECT_EQ(count("aa_housechargeitem", "houseid = " + id), 1);
    EXPECT_EQ(count("aa_housechargeitem", "houseid = 10"), 2);
    EXPECT_EQ(count("aa_housechargeitem", "housechargeitemid = 3"), 0);
    EXPECT_EQ(scalar("SELECT name FROM aa_house WHERE houseid = 10"), "张三") << "owner 10 is not updated";
    // Even then an item of a third owner is refused.
    s.rows.deletes = {4};
    // Item 4 is owner 11's, neither the new owner nor the open one, so the exception for the open
    // owner does not cover it.
    EXPECT_NE(save(s)["msg"], "");
    EXPECT_EQ(count("aa_housechargeitem", "housechargeitemid = 4"), 1);
}

// Inserting takes right 0101003 and updating 0101004. Touching the items of a stored owner counts
// as an update, even if the master is left alone or the save itself inserts.
TEST_F(MasterDetailSaveTest, RightsOfInsertAndUpdate) {
    OperatorInfo inserter, updater, none;
    for (OperatorInfo* op : {&inserter, &updater, &none}) {
        // The bodies below are stamped for operator 1, and a stamp that is not the current
        // operator's is refused for that reason. All three therefore share the id and the login
        // flags and differ in their rights only.
        op->staffId = 1;
        op->inService = op->desktopLogin = true;
    }
    inserter.rights = {"0101003"};
    updater.rights = {"0101004"};
    // An insert that also deletes item 3 from owner 10: the right to insert is not enough for it.
    OwnerSave withDelete = NewOwner(1, "新业主", "");
    withDelete.mTbid = 10;
    withDelete.rows.deletes = {3};
    OwnerSave detailOnly = OwnerUpdate(1, 10, "");
    // Update flag 0 with an empty SET list is a save of the detail rows alone.
    detailOnly.updateflag = "0";
    detailOnly.fldcontent = "";
    detailOnly.rows.deletes = {3};
    struct Case {
        const char* what;
        const OperatorInfo* op;
        OwnerSave save;
        const char* refusal;  // "" stored
    } cases[] = {
        {"insert without 0101003", &updater, NewOwner(1, "a", ""), "【新增】"},
        {"update without 0101004", &inserter, OwnerUpdate(1, 10, "name='b',"), "【修改】"},
        {"detail-only save without 0101004", &inserter, detailOnly, "【修改】"},
        {"save-and-new deleting an item without 0101004", &inserter, withDelete, "【修改】"},
        {"nothing at all", &none, NewOwner(1, "a", ""), "【新增】"},
        {"insert with 0101003", &inserter, NewOwner(1, "c", ""), ""},
        {"update with 0101004", &updater, OwnerUpdate(1, 11, "name='d',"), ""},
    };
    for (const auto& k : cases) {
        const std::string msg = save(k.save, k.op)["msg"].get<std::string>();
        if (std::string(k.refusal).empty()) {
            EXPECT_EQ(msg, "") << k.what;
        } else {
            // rfind with position 0 looks at the start only, so this asks whether the message
            // begins with the text.
            EXPECT_EQ(msg.rfind("操作被阻止！", 0), 0u) << k.what << " → " << msg;
            EXPECT_NE(msg.find(k.refusal), std::string::npos) << k.what << " → " << msg;
        }
    }
    EXPECT_EQ(count("aa_house", "name IN ('a', 'b')"), 0);
    // Two of the refused saves wanted to delete item 3, so it must still be there.
    EXPECT_EQ(count("aa_housechargeitem", "housechargeitemid = 3"), 1);
    EXPECT_EQ(count("aa_house", "name IN ('c', 'd')"), 2);
}

// Both saves have a good master and one bad detail row. Master, good rows, log row and number must
// all go back together.
TEST_F(MasterDetailSaveTest, AFailingItemTakesTheMasterAndItsNumberBack) {
    OwnerSave s = OwnerWithTwoItems();
    // Charge item 0 spoils the second row only; the first remains good and must not be stored
    // either.
    s.rows.inserts[1].second = "0,'2021-06-26',5,5,1,3,''";
    const std::string before = snapshot();
    EXPECT_NE(save(s)["msg"], "");
    OwnerSave u = OwnerUpdate(1, 10, "name='不该保存',");
    u.rows.edits = {{"qty=7", 1}};
    // Charge item 999 does not exist, so the new name and the edit of item 1 must be undone with
    // this row.
    u.rows.inserts = {{kItemCols, "999,'2021-06-26',0,0,1,3,''"}};
    EXPECT_NE(save(u)["msg"], "");
    EXPECT_EQ(snapshot(), before);
    // The number given to the refused insert was taken back with it.
    Json ok = save(OwnerWithTwoItems());
    // Had the refused insert used up its number, this owner would get YZ0002.
    ASSERT_EQ(ok["msg"], "");
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_house WHERE houseid = " + ok["tbid"].get<std::string>()), "YZ0001");
}

// An update must name the open owner in its condition and nothing wider, the owner must exist, and
// the SET list may hold plain constants only: no sub-select, no second statement, no sum with a
// column.
TEST_F(MasterDetailSaveTest, UpdatesNameTheOwnerThatWasOpenAndNoOther) {
    struct Case {
        const char* what;
        OwnerSave save;
        const char* expected;  // part of the refusal
    } cases[] = {
        {"condition of another owner",
         [] {
             // The condition names owner 11 while owner 10 is open; the two must agree.
             OwnerSave s = OwnerUpdate(1, 10, "name='x',");
             s.condition = "houseid=11";
             return s;
         }(),
         "修改条件"},
        {"condition of every owner",
         [] {
             OwnerSave s = OwnerUpdate(1, 10, "name='x',");
             s.condition = "houseid=10 or 1=1";
             return s;
         }(),
         "修改条件"},
        {"an owner that is gone", OwnerUpdate(1, 55, "name='x',"), "不存在"},
        {"no owner open", OwnerUpdate(1, 0, "name='x',"), "不存在"},
        {"a master change without update flag 2",
         [] {
             // The flag announces no master change while a SET list is still sent. Such a body is
             // refused, not stored with the list ignored.
             OwnerSave s = OwnerUpdate(1, 10, "name='x',");
             s.updateflag = "0";
             return s;
         }(),
         "updateflag"},
        {"a SET list reading the password", OwnerUpdate(1, 10, "name=(select pwd from aa_staff where staffid=1),"), "无法识别"},
        {"a SET list with a second statement", OwnerUpdate(1, 10, "name='x' where 1=1; DELETE FROM aa_house; --',"), "无法识别"},
        {"a SET list adding to a column", OwnerUpdate(1, 10, "marea=marea+1,"), "常量"},
    };
    const std::string before = snapshot();
    for (const auto& k : cases) {
        const std::string msg = save(k.save)["msg"].get<std::string>();
        EXPECT_NE(msg.find(k.expected), std::string::npos) << k.what << " → " << msg;
    }
    // Compared once after all cases, so a difference here does not tell which case caused it.
    EXPECT_EQ(snapshot(), before);
}

// The same save is sent twice, first without any detail change and then with one edit. Both
// succeed, but only the second may write a log row.
TEST_F(MasterDetailSaveTest, ADetailOnlySaveChangesNoMasterColumnAndLogsOnlyChanges) {
    OwnerSave s = OwnerUpdate(1, 10, "");
    s.updateflag = "0";
    s.fldcontent = "";
    Json reply = save(s);
    EXPECT_EQ(reply["msg"], "");
    EXPECT_EQ(count("xt_log"), 0) << "nothing changed, nothing logged";
    s.rows.edits = {{"qty=4", 2}};
    EXPECT_EQ(save(s)["msg"], "");
    EXPECT_EQ(scalar("SELECT qty FROM aa_housechargeitem WHERE housechargeitemid = 2"), "4.0");
    // SetUp gives owner 10 no updatetime, and scalar shows a NULL as the text "NULL", so this
    // proves that the save did not stamp the master.
    EXPECT_EQ(scalar("SELECT updatetime FROM aa_house WHERE houseid = 10"), "NULL");
    EXPECT_EQ(scalar("SELECT opcontent FROM xt_log"), "修改业主固定收费项目（固定收费项目：修改1条）");
}
