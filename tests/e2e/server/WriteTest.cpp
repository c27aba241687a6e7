// "AA_Insert1/", "AA_Update1/", "AA_Delete1/": duplicate tests, numbering, rights, owners,
// references, and all-or-nothing.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {
// The value lists that go with these fields must have six values in this order; a different number
// is refused.
const char* kAreaFields = "name,namecode,controller,billmark,remark,useflag";
}

TEST_F(E2eTest, InsertAnswersTheKeyAndRefusesADuplicate) {
    // After the values come the duplicate test as an SQL condition, the label for the message and
    // the key column, whose new value comes back as mytbid.
    Reply r = admin->insert("aa_department", kAreaFields, "'东区','DQ','张三','D','',0", "name='东区'", "名称",
                            "departmentid");
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    const std::string id = r.str("mytbid");
    EXPECT_EQ(scalar("SELECT name || '/' || controller FROM aa_department WHERE departmentid = " + id), "东区/张三");
    // The other columns differ from the first row. The condition on the name decides alone whether
    // the row is a duplicate.
    Reply again = admin->insert("aa_department", kAreaFields, "'东区','','','','',0", "name='东区'", "名称",
                                "departmentid");
    // The message is put together from the request: the label argument gives 名称 and the tested
    // value gives 东区.
    EXPECT_NE(again.str("msg").find("名称【东区】已存在"), std::string::npos) << again.str("msg");
    EXPECT_EQ(count("aa_department", "name = '东区'"), 1);
    // Quotes arrive doubled and are stored once.
    Reply quoted = admin->insert("aa_phrase", "name,namecode,defaultflag,useflag", "'it''s','',1,0", "name='it''s'",
                                 "短信", "phraseid");
    ASSERT_EQ(quoted.str("msg"), "");
    // The quote was doubled both in the value list and in the duplicate test. Here the stored text
    // has a single one.
    EXPECT_EQ(scalar("SELECT name FROM aa_phrase WHERE phraseid = " + quoted.str("mytbid")), "it's");
}

TEST_F(E2eTest, InsertNumbersTheCodeUniquelyAndNeverAgain) {
    // Twelve fields, but the value lists below have eleven values: tablecode comes last and is
    // filled by the server.
    const char* fields = "name,price,chargeflag,cycleflag,gtflag,gtrate,dfrate,useflag,startdate,updatetime,updateopid,tablecode";
    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) {
        // Three rows with the same name are accepted, because the duplicate test is on the code
        // and not on the name.
        Reply r = admin->insert("aa_chargeitem", fields, "'物业费',1.5,0,1,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1",
                                "tablecode=''", "收费编号", "chargeitemid", 1, 1);
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        codes.push_back(scalar("SELECT tablecode FROM aa_chargeitem WHERE chargeitemid = " + r.str("mytbid")));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"SF001", "SF002", "SF003"}));
    // Deletes the row with the highest number, the case in which a number taken from the remaining
    // rows would be given out twice.
    ASSERT_EQ(admin->remove("aa_chargeitem", "tablecode='SF003'").str("msg"), "");
    Reply next = admin->insert("aa_chargeitem", fields, "'水费',2,1,5,0,1,1,0,'2021-06-26','2021-06-26 10:00:00',1",
                               "tablecode=''", "收费编号", "chargeitemid", 1, 1);
    // The rows left end at SF002, so highest plus one would give SF003 again. SF004 shows that the
    // numbering remembers what it has given out.
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_chargeitem WHERE chargeitemid = " + next.str("mytbid")), "SF004");
    // The field list must end with the code column the numbering fills.
    Reply bad = admin->insert("aa_chargeitem", "name,tablecode,price", "'x',1", "", "收费编号", "chargeitemid", 1, 1);
    // There is one value too few, as in a numbered insert, but the code column stands in the
    // middle, so the values cannot be matched to their fields.
    EXPECT_NE(bad.str("msg"), "");
}

