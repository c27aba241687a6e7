// The owner save's "AA_EditMulit/" bodies, member by member and in order, as
// the server receives them: inserts with their lists and numbering, updates
// with the changed fields only and the stamp, and block 0 from the fixed
// items' change log.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/basedata/owners/OwnerSave.h"
#include "client/core/requests/DetailSave.h"
#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "tests/support/client/BodyMembers.h"

using namespace qv;
using qv::test::Envelope;
using qv::test::Join;
using qv::test::Members;
using qv::test::MembersOf;

namespace {

// Date, time and operator of the save. An insert uses all three, for startdate, updatetime and
// updateopid; an update sends only the last two. Fixed values keep the expected bodies independent
// of the clock.
const OwnerStamp kStamp{QStringLiteral("2021-06-26"), QStringLiteral("2021-06-26 10:00:00"), 7};

// The fixed items as the editor reads them from "v_aa_housechargeitemlist a": the key first.
void ItemFields(MemTable& t) {
    t.addField("housechargeitemid", FieldType::Int32);
    t.addField("houseid", FieldType::Int32);
    t.addField("chargeitemid", FieldType::Int32);
    t.addField("startdate", FieldType::Date);
    t.addField("enddate", FieldType::Date);
    t.addField("startqty", FieldType::Float);
    t.addField("endqty", FieldType::Float);
    t.addField("qty", FieldType::Float);
    t.addField("price", FieldType::Float);
    t.addField("amt", FieldType::Float);
    t.addField("remark", FieldType::WideString, 255);
    t.addField("sf_smsqty", FieldType::Int32);
    t.addField("sf_smsdate", FieldType::DateTime);
    // From here on the columns are "by_" ones, which serve for display. They sit in the same table
    // as the stored columns, so the save has to leave them out by their prefix.
    t.addField("by_chargeitemno", FieldType::WideString, 50);
    t.addField("by_chargeitemname", FieldType::WideString, 200);
    t.addField("by_chargeflag", FieldType::Int32);
    t.addField("by_cycleflag", FieldType::Int32);
    t.addField("by_stepid", FieldType::Int32);
    t.addField("by_gtflag", FieldType::Int32);
    t.addField("by_gtrate", FieldType::Float);
    t.addField("by_dfrate", FieldType::Float);
    t.addField("by_calcformula", FieldType::WideString, 50);
    t.open();
}

// The items of an owner as read: merged, nothing pending.
void LoadItem(MemTable& t, int key, int house, int chargeItem, double qty) {
    // The columns not set here, such as enddate and remark, stay null. That matters for an edited
    // item, whose set list holds the non-null columns only.
    t.append();
    t.field("housechargeitemid").setInteger(key);
    t.field("houseid").setInteger(house);
    t.field("chargeitemid").setInteger(chargeItem);
    t.field("startdate").setString("2021-01-01");
    t.field("qty").setFloat(qty);
    t.field("price").setFloat(2.5);
    t.field("sf_smsqty").setInteger(0);
    t.field("by_chargeitemno").setString("SF01");
    t.post();
    // Without the merge the row would still be a pending insert and would be counted in
    // insertcnt0.
    t.mergeChangeLog();
}

// An owner as "v_aa_houseList a" gives him back: no dates, a category, an area.
void OwnerRow(MemTable& t) {
    // phone, linkman, the status and all seven dates are declared but never filled, so they load
    // as null. The tests of missing dates build on this.
    for (const char* f : {"name", "namecode", "tablecode", "phone", "sex", "linkman", "wxcode", "idcard", "e_mail", "qq",
                          "remark", "by_housetype", "by_department", "by_housestatus", "by_updateop"})
        t.addField(f, FieldType::WideString, 200);
    for (const char* f : {"houseid", "housetypeid", "departmentid", "housestatusid", "useflag", "updateopid"})
        t.addField(f, FieldType::Int32);
    for (const char* f : {"birthday", "rcvdate", "zxstartdate", "zxenddate", "enterdate", "htstartdate", "htenddate"})
        t.addField(f, FieldType::Date);
    for (const char* f : {"marea", "units", "floors"}) t.addField(f, FieldType::Float);
    t.addField("updatetime", FieldType::DateTime);
    t.open();
    t.append();
    t.field("houseid").setInteger(12);
    t.field("name").setString("王五");
    t.field("namecode").setString("WW");
    t.field("tablecode").setString("A101");
    t.field("sex").setString("男");
    t.field("housetypeid").setInteger(3);
    t.field("by_housetype").setString("住宅");
    t.field("departmentid").setInteger(4);
    t.field("by_department").setString("东区");
    t.field("marea").setFloat(88.5);
    t.field("units").setFloat(2);
    t.field("floors").setFloat(6);
    t.field("useflag").setInteger(0);
    t.post();
    t.mergeChangeLog();
}

// What the editor's controls show for a loaded owner: an empty date control reads "0000-00-00".
OwnerForm Shown(OwnerForm f) {
    // Works on the copy passed by value, so the caller's loaded form keeps its empty dates. The
    // difference between the two, "" against "0000-00-00", is what makes an update send such a
    // date as null.
    for (QString* d : {&f.birthday, &f.rcvdate, &f.zxstartdate, &f.zxenddate, &f.enterdate, &f.htstartdate, &f.htenddate})
        if (d->isEmpty()) *d = QString::fromLatin1(owner::kNoDate);
    return f;
}

// Turns a request and the items' change log into the list of body members. The body has to be
// built before the delta buffers are cleared; clearing them here lets one test build two bodies
// from the same items, as the last test does.
Members Body(const MasterDetailRequest& r, const MemTable& items) {
    const RequestBody b = MasterDetailBody(r, items);
    ClearDeltaBuffers();
    return MembersOf(b.json());
}

// An empty change log still sends its block: the table name and three zero counts, with no data
// members.
const Members kNoItems = {{"detailtbname0", "aa_housechargeitem"}, {"insertcnt0", "0"}, {"editcnt0", "0"}, {"delcnt0", "0"}};

class OwnerSaveBody : public ::testing::Test {
protected:
    // The session globals are shared by the whole process, so each test sets them afresh. The item
    // table belongs to the fixture object, which is new for each test, and starts open and empty:
    // unless a test loads items, its body ends in kNoItems.
    void SetUp() override {
        gAccountId = 1;
        gOperatorId = 7;
        ItemFields(items);
    }
    MemTable items;
};

// tablecode stands last in the column list and has no value of its own: nine columns, eight
// values. billflag 1 goes with that gap, and the condition and checkid both name the empty number.
// Area, units and floors are always sent, here as their fallbacks 0, 1 and 1.
TEST_F(OwnerSaveBody, ANewOwnerWithOnlyANameIsNumberedByTheServer) {
    OwnerForm f;
    f.name = QStringLiteral("王五");
    f.sex.clear();  // the shortest lists: every optional control empty
    const Members expected = Join(Join(Envelope(),
                                       {{"updateflag", "1"},
                                        {"tbcnt", "1"},
                                        {"tbname", "aa_house"},
                                        {"fldname", "name,marea,units,floors,useflag,startdate,updatetime,updateopid,tablecode"},
                                        {"fldcontent", "'王五',0,1,1,0,'2021-06-26','2021-06-26 10:00:00',7"},
                                        {"condition", "tablecode=''"},
                                        {"repeat", "门牌号"},
                                        {"tbid", "houseid"},
                                        {"checkid", "tablecode=''"},
                                        {"checkfld", ""},
                                        {"m_tbid", "0"},
                                        {"billflag", "1"},
                                        {"billid", "2"},
                                        {"referbillid", "0"}}),
                                  kNoItems);
    // Actions 0 and 1 both insert and must give the same body.
    for (int action : {0, 1}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Body(BuildOwnerSave(action, f, {}, 0, kStamp), items), expected);
    }
    // The editor's defaults for a new owner: 男 goes with him.
    const MasterDetailRequest r = BuildOwnerSave(0, NewOwnerForm(0, {}, 0, {}), {}, 0, kStamp);
    // The name is empty here and is simply left out of both lists. Building a save does not refuse
    // it; that is the task of CheckOwner, which has to run first.
    EXPECT_EQ(r.fldname, QStringLiteral("sex,marea,units,floors,useflag,startdate,updatetime,updateopid,tablecode"));
    EXPECT_EQ(r.fldcontent, QStringLiteral("'男',0,1,1,0,'2021-06-26','2021-06-26 10:00:00',7"));
}

