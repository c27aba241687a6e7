// The staff save's "AA_EditMulit/" bodies, member by member and in order, as
// the server receives them: inserts with their lists and numbering, updates
// with the changed fields only and the stamp, and block 0 of the rights rows
// that the matrix turned its changed cells into.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/basedata/staff/RightsMatrix.h"
#include "client/basedata/staff/StaffSave.h"
#include "client/core/requests/DetailSave.h"
#include "client/core/session/Globals.h"
#include "tests/client/basedata/staff/StaffFixtures.h"
#include "client/core/http/HttpClient.h"
#include "tests/support/client/BodyMembers.h"
#include "tests/support/client/StandInServer.h"

using namespace qv;
using qv::test::Envelope;
using qv::test::Join;
using qv::test::Members;
using qv::test::MembersOf;

namespace {

// A fixed stamp makes the bodies repeatable. On an insert its parts go out as startdate,
// updatetime and updateopid; an update sends the last two only.
const StaffStamp kStamp{QStringLiteral("2021-06-26"), QStringLiteral("2021-06-26 10:00:00"), 7};

// Builds the body from the request and the rights table and reads it back as an ordered list of
// members, so a test can check the order as well as the values.
Members Body(const MasterDetailRequest& r, const MemTable& rights) {
    const RequestBody b = MasterDetailBody(r, rights);
    // The call names no table or request, so what it empties is shared. Clearing after each body
    // keeps one call from leaving anything to the next.
    ClearDeltaBuffers();
    return MembersOf(b.json());
}

std::string Member(const Members& m, const std::string& name) {
    for (const auto& [k, v] : m)
        if (k == name) return v;
    return "<none>";
}

const Members kEnvelope = Envelope();
// The rights block is sent even when no right changed: it names its table and carries three zero
// counts.
const Members kNoRights = {{"detailtbname0", "xt_authoritydetail"}, {"insertcnt0", "0"}, {"editcnt0", "0"}, {"delcnt0", "0"}};

// What the editor's controls show for a loaded member: an empty date control reads "0000-00-00".
StaffForm Shown(StaffForm f) {
    // The form is a copy, so the loaded member keeps its empty dates while the shown one reads as
    // the zero date. An update compares the two, and such a date must go out as null, not as the
    // text of the control.
    for (QString* d : {&f.birthday, &f.entrydate, &f.leavedate})
        if (d->isEmpty()) *d = QString::fromLatin1(staff::kNoDate);
    return f;
}

class StaffSaveBody : public ::testing::Test {
protected:
    // The rights table is filled with no rows but has its columns and is open, which stands for a
    // member without rights. Its change log is empty, so block 0 counts zero unless a test changes
    // it.
    void SetUp() override {
        gAccountId = 1;
        gOperatorId = 7;
        test::RightsRows(rights, {});
    }
    MemTable rights;
};

// With no number typed, the field list still ends in tablecode but the content stops at the
// operator: 14 names against 13 values. In that case billflag is 1, and both condition and checkid
// look for tablecode=''.
TEST_F(StaffSaveBody, ANewMemberWithOnlyANameIsNumberedByTheServer) {
    // A new form starts as a cashier with the other flags off, hence the single 1 among the eight
    // flag values.
    StaffForm f = NewStaffForm(0, {});
    f.name = QStringLiteral("张三");
    f.namecode = QStringLiteral("ZS");
    const Members expected =
        Join(Join(kEnvelope, {{"updateflag", "1"},
                              {"tbcnt", "1"},
                              {"tbname", "aa_staff"},
                              {"fldname", "name,namecode,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,"
                                          "ywy_flag,startdate,updatetime,updateopid,tablecode"},
                              {"fldcontent", "'张三','ZS',0,0,0,0,0,0,1,0,'2021-06-26','2021-06-26 10:00:00',7"},
                              {"condition", "tablecode=''"},
                              {"repeat", "员工编号"},
                              {"tbid", "staffid"},
                              {"checkid", "tablecode=''"},
                              {"checkfld", ""},
                              {"m_tbid", "0"},
                              {"billflag", "1"},
                              {"billid", "3"},
                              {"referbillid", "0"}}),
             kNoRights);
    // Actions 0 and 1 both insert and must give the same body; the update tests use action 2.
    for (int action : {0, 1}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(Body(BuildStaffSave(action, f, {}, 0, kStamp), rights), expected);
    }
}

// The fields follow the fixed order of the insert, not the order in which a case fills them, and
// empty ones are left out. A typed number adds its value at the end of the content, goes into the
// check and turns billflag to 0.
TEST_F(StaffSaveBody, AnInsertTakesEveryFilledFieldInItsOrder) {
    struct Case {
        const char* what;
        std::function<void(StaffForm&)> fill;
        const char* fldname;
        const char* fldcontent;
        const char* condition;
        int billflag;
    } cases[] = {
        {"an area after the position",
         [](StaffForm& f) {
             // The area goes out as departmentid alone, an unquoted number right after job;
             // departmentName has no field in the expected list.
             f.job = QStringLiteral("经理");
             f.departmentId = 4;
             f.departmentName = QStringLiteral("东区");
         },
         "name,job,departmentid,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,ywy_flag,startdate,"
         "updatetime,updateopid,tablecode",
         "'李四','经理',4,0,0,0,0,0,0,1,0,'2021-06-26','2021-06-26 10:00:00',7", "tablecode=''", 1},
        {"a number with a quote",
         [](StaffForm& f) { f.tablecode = QStringLiteral("Y'01"); },
         "name,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,ywy_flag,startdate,updatetime,updateopid,"
         "tablecode",
         "'李四',0,0,0,0,0,0,1,0,'2021-06-26','2021-06-26 10:00:00',7,'Y''01'", "tablecode='Y''01'", 0},
        {"every field and flag",
         [](StaffForm& f) {
             f.name = QStringLiteral("O'Neil");
             f.namecode = QStringLiteral("ON");
             f.phone = QStringLiteral("138");
             f.birthday = QStringLiteral("1980-05-06");
             f.sex = QStringLiteral("女");
             f.place = QStringLiteral("江苏");
             f.education = QStringLiteral("本科");
             f.professional = QStringLiteral("会计");
             f.school = QStringLiteral("南大");
             f.job = QStringLiteral("出纳");
             f.departmentId = 2;
             f.entrydate = QStringLiteral("2020-01-01");
             f.leavedate = QStringLiteral("2021-01-01");
             f.idcard = QStringLiteral("110");
             f.zip = QStringLiteral("210000");
             f.adr = QStringLiteral("中山路");
             f.wxcode = QStringLiteral("wx");
             f.email = QStringLiteral("a@b");
             f.qq = QStringLiteral("123");
             f.remark = QStringLiteral("备'注");
             f.tablecode = QStringLiteral("YG9");
             // Every flag is turned away from its default, so one that is not carried over shows
             // up: sk_flag must read 0 and the other seven 1.
             f.left = f.desktopLogin = f.mobileLogin = f.admin = f.supervisor = f.accountant = f.salesperson = true;
             f.cashier = false;
         },
         "name,namecode,phone,birthday,sex,place,education,professional,school,job,departmentid,entrydate,leavedate,"
         "idcard,zip,adr,wxcode,e_mail,qq,remark,useflag,loginflag_p,loginflag_m,gly_flag,zg_flag,kj_flag,sk_flag,"
         "ywy_flag,startdate,updatetime,updateopid,tablecode",
         "'O''Neil','ON','138','1980-05-06','女','江苏','本科','会计','南大','出纳',2,'2020-01-01','2021-01-01','110',"
         "'210000','中山路','wx','a@b','123','备''注',1,1,1,1,1,1,0,1,'2021-06-26','2021-06-26 10:00:00',7,'YG9'",
         "tablecode='YG9'", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        StaffForm f = NewStaffForm(0, {});
        // Set before the case fills the form, so a case may replace it, as the one with O'Neil
        // does.
        f.name = QStringLiteral("李四");
        k.fill(f);
        const MasterDetailRequest r = BuildStaffSave(0, f, {}, 0, kStamp);
        EXPECT_EQ(r.fldname.toStdString(), k.fldname);
        EXPECT_EQ(r.fldcontent.toStdString(), k.fldcontent);
        EXPECT_EQ(r.condition.toStdString(), k.condition);
        // For an insert the check repeats the condition, with the quote doubled in both: Y'01
        // gives tablecode='Y''01'.
        EXPECT_EQ(r.checkid, r.condition);
        EXPECT_EQ(r.billflag, k.billflag);
    }
}

// An update puts name=value pairs into fldcontent and leaves fldname empty. Other fields go out
// when they differ from the loaded member, but the three dates and the stamp are in each expected
// body. An area taken away becomes NULL.
TEST_F(StaffSaveBody, AnUpdateSendsTheChangedFieldsAndTheStamp) {
    MemTable row;
    test::StaffRow(row);
    const StaffForm loaded = LoadedStaff(row);
    struct Case {
        const char* what;
        std::function<void(StaffForm&)> change;
        const char* fldcontent;
        const char* checkfld;
    } cases[] = {
        {"nothing changed", [](StaffForm&) {},
         "birthday=null,entrydate=null,leavedate=null,updatetime='2021-06-26 10:00:00',updateopid=7", "staffid<0"},
        {"out of the area", [](StaffForm& f) { f.departmentId = 0; },
         "birthday=null,departmentid=NULL,entrydate=null,leavedate=null,updatetime='2021-06-26 10:00:00',updateopid=7",
         "staffid<0"},
        {"a new number and flags",
         [](StaffForm& f) {
             // The loaded number is YG012, so this one counts as changed: it becomes a field and
             // also the duplicate check in checkfld. With the number unchanged, checkfld is
             // staffid<0 instead.
             f.tablecode = QStringLiteral("YG'9");
             f.admin = true;
             f.cashier = false;
             f.birthday = QStringLiteral("1990-02-03");
         },
         "tablecode='YG''9',birthday='1990-02-03',entrydate=null,leavedate=null,gly_flag=1,sk_flag=0,"
         "updatetime='2021-06-26 10:00:00',updateopid=7",
         "tablecode='YG''9'"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The edited form passes through Shown while the comparison uses the plain loaded member,
        // the same difference an untouched editor has.
        StaffForm f = Shown(loaded);
        k.change(f);
        // The 12 passed here is the member's key; it comes back in condition, checkid and m_tbid.
        const Members m = Body(BuildStaffSave(2, f, loaded, 12, kStamp), rights);
        EXPECT_EQ(Member(m, "updateflag"), "2");
        EXPECT_EQ(Member(m, "fldname"), "");
        EXPECT_EQ(Member(m, "fldcontent"), k.fldcontent);
        EXPECT_EQ(Member(m, "condition"), "staffid=12");
        EXPECT_EQ(Member(m, "checkid"), "staffid=12");
        EXPECT_EQ(Member(m, "checkfld"), k.checkfld);
        EXPECT_EQ(Member(m, "m_tbid"), "12");
        EXPECT_EQ(Member(m, "billflag"), "0");
    }
}

// The member row is unchanged, so the rights block carries the real work: two inserts and one
// delete in one body with the update.
TEST_F(StaffSaveBody, TwoRightsMarkedAndOneUnmarkedGoInTheSameRequest) {
    MemTable loadedRights, row;
    test::RightsRows(loadedRights, {{5, "0100402"}, {6, "0101002"}});
    test::StaffRow(row);
    RightsMatrix m;
    ASSERT_TRUE(m.LoadStaffRights(loadedRights));
    m.ShowRightsGroup(0);
    // The first two presses mark 0100403 and 0100404; the third hits the loaded 0100402 and
    // unmarks it. That gives 2 added and 1 removed.
    for (auto [col, r] : {std::pair{3, 4}, {4, 4}, {2, 4}}) {
        m.SelectCell(col, r);
        ASSERT_TRUE(m.Press());
    }
    ASSERT_TRUE(m.HasRightChanges());
    EXPECT_EQ(m.AddedRightCount, 2);
    EXPECT_EQ(m.RemovedRightCount, 1);
    // This has to come before the body is built, because the body reads the change log of the
    // table and knows nothing of the matrix.
    ASSERT_TRUE(m.SyncRightsToDetail(loadedRights));
    const StaffForm loaded = LoadedStaff(row);
    const Members b = Body(BuildStaffSave(2, Shown(loaded), loaded, 12, kStamp), loadedRights);
    EXPECT_EQ(Member(b, "detailtbname0"), "xt_authoritydetail");
    EXPECT_EQ(Member(b, "insertcnt0"), "2");
    // rfind with position 0 tests the beginning only: the code must be the first pair of the row,
    // and what follows it is left open.
    EXPECT_EQ(Member(b, "insertdata0").rfind(R"(["tablecode","'0100403'",)", 0), 0u) << Member(b, "insertdata0");
    EXPECT_EQ(Member(b, "insertdata1").rfind(R"(["tablecode","'0100404'",)", 0), 0u) << Member(b, "insertdata1");
    EXPECT_EQ(Member(b, "editcnt0"), "0");
    EXPECT_EQ(Member(b, "delcnt0"), "1");
    // A delete names the row by its key: 0100402 was loaded with authoritydetailid 5. 0101002, row
    // 6, was not touched and does not appear.
    EXPECT_EQ(Member(b, "deldata0"), R"(["authoritydetailid=5"])");
    // The inserts are numbered from 0, so two of them end at insertdata1.
    EXPECT_EQ(Member(b, "insertdata2"), "<none>");
    // Stored and shown marks agree now; nothing is left to synchronise.
    EXPECT_FALSE(m.HasRightChanges());
    EXPECT_EQ(m.StoredRightMark(1, 3, 4), kRightMark);
    EXPECT_EQ(m.StoredRightMark(1, 2, 4), QString());
}

// The request inserts a new member, but its rights come from the change log of the edited one. So
// one new mark and one removed right are sent, while the untouched 0101002 is not copied.
TEST_F(StaffSaveBody, SaveAndNewFromAnEditedMemberCarriesItsRemovedRightAndOnlyNewMarks) {
    // Editing A (12), holding 0100402 (row 5) and 0101002 (row 6).
    MemTable loadedRights, row;
    test::RightsRows(loadedRights, {{5, "0100402"}, {6, "0101002"}});
    test::StaffRow(row);
    RightsMatrix m;
    ASSERT_TRUE(m.LoadStaffRights(loadedRights));
    m.ShowRightsGroup(0);
    m.SelectCell(2, 4);  // 员工目录 浏览: unmarked
    m.Press();
    m.SelectCell(5, 4);  // 员工目录 删除: marked
    m.Press();
    m.HasRightChanges();
    m.SyncRightsToDetail(loadedRights);
    // The form starts from the loaded member and gets another name and no number, so it is saved
    // as a new member.
    StaffForm b = Shown(LoadedStaff(row));
    b.name = QStringLiteral("王五");
    b.tablecode.clear();
    // Action 0 makes it an insert with updateflag 1, yet m_tbid is 12, because the key of the
    // member being edited is still passed.
    const Members first = Body(BuildStaffSave(0, b, {}, 12, kStamp), loadedRights);
    EXPECT_EQ(Member(first, "updateflag"), "1");
    EXPECT_EQ(Member(first, "m_tbid"), "12");
    EXPECT_EQ(Member(first, "insertcnt0"), "1");
    EXPECT_EQ(Member(first, "insertdata0").rfind(R"(["tablecode","'0100405'",)", 0), 0u) << Member(first, "insertdata0");
    EXPECT_EQ(Member(first, "delcnt0"), "1");
    EXPECT_EQ(Member(first, "deldata0"), R"(["authoritydetailid=5"])");
    // The next member of the same window: the change log goes out again, with no member open.
    EXPECT_FALSE(m.HasRightChanges());
    // Nothing between the two bodies merges the change log of the rights table, so the counts stay
    // at 1 and 1. Only the key passed in differs, which turns m_tbid from 12 to 0.
    const Members second = Body(BuildStaffSave(0, b, {}, 0, kStamp), loadedRights);
    EXPECT_EQ(Member(second, "m_tbid"), "0");
    EXPECT_EQ(Member(second, "insertcnt0"), "1");
    EXPECT_EQ(Member(second, "delcnt0"), "1");
}

// 29 modules times 10 operations make 290 inserts. They are numbered in row then column order, so
// insertdata0 is 0100102 and insertdata289 is 0102911.
TEST_F(StaffSaveBody, AllRightsOfANewMemberAre290Inserts) {
    RightsMatrix m;
    // An open table without rows loads successfully; without that, no mark would be taken and
    // there would be nothing to insert.
    ASSERT_TRUE(m.LoadStaffRights(rights));
    m.ShowRightsGroup(0);
    m.MarkAllRights(true);
    ASSERT_TRUE(m.HasRightChanges());
    EXPECT_EQ(m.AddedRightCount, 290);
    ASSERT_TRUE(m.SyncRightsToDetail(rights));
    StaffForm f = NewStaffForm(0, {});
    f.name = QStringLiteral("张三");
    const Members b = Body(BuildStaffSave(1, f, {}, 0, kStamp), rights);
    EXPECT_EQ(Member(b, "insertcnt0"), "290");
    EXPECT_EQ(Member(b, "insertdata0").rfind(R"(["tablecode","'0100102'",)", 0), 0u) << Member(b, "insertdata0");
    EXPECT_EQ(Member(b, "insertdata289").rfind(R"(["tablecode","'0102911'",)", 0), 0u) << Member(b, "insertdata289");
    EXPECT_EQ(Member(b, "delcnt0"), "0");
}

// Marks that cannot become rights rows (the rows were not read: no
// "tablecode") are not dropped on the way: nothing is sent, the message says
// why, and the marks stay to be seen.
TEST_F(StaffSaveBody, MarksThatCannotBecomeRowsStopTheSaveWithAMessage) {
    // The matrix is loaded from the readable table so that a press can mark a cell; the table
    // handed to the first save is another one, into which the mark cannot be written.
    RightsMatrix m;
    ASSERT_TRUE(m.LoadStaffRights(rights));
    m.ShowRightsGroup(0);
    m.SelectCell(3, 4);
    ASSERT_TRUE(m.Press());
    MemTable unread;
    unread.addField("authoritydetailid", FieldType::Int32);
    unread.open();
    MemTable edit1;
    test::StaffRow(edit1);
    standin::StandInServer s;
    // The reply is set up before the first save, so a request sent by mistake would be answered
    // and change id to 30 instead of failing for want of a reply.
    s.reply("AA_EditMulit", R"({"result":[{"msg":"","tbid":"30"}]})");
    HttpClient http{30000, 5000};
    StaffForm f = NewStaffForm(0, {});
    f.name = QStringLiteral("张三");
    // Starts at 0, so the check after the refused save can tell that no key was written into it.
    int id = 0;
    EXPECT_EQ(SaveStaff(BuildStaffSave(1, f, {}, 0, kStamp), m, unread, edit1, http, id), kRightsNotSavedText);
    EXPECT_TRUE(s.calls("AA_EditMulit").empty()) << "the member is not saved without his rights";
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(m.HasRightChanges()) << "the mark stays";
    EXPECT_EQ(m.RightMark(1, 3, 4), kRightMark);
    // With the rows there, the same marks go out.
    EXPECT_EQ(SaveStaff(BuildStaffSave(1, f, {}, 0, kStamp), m, rights, edit1, http, id), QString());
    // One call in total, counted over both saves, shows again that the first attempt sent nothing.
    // The key of the new member is the tbid of the reply, 30.
    ASSERT_EQ(s.calls("AA_EditMulit").size(), 1u);
    EXPECT_EQ(id, 30);
}

}  // namespace