TEST_F(E2eTest, InsertChecksColumnsValuesAndTheKeyName) {
    // Each row has one mistake: too few values, an unknown column, a written key, a flag that is
    // no number, a key of another name and a text of 60 characters.
    struct Case {
        std::string fields, values, key, expected;
    } cases[] = {
        {"name,namecode,defaultflag,useflag", "'a','',0", "housestatusid", "个数不一致"},
        {"name,nosuch,defaultflag,useflag", "'a','',0,0", "housestatusid", "不存在"},
        {"housestatusid,name", "5,'a'", "housestatusid", "不能写入"},
        {"name,defaultflag", "'a','yes'", "housestatusid", "defaultflag"},
        {"name,defaultflag", "'a',0", "stepid", "主键"},
        {"name,namecode", "'" + std::string(60, 'x') + "',''", "housestatusid", "太长"},
    };
    const int64_t before = count("aa_housestatus");
    for (const auto& k : cases) {
        // The duplicate test is left empty, so the refusals come from the checks of columns,
        // values and key name.
        Reply r = admin->insert("aa_housestatus", k.fields, k.values, "", "状态", k.key);
        EXPECT_NE(r.str("msg").find(k.expected), std::string::npos) << k.fields << " → " << r.str("msg");
    }
    EXPECT_EQ(count("aa_housestatus"), before);
    // Any non-zero flag is stored as 1; dates are stored in their text form.
    Reply ok = admin->insert("oa_callboard", "title,content,opdate,opid,startdate,enddate,updatetime,updateopid",
                             "'通知','内容','2021-06-26 09:00:00',1,'2021-06-26','2021/07/01',"
                             "'2021-06-26 09:00:00',1",
                             "title='通知'", "标题", "callboardid");
    ASSERT_EQ(ok.str("msg"), "") << ok.raw;
    // The date was sent with slashes and without a time: 2021/07/01 is stored as 2021-07-01
    // 00:00:00. One stored form lets dates be compared as text.
    EXPECT_EQ(scalar("SELECT enddate FROM oa_callboard WHERE callboardid = " + ok.str("mytbid")), "2021-07-01 00:00:00");
    Reply flag = admin->insert("aa_housestatus", "name,defaultflag,useflag", "'标志',-1,0", "", "状态", "housestatusid");
    // The flag was sent as -1 and is stored as 1, so queries can test for 1.
    EXPECT_EQ(scalar("SELECT defaultflag FROM aa_housestatus WHERE housestatusid = " + flag.str("mytbid")), "1");
}

TEST_F(E2eTest, UpdateTestsDuplicatesExceptTheEditedRow) {
    exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(21, '一区', 0), (22, '二区', 0)");
    // Saving the row with its own unchanged name is no duplicate.
    EXPECT_EQ(admin->update("aa_department", "name='一区',remark='备注'", "departmentid=21", "name='一区'",
                            "departmentid=21").str("msg"),
              "");
    // Row 21 asks for the name that row 22 has. The last argument names the edited row, which the
    // duplicate test leaves out.
    Reply dup = admin->update("aa_department", "name='二区'", "departmentid=21", "name='二区'", "departmentid=21");
    EXPECT_NE(dup.str("msg").find("已存在"), std::string::npos);
    // One joined text checks both updates: 备注 shows that the first was stored, 一区 that the second
    // was not.
    EXPECT_EQ(scalar("SELECT name || remark FROM aa_department WHERE departmentid = 21"), "一区备注");
    // NULL in both spellings; a row that is gone gets a message.
    EXPECT_EQ(admin->update("aa_department", "remark=NULL,controller=null", "departmentid=21", "departmentid<0",
                            "departmentid=21").str("msg"),
              "");
    // The text NULL is how scalar shows an SQL NULL; an empty string would mean that the word had
    // been stored as an empty value.
    EXPECT_EQ(scalar("SELECT remark FROM aa_department WHERE departmentid = 21"), "NULL");
    // The duplicate test departmentid<0 matches nothing, so the message can only be about row 99,
    // which does not exist.
    EXPECT_NE(admin->update("aa_department", "remark='x'", "departmentid=99", "departmentid<0", "departmentid=99")
                  .str("msg"),
              "");
    // Without a condition the update would reach every row of the table, so it is refused.
    EXPECT_NE(admin->update("aa_department", "remark='x'", "", "", "").str("msg"), "");
}