// Only the ids of category and area are sent, not their names, and the dates left empty drop out
// of both lists together, so that the columns still match the values.
TEST_F(OwnerSaveBody, AnInsertTakesEveryFilledFieldInItsOrderWithQuotesDoubled) {
    OwnerForm f = NewOwnerForm(3, QStringLiteral("住宅"), 4, QStringLiteral("东区"));
    f.name = QStringLiteral("O'Hara");
    f.namecode = QStringLiteral("OH");
    f.tablecode = QStringLiteral("A'101");
    f.phone = QStringLiteral("138");
    f.sex = QStringLiteral("女");
    f.linkman = QStringLiteral("李'四");
    f.wxcode = QStringLiteral("wx");
    f.idcard = QStringLiteral("110");
    f.birthday = QStringLiteral("1980-05-06");
    f.email = QStringLiteral("a@b");
    f.qq = QStringLiteral("123");
    f.housestatusId = 5;
    f.rcvdate = QStringLiteral("2020-01-01");
    f.htenddate = QStringLiteral("2022-12-31");
    // The numbers go through the same repair as in the checks: the blanks are trimmed, and the
    // floor -1 below is kept because a count may be negative.
    f.marea = QStringLiteral(" 120.5 ");
    f.units = QStringLiteral("2");
    f.floors = QStringLiteral("-1");
    f.remark = QStringLiteral("备'注");
    f.disabled = true;
    const MasterDetailRequest r = BuildOwnerSave(1, f, {}, 0, kStamp);
    EXPECT_EQ(r.fldname, QStringLiteral("name,namecode,phone,housetypeid,sex,linkman,wxcode,idcard,birthday,e_mail,qq,"
                                        "departmentid,housestatusid,rcvdate,htenddate,marea,units,floors,remark,useflag,"
                                        "startdate,updatetime,updateopid,tablecode"));
    // A typed house number fills the last place, after the stamp. The column list thus ends the
    // same way with or without a number, and only the last value and billflag differ.
    EXPECT_EQ(r.fldcontent, QStringLiteral("'O''Hara','OH','138',3,'女','李''四','wx','110','1980-05-06','a@b','123',4,5,"
                                           "'2020-01-01','2022-12-31',120.5,2,-1,'备''注',1,'2021-06-26',"
                                           "'2021-06-26 10:00:00',7,'A''101'"));
    EXPECT_EQ(r.condition, QStringLiteral("tablecode='A''101'"));
    EXPECT_EQ(r.checkid, r.condition);
    EXPECT_EQ(r.billflag, 0) << "a typed number is the owner's own";
    EXPECT_EQ(r.updateflag, QStringLiteral("1"));
}