TEST_F(E2eTest, NoticeCounterAndAuthorRule) {
    const int reader = addOperator("op-reader", "r", {"0102302", "0102304", "0102305"});
    // The author is operator 1, so the reader logged in below is somebody else, and the rules for
    // foreign notices apply.
    exec("INSERT INTO oa_callboard(callboardid, title, opid, viewcnt) VALUES(31, '公告', 1, 0)");
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, reader, "r").str("myresult"), "0");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.update("oa_callboard", "viewcnt=viewcnt+1", "callboardid=31", "callboardid=0", "callboardid=31")
                      .str("msg"),
                  "");
    // Three requests add up to 3, because the server adds to the stored value. A client that sent
    // a number it had read earlier could overwrite the views of others.
    EXPECT_EQ(scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid = 31"), "3");
    // Somebody else's notice is neither edited nor deleted, whatever the rights.
    EXPECT_EQ(c.update("oa_callboard", "title='改'", "callboardid=31", "callboardid<0", "callboardid=31").str("msg"),
              "该公告信息不是由您所新增，不能修改！");
    // Deleting has its own text, which differs from the one for editing in the last word.
    EXPECT_EQ(c.remove("oa_callboard", "callboardid=31").str("msg"), "该公告信息不是由您所新增，不能删除！");
    EXPECT_EQ(scalar("SELECT title FROM oa_callboard WHERE callboardid = 31"), "公告");
    // Only the column itself may be the operand.
    EXPECT_NE(admin->update("oa_callboard", "viewcnt=opid+1", "callboardid=31", "callboardid=0", "callboardid=31")
                  .str("msg"),
              "");
}

TEST_F(E2eTest, EveryOperatorCountsANoticeViewAndCanDoNothingElseToIt) {
    // Neither a right of the notice board nor any other of the module.
    const int reader = addOperator("op-plain", "p", {"0100102"});
    exec("INSERT INTO oa_callboard(callboardid, title, content, opid, viewcnt) VALUES(32, '公告', '正文', 1, 5)");
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, reader, "p").str("myresult"), "0");
    // Reader and administrator send the same request here except for the SET list, so a different
    // answer depends on who asks or on that list.
    auto update = [&](QvClient& who, const std::string& set) {
        return who.update("oa_callboard", set, "callboardid=32", "callboardid=0", "callboardid=32").str("msg");
    };
    EXPECT_EQ(update(c, "viewcnt=viewcnt+1"), "");
    EXPECT_EQ(update(c, "viewcnt=viewcnt+1"), "");
    // The notice started at 5 views, and two accepted requests make 7.
    EXPECT_EQ(scalar("SELECT viewcnt FROM oa_callboard WHERE callboardid = 32"), "7");
    // Any other SET list: refused for the reader, and the counter's own forms for everybody.
    for (const char* set : {"viewcnt=100", "viewcnt=viewcnt+2", "viewcnt=viewcnt-1", "viewcnt=viewcnt+1,title='x'",
                            "title='x'", "content='x'"}) {
        SCOPED_TRACE(set);
        // The list that joins the permitted increment with a title matters most: the exception for
        // the counter must cover the whole SET list and not just its first assignment.
        EXPECT_NE(update(c, set), "");
    }
    for (const char* set : {"viewcnt=100", "viewcnt=viewcnt+2", "viewcnt=0"}) {
        SCOPED_TRACE(set);
        // The administrator may write other columns of a notice, but a set value or a step other
        // than 1 is refused for the counter.
        EXPECT_NE(update(*admin, set), "") << "not even an administrator sets the counter";
    }
    // The count is still 7, so the refused list with the increment in front did not add its 1
    // either.
    EXPECT_EQ(scalar("SELECT title || '/' || content || '/' || viewcnt FROM oa_callboard WHERE callboardid = 32"),
              "公告/正文/7");
}

TEST_F(E2eTest, ADuplicateNoteTitleIsFoundAlsoInAnotherOperatorsPrivateNote) {
    const int a = addOperator("op-na", "a", {"0102202", "0102203", "0102204"});
    const int b = addOperator("op-nb", "b", {"0102202", "0102203", "0102204"});
    // The note belongs to operator a and is marked private by flag 1, while the requests below
    // come from operator b.
    exec("INSERT INTO oa_note(noteid, title, content, flag, opid) VALUES(61, '私人记事', 'x', 1, " + std::to_string(a) +
         ")");
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, b, "b").str("myresult"), "0");
    const char* fields = "title,content,opdate,opid,flag,updatetime,updateopid";
    const std::string op = std::to_string(b);
    // Owner and last editor are both b, so the refusal cannot come from writing a note in somebody
    // else's name.
    auto values = [&](const std::string& title) {
        return "'" + title + "','y','2021-06-26 09:00:00'," + op + ",1,'2021-06-26 09:00:00'," + op;
    };
    Reply dup = c.insert("oa_note", fields, values("私人记事"), "title='私人记事'", "标题", "noteid");
    // The reply has to name the title, which shows that the duplicate test refused the note and
    // not a missing right.
    EXPECT_NE(dup.str("msg").find("私人记事"), std::string::npos) << dup.raw;
    // The same fields with a free title go through, so b may add notes and the title was the sole
    // obstacle before.
    Reply own = c.insert("oa_note", fields, values("我的记事"), "title='我的记事'", "标题", "noteid");
    ASSERT_EQ(own.str("msg"), "") << own.raw;
    const std::string row = "noteid=" + own.str("mytbid");
    // Here row serves as the edited row and as the one left out of the duplicate test, so the
    // match must be the other operator's note.
    EXPECT_NE(c.update("oa_note", "title='私人记事'", row, "title='私人记事'", row).str("msg"), "")
        << "renaming onto the other's private title";
    EXPECT_EQ(count("oa_note", "title = '私人记事'"), 1);
    EXPECT_EQ(scalar("SELECT title FROM oa_note WHERE " + row), "我的记事");
}

TEST_F(E2eTest, WritesNeedTheOperatorsRights) {
    // Both rights end in 02. The replies below show that they cover neither adding, editing nor
    // deleting a department.
    const int viewer = addOperator("op-viewer", "v", {"0100302", "0100102"});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, viewer, "v").str("myresult"), "0");
    exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(41, '西区', 0)");
    exec("INSERT INTO sm_sms(smsid, content) VALUES(51, 'x')");
    Reply ins = c.insert("aa_department", kAreaFields, "'新区','','','','',0", "name='新区'", "名称", "departmentid");
    EXPECT_NE(ins.str("msg").find("【新增】权限"), std::string::npos) << ins.str("msg");
    EXPECT_NE(c.update("aa_department", "name='改名'", "departmentid=41", "departmentid<0", "departmentid=41")
                  .str("msg")
                  .find("【修改】权限"),
              std::string::npos);
    EXPECT_NE(c.remove("aa_department", "departmentid=41").str("msg").find("【删除】权限"), std::string::npos);
    // This delete asks for an administrator and not for a right that could be granted, so the
    // message differs from the three above.
    EXPECT_NE(c.remove("sm_sms", "smsid=51").str("msg").find("管理员"), std::string::npos);
    // Tables that are not written this way at all, whoever asks.
    EXPECT_NE(admin->insert("aa_staff", "name,gly_flag", "'黑客',1", "", "", "staffid").str("msg"), "");
    // A view is refused as a target even for the administrator; writes go to the tables behind it.
    EXPECT_NE(admin->insert("v_aa_houselist", "name", "'x'", "", "", "houseid").str("msg"), "");
    EXPECT_NE(admin->update("xt_authoritydetail", "tablecode='0102801'", "", "", "staffid=1").str("msg"), "");
    EXPECT_EQ(count("aa_department", "name IN ('新区', '改名')"), 0);
    EXPECT_EQ(count("sm_sms"), 1);
    // The administrator sends the very request that was refused above, so the difference lies in
    // who asks.
    EXPECT_EQ(admin->remove("sm_sms", "smsid=51").str("msg"), "");
    EXPECT_EQ(count("sm_sms"), 0);
}

TEST_F(E2eTest, OwnSettingsOnlyForTheOwnRow) {
    // The operator has no rights at all, so the accepted update below rests on the row being his
    // own.
    const int a = addOperator("op-own", "a", {});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, a, "a").str("myresult"), "0");
    const std::string me = "staffid=" + std::to_string(a);
    // Two columns in one list, one of them set to null: both are settings an operator may change
    // on his own row.
    EXPECT_EQ(c.update("aa_staff", "idlemin=15,printwayid=null", me, "staffid=0", me).str("msg"), "");
    EXPECT_EQ(scalar("SELECT idlemin FROM aa_staff WHERE " + me), "15");
    // The same column and value as before, but on the row of operator 1. The column list alone
    // does not open the table.
    EXPECT_NE(c.update("aa_staff", "idlemin=15", "staffid=1", "staffid=0", "staffid=1").str("msg"), "");
    // Other columns of a staff row are not written here, not even the own.
    EXPECT_NE(c.update("aa_staff", "gly_flag=1", me, "staffid=0", me).str("msg"), "");
    EXPECT_NE(c.update("aa_staff", "pwd='x'", me, "staffid=0", me).str("msg"), "");
    // A row that may be edited in part must not let an operator make himself an administrator, so
    // the stored flag is checked besides the message.
    EXPECT_EQ(scalar("SELECT gly_flag FROM aa_staff WHERE " + me), "0");
}