// These values are written without quotes, so the builder repairs them itself and does not rely on
// CheckOwner having run. Each input is tried on an insert and on an update.
TEST_F(OwnerSaveBody, NumbersThatAreNoPlainDecimalsNeverReachTheLists) {
    OwnerForm f;
    f.name = QStringLiteral("王五");
    const struct {
        const char *area, *unit, *floor, *sent;
    } cases[] = {
        {"nan", "inf", "1e5", "0,1,1"},
        {"-3", "0x10", "12abc", "0,1,1"},
        {"1,5", "", " 7 ", "0,1,7"},
        {"0;drop table aa_house", "1) or (1=1", "2", "0,1,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        f.marea = QString::fromUtf8(c.area);
        f.units = QString::fromUtf8(c.unit);
        f.floors = QString::fromUtf8(c.floor);
        // The commas on both sides pin whole values: without the last one, 0,1,1 would also be
        // found in 0,1,10.
        EXPECT_TRUE(BuildOwnerSave(0, f, {}, 0, kStamp).fldcontent.contains(u',' + QString::fromLatin1(c.sent) + u','));
        MemTable loaded;
        OwnerRow(loaded);
        // The loaded owner has 88.5, 2 and 6, which differ from each expected value in the cases.
        // That is needed because an update sends changed fields only; an equal number would be
        // missing from the set list.
        const QString set = BuildOwnerSave(2, f, LoadedOwner(loaded), 12, kStamp).fldcontent;
        const QStringList parts = QString::fromLatin1(c.sent).split(u',');
        EXPECT_TRUE(set.contains(QStringLiteral("marea=") + parts[0] + u',')) << set.toStdString();
        EXPECT_TRUE(set.contains(QStringLiteral("units=") + parts[1] + u',')) << set.toStdString();
        EXPECT_TRUE(set.contains(QStringLiteral("floors=") + parts[2] + u',')) << set.toStdString();
    }
}

// An update leaves fldname empty and puts column=value pairs into fldcontent. The house number is
// unchanged, so checkfld asks for houseid<0, and m_tbid carries the key of the edited owner.
TEST_F(OwnerSaveBody, AnEditThatChangesNothingStillSendsTheStampAndTheMissingDates) {
    MemTable loaded;
    OwnerRow(loaded);
    const OwnerForm was = LoadedOwner(loaded);
    const Members expected = Join(Join(Envelope(),
                                       {{"updateflag", "2"},
                                        {"tbcnt", "1"},
                                        {"tbname", "aa_house"},
                                        {"fldname", ""},
                                        {"fldcontent", "birthday=null,rcvdate=null,zxstartdate=null,zxenddate=null,"
                                                       "enterdate=null,htstartdate=null,htenddate=null,"
                                                       "updatetime='2021-06-26 10:00:00',updateopid=7"},
                                        {"condition", "houseid=12"},
                                        {"repeat", "门牌号"},
                                        {"tbid", "houseid"},
                                        {"checkid", "houseid=12"},
                                        {"checkfld", "houseid<0"},
                                        {"m_tbid", "12"},
                                        {"billflag", "0"},
                                        {"billid", "2"},
                                        {"referbillid", "0"}}),
                                  kNoItems);
    // The first form is what the controls show, the second what was loaded. They differ in the
    // seven dates only, so these go as null, and the stamp follows.
    EXPECT_EQ(Body(BuildOwnerSave(2, Shown(was), was, 12, kStamp), items), expected);
}

// Each case starts from a copy of the loaded form and changes one or more fields. The result must
// be exactly those fields, in the builder's order and not in the order of the changes: the case
// that sets qq before e_mail still expects e_mail first.
TEST_F(OwnerSaveBody, AnUpdateSendsTheChangedFieldsInTheirOrder) {
    MemTable loaded;
    OwnerRow(loaded);
    OwnerForm was = LoadedOwner(loaded);
    // Dates the owner has, so only the changed ones are sent.
    for (QString* d : {&was.birthday, &was.rcvdate, &was.zxstartdate, &was.zxenddate, &was.enterdate, &was.htstartdate,
                       &was.htenddate})
        *d = QStringLiteral("2020-02-02");
    // The stamp closes each update, which is why the expected parts below end in a comma.
    const QString stamp = QStringLiteral("updatetime='2021-06-26 10:00:00',updateopid=7");
    struct Case {
        const char* what;
        std::function<void(OwnerForm&)> change;
        QString set;
        // Holds for the cases that leave the house number alone. Changing it to B'2 replaces this
        // with the duplicate test tablecode='B''2'.
        QString checkfld = QStringLiteral("houseid<0");
    };
    // A cleared category is sent as NULL, not 0, and an emptied date as null. In the case of the
    // numbers the unit "x" is repaired to 1 before it is compared with the loaded 2, so units=1 is
    // sent; floors did not change and is missing.
    const Case cases[] = {
        {"the name with a quote", [](OwnerForm& f) { f.name = QStringLiteral("王'五"); }, "name='王''五',"},
        {"the house number", [](OwnerForm& f) { f.tablecode = QStringLiteral("B'2"); }, "tablecode='B''2',",
         QStringLiteral("tablecode='B''2'")},
        {"the category cleared", [](OwnerForm& f) { f.housetypeId = 0; }, "housetypeid=NULL,"},
        {"another area, a status", [](OwnerForm& f) { f.departmentId = 9; f.housestatusId = 2; },
         "departmentid=9,housestatusid=2,"},
        {"a date emptied, another changed",
         [](OwnerForm& f) { f.birthday = QString::fromLatin1(owner::kNoDate); f.htenddate = QStringLiteral("2023-01-31"); },
         "birthday=null,htenddate='2023-01-31',"},
        {"the three numbers", [](OwnerForm& f) { f.marea = QStringLiteral("90"); f.units = QStringLiteral("x"); },
         "marea=90,units=1,"},
        {"the remark and the flag", [](OwnerForm& f) { f.remark = QStringLiteral("新"); f.disabled = true; },
         "remark='新',useflag=1,"},
        {"sex and texts", [](OwnerForm& f) { f.sex = QStringLiteral("未知"); f.qq = QStringLiteral("9"); f.email = QStringLiteral("e"); },
         "sex='未知',e_mail='e',qq='9',"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnerForm f = was;
        c.change(f);
        const MasterDetailRequest r = BuildOwnerSave(2, f, was, 12, kStamp);
        EXPECT_EQ(r.fldcontent, c.set + stamp);
        EXPECT_EQ(r.checkfld, c.checkfld);
        EXPECT_EQ(r.updateflag, QStringLiteral("2"));
        EXPECT_EQ(r.condition, QStringLiteral("houseid=12"));
        EXPECT_EQ(r.fldname, QString());
        EXPECT_EQ(r.billflag, 0);
    }
}

// The action decides between insert and update, not the loaded form or the key: action 0 inserts
// although both are given. The key 12 only travels along as m_tbid.
TEST_F(OwnerSaveBody, ASaveAndNewFromAnEditedOwnerInsertsAndNamesTheOwnerThatWasOpen) {
    MemTable loaded;
    OwnerRow(loaded);
    OwnerForm f = Shown(LoadedOwner(loaded));
    // Without this the old number A101 would count as typed: it would be sent as a value, and
    // billflag would be 0.
    f.tablecode.clear();
    const MasterDetailRequest r = BuildOwnerSave(0, f, LoadedOwner(loaded), 12, kStamp);
    EXPECT_EQ(r.updateflag, QStringLiteral("1"));
    EXPECT_EQ(r.mTbid, 12);
    EXPECT_EQ(r.billflag, 1);
    EXPECT_EQ(r.condition, QStringLiteral("tablecode=''"));
}

// One removal, one insert and one edit are made in that order, but the block lists them as insert,
// edit, delete. The owner's own fields stay unchanged, so only the items are of interest in the
// body.
TEST_F(OwnerSaveBody, RemovingOneFixedItemAndAddingAnotherGoInBlockZero) {
    LoadItem(items, 5, 12, 31, 1);
    LoadItem(items, 6, 12, 32, 2);
    // remove() acts on the current row, so the search must have succeeded; otherwise another item
    // would be deleted and the rest of the test would mean nothing.
    ASSERT_TRUE(items.locate({"housechargeitemid"}, {Value{int64_t{5}}}));
    items.remove();
    // Neither the key nor houseid is set, so neither is in the inserted columns; the data carries
    // housechargeitemid=0 as its condition instead. The two "by_" fields are filled on purpose, to
    // show that they are dropped even when they have a value.
    items.append();
    items.field("chargeitemid").setInteger(33);
    items.field("by_chargeitemno").setString("SF03");
    items.field("by_chargeitemname").setString("水费");
    items.field("startdate").setString("2021-06-26");
    items.field("startqty").setFloat(0);
    items.field("endqty").setFloat(0);
    items.field("qty").setFloat(1);
    items.field("price").setFloat(3.5);
    items.field("remark").setString("表'一");
    items.post();
    // And the other one changed: all its non-null columns go, "by_" ones never.
    ASSERT_TRUE(items.locate({"housechargeitemid"}, {Value{int64_t{6}}}));
    items.edit();
    // Only the quantity changes, from 2 to 4, yet the edit data repeats the other stored values,
    // such as price=2.5. The key is left out of the set list and appears only in the conditions.
    items.field("qty").setFloat(4);
    items.post();

    MemTable loaded;
    OwnerRow(loaded);
    const OwnerForm was = LoadedOwner(loaded);
    const Members body = Body(BuildOwnerSave(2, Shown(was), was, 12, kStamp), items);
    // With all three kinds of change the block has seven members: the table name, three counts and
    // three data lists. They come last in the body, after the owner's own members.
    const Members block(body.end() - 7, body.end());
    EXPECT_EQ(block, (Members{{"detailtbname0", "aa_housechargeitem"},
                              {"insertcnt0", "1"},
                              {"insertdata0", R"(["chargeitemid,startdate,startqty,endqty,qty,price,remark","33,'2021-06-26',0,0,1,3.5,'表''一'","housechargeitemid=0","","housechargeitemid"])"},
                              {"editcnt0", "1"},
                              {"editdata0", R"(["houseid=12,chargeitemid=32,startdate='2021-01-01',qty=4,price=2.5,sf_smsqty=0","housechargeitemid=6","housechargeitemid=0","housechargeitemid=6"])"},
                              {"delcnt0", "1"},
                              {"deldata0", R"(["housechargeitemid=5"])"}}));
    // Building a body reads the change log without merging it. If it were merged here, a save
    // refused by the server would lose the item changes on the next try.
    EXPECT_TRUE(items.hasChanges()) << "the change log stays for a save sent again";
    // Sent again (after a refusal): the same block, numbered from 0 again.
    const Members again = Body(BuildOwnerSave(2, Shown(was), was, 12, kStamp), items);
    EXPECT_EQ(Members(again.end() - 7, again.end()), block);
}

}  // namespace