TEST_F(E2eTest, DeletesFollowReferencesAndCascades) {
    exec("INSERT INTO aa_house(houseid, name, tablecode) VALUES(61, '有收据', 'H61'), (62, '无收据', 'H62')");
    // The sale refers to house 61 and blocks its deletion; the charge item rows of house 62 do not
    // block and go with it.
    exec("INSERT INTO ss_sale(saleid, houseid) VALUES(71, 61)");
    exec("INSERT INTO aa_housechargeitem(houseid, chargeitemid) VALUES(62, 1), (62, 2)");
    // The message names the kind of record that still refers to the owner, so the user knows what
    // stands in the way.
    EXPECT_NE(admin->remove("aa_house", "houseid=61").str("msg").find("收款收据"), std::string::npos);
    EXPECT_EQ(admin->remove("aa_house", "houseid=62").str("msg"), "");
    // One of the two remains, house 61, whose delete was refused.
    EXPECT_EQ(count("aa_house", "houseid IN (61, 62)"), 1);
    // The links would otherwise point to an owner that no longer exists.
    EXPECT_EQ(count("aa_housechargeitem", "houseid = 62"), 0);
    // Deleting what is already gone is no failure.
    EXPECT_EQ(admin->remove("aa_house", "houseid=62").str("msg"), "");
    // The logged-in operator and the last administrator stay.
    EXPECT_NE(admin->remove("aa_staff", "staffid=1").str("msg"), "");
    // An empty condition would match the whole table, so it is refused and not read as all rows.
    EXPECT_NE(admin->remove("aa_house", "").str("msg"), "") << "a delete without a condition";
    // A category with a sub-category stays; owners of a deleted category lose the reference.
    exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES(81, -1, '住宅', '01', '01'),"
         " (82, 81, '高层', '0101', '0101')");
    // House 61 is the one that survived above, so it can serve as the owner whose category is
    // deleted.
    exec("UPDATE aa_house SET housetypeid = 82 WHERE houseid = 61");
    // Node 82 names 81 as its parent. Deleting the child first is the order that works.
    EXPECT_NE(admin->remove("aa_housetype", "housetypeid=81").str("msg"), "");
    EXPECT_EQ(admin->remove("aa_housetype", "housetypeid=82").str("msg"), "");
    EXPECT_EQ(scalar("SELECT housetypeid FROM aa_house WHERE houseid = 61"), "NULL");
}

TEST_F(E2eTest, LayoutRestoreDeletesOnlyTheOwnRows) {
    const int a = addOperator("op-layout", "a", {"0102603"});
    // Two rows with the same grid name, one of the operator and one of staff 1, so the staff
    // condition alone separates them.
    exec("INSERT INTO aa_stafflvcfg(staffid, gridname, m_colno) VALUES(" + std::to_string(a) +
         ", '业主目录主项', 1), (1, '业主目录主项', 1)");
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, a, "a").str("myresult"), "0");
    // The request names the row of staff 1 and is refused, though it has the same form as the
    // accepted one below.
    EXPECT_NE(c.remove("aa_stafflvcfg", " staffid=1 and gridname='业主目录主项'").str("msg"), "");
    EXPECT_EQ(c.remove("aa_stafflvcfg", " staffid=" + std::to_string(a) + " and gridname='业主目录主项'").str("msg"), "");
    // One row is left, that of staff 1: the accepted delete did not reach beyond the operator's
    // own.
    EXPECT_EQ(count("aa_stafflvcfg", "gridname = '业主目录主项'"), 1);
}

TEST_F(E2eTest, AFailedWriteLeavesNothingBehind) {
    exec("INSERT INTO aa_house(houseid, name, tablecode, useflag) VALUES(91, 'a', 'T91', 0), (92, 'b', 'T92', 0)");
    // The second value does not fit its column: the first is not stored either.
    Reply r = admin->update("aa_house", "useflag=1,marea='大'", "houseid=91", "houseid=0", "houseid=91 or houseid=92");
    EXPECT_NE(r.str("msg"), "");
    // The count covers both rows, so the good flag was written to neither of them.
    EXPECT_EQ(count("aa_house", "useflag = 1 AND houseid IN (91, 92)"), 0);
    // Two rows may not end with one code: the unique rule stops the update as a whole.
    Reply code = admin->update("aa_house", "tablecode='T9X'", "houseid=0", "", "houseid=91 or houseid=92");
    EXPECT_NE(code.str("msg"), "");
    // A count of 1 would mean that the first row kept the new code when the second failed.
    EXPECT_EQ(count("aa_house", "tablecode = 'T9X'"), 0);
}
