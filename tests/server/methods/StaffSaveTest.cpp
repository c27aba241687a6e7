// "AA_EditMulit/" for staff members with their rights (billid "3"), on an account set of its
// own: forged rights changes, what a rights row may be and whom it belongs to, numbering and
// duplicates, the last administrator, and the operator's rights read again after a change.
#include <gtest/gtest.h>

#include "server/methods/MasterDetailSave.h"
#include "server/storage/Store.h"
#include "tests/server/support/StaffSaveBodies.h"
#include "tests/server/support/AccountSetTest.h"

using namespace qv;
using namespace qv::server;
using test::NewStaff;
using test::StaffSave;
using test::StaffSaveBody;
using test::StaffUpdate;

namespace {

// Compared as a whole text, line breaks included, while most other refusals in these tests are
// matched by a fragment.
const std::string kNoRightsSetting =
    "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->权限设置中添加【新增】权限！";

// Each test gets a fresh fixture: SetUp adds two staff members and their rights, msg() sends a
// save, and codes() and snapshot() read back what is stored.
class StaffSaveTest : public test::AccountSetTest {
protected:
    void SetUp() override {
        AccountSetTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the inserts use the account set.
        if (HasFatalFailure()) return;
        // Staff 10 and 11, operators without administrator flag, with rights rows 1 to 3.
        exec("INSERT INTO aa_staff(staffid, name, tablecode, useflag, loginflag_p, gly_flag) VALUES"
             " (10, '张三', 'YG010', 0, 1, 0), (11, '李四', 'YG011', 0, 1, 0)");
        // The keys are fixed because tests revoke rights by row key: 1 and 2 are rows of 张三, 3 is
        // the row of 李四.
        exec("INSERT INTO xt_authoritydetail(authoritydetailid, staffid, tablecode) VALUES"
             " (1, 10, '0100402'), (2, 10, '0101002'), (3, 11, '0100402')");
        // Both operators are staff member 10 and differ only in the rights given below. Those
        // rights are set in memory and do not match the rows stored for 10.
        for (OperatorInfo* op : {&keeper, &granter}) {
            op->staffId = 10;
            op->inService = op->desktopLogin = true;
        }
        keeper.rights = {"0100403", "0100404"};
        // 0102803 is the one right granter has beyond keeper, so it alone decides where their
        // results differ.
        granter.rights = {"0100403", "0100404", "0102803"};
    }

    // Returns the reply's message; an empty text means the save was accepted.
    std::string msg(const StaffSave& s, const OperatorInfo& op) {
        return SaveMasterDetail(*c, op, StaffSaveBody(s))["msg"].get<std::string>();
    }
    // The codes of a staff member, in order.
    std::string codes(int64_t staffId) {
        // The inner query sorts before the codes are joined, so 10 starts as "0100402,0101002".
        // Without rows group_concat gives NULL, which ifnull turns into an empty text.
        return scalar("SELECT ifnull(group_concat(tablecode, ','), '') FROM (SELECT tablecode FROM xt_authoritydetail"
                      " WHERE staffid = " + std::to_string(staffId) + " ORDER BY tablecode)");
    }
    // The name is placed in the SQL as it is, so it must contain no quote and belong to one member
    // only.
    int64_t keyOf(const std::string& name) { return std::stoll(scalar("SELECT staffid FROM aa_staff WHERE name = '" + name + "'")); }
    std::string snapshot() {
        // Staff member 10 appears as "10:张三:YG010:001", the digits being gly_flag, useflag and
        // loginflag_p. The ifnull calls matter: joining with NULL gives NULL, group_concat skips
        // it, and the row would drop out of the comparison unnoticed.
        return scalar("SELECT group_concat(staffid || ':' || name || ':' || ifnull(tablecode, '') || ':' || gly_flag || "
                      "useflag || loginflag_p, '|') FROM aa_staff") +
               "#" +
               scalar("SELECT group_concat(authoritydetailid || ':' || ifnull(staffid, '') || ':' || tablecode, '|') "
                      "FROM xt_authoritydetail");
    }

    OperatorInfo keeper, granter;
};

// Works on its own copy of the save, so a shared base such as "fresh" stays unchanged. Grants are
// codes, revokes are row keys.
StaffSave With(StaffSave s, std::vector<std::string> grants, std::vector<int64_t> revokes = {}) {
    s.grants = std::move(grants);
    s.revokes = std::move(revokes);
    return s;
}

}  // namespace

TEST_F(StaffSaveTest, RightsAndTheAdministratorFlagNeedTheRightsSettingRight) {
    StaffSave detailOnly = StaffUpdate(10, 11, "");
    // With no master change and no field content, the rights row is all this request has to save,
    // and it must be refused as well.
    detailOnly.updateflag = "0";
    detailOnly.fldcontent = "";
    struct Case {
        const char* what;
        const OperatorInfo* op;
        StaffSave save;
        bool stored;
    } cases[] = {
        {"a new member with a right", &keeper, With(NewStaff(10, "王五", ""), {"0100402"}), false},
        {"a new administrator", &keeper, NewStaff(10, "王五", "", "0,1,0,1,0,0,1,0"), false},
        {"making a member administrator", &keeper, StaffUpdate(10, 11, "gly_flag=1,"), false},
        {"taking a right away", &keeper, With(StaffUpdate(10, 11, "name='李四四',"), {}, {3}), false},
        {"a right without master change", &keeper, With(detailOnly, {"0100403"}), false},
        {"a save-and-new taking the open member's right", &keeper,
         [] {
             StaffSave s = With(NewStaff(10, "王五", ""), {}, {1});
             // The save adds 王五 while naming 10 as the open member, whose row 1 it revokes.
             s.mTbid = 10;
             return s;
         }(),
         false},
        {"the flag sent as it is stored", &keeper, StaffUpdate(10, 11, "gly_flag=0,"), true},
        {"a plain new member", &keeper, NewStaff(10, "赵六", ""), true},
        {"a right from a holder of 0102803", &granter, With(NewStaff(10, "孙七", ""), {"0100402"}), true},
        {"an administrator flag from a holder of 0102803", &granter, StaffUpdate(10, 11, "gly_flag=1,"), true},
        {"a right from an administrator", &admin, With(StaffUpdate(1, 11, ""), {"0100405"}, {3}), true},
    };
    for (const auto& k : cases) {
        // Taken anew for each case, because accepted cases stay stored and later ones build on
        // them.
        const std::string before = snapshot();
        const std::string m = msg(k.save, *k.op);
        if (k.stored) {
            EXPECT_EQ(m, "") << k.what;
        } else {
            EXPECT_EQ(m, kNoRightsSetting) << k.what;
            EXPECT_EQ(snapshot(), before) << k.what;
        }
    }
    EXPECT_EQ(codes(keyOf("孙七")), "0100402");
    // Row 3 (0100402) was revoked and 0100405 granted by the last case. That works only if the
    // earlier refused revoke left row 3 in place.
    EXPECT_EQ(codes(11), "0100405");
    EXPECT_EQ(scalar("SELECT gly_flag FROM aa_staff WHERE staffid = 11"), "1");
}

TEST_F(StaffSaveTest, RefusedRequestsStoreNothing) {
    auto raw = [](StaffSave s, std::string cols, std::string values) {
        // Replaces the rights inserts with one pair of column list and value list, so a case can
        // send columns that With() has no way to express.
        s.rawInserts = {{std::move(cols), std::move(values)}};
        return s;
    };
    const StaffSave fresh = NewStaff(1, "王五", "");
    StaffSave edited = StaffUpdate(1, 10, "");
    edited.rawEdits = {"tablecode='0100403'"};
    StaffSave password = fresh;
    // Name and value both go to the front, which keeps the two lists in step.
    password.fldname = "pwd," + password.fldname;
    password.fldcontent = "'x'," + password.fldcontent;
    struct Case {
        const char* what;
        StaffSave save;
        const char* expected;  // part of the refusal
    } cases[] = {
        {"a row beyond the matrix", With(fresh, {"0103003"}), "不是权限表中的权限"},
        {"another group", With(fresh, {"0200403"}), "不是权限表中的权限"},
        {"a column before 浏览", With(fresh, {"0100401"}), "不是权限表中的权限"},
        {"a column after 打印", With(fresh, {"0100412"}), "不是权限表中的权限"},
        {"a short code", With(fresh, {"01004"}), "不是权限表中的权限"},
        {"a row without code", raw(fresh, "tablecode", "null"), "不是权限表中的权限"},
        {"a row naming its member", raw(fresh, "staffid,tablecode", "11,'0100403'"), "【staffid】"},
        {"a row naming its key", raw(fresh, "authoritydetailid,tablecode", "99,'0100403'"), "【authoritydetailid】"},
        {"an edited row", edited, "只能新增或删除"},
        {"another member's row", With(StaffUpdate(1, 10, ""), {}, {3}), "不属于当前员工"},
        {"a row of a member while adding", With(fresh, {}, {3}), "只能针对已保存的员工"},
        {"a password", password, "pwd"},
        {"the operator's own settings", StaffUpdate(1, 10, "printwayid=2,"), "printwayid"},
        {"an update of another row", [] {
             StaffSave s = StaffUpdate(1, 10, "name='x',");
             // The save is for member 10 but its condition points at 11.
             s.condition = "staffid=11";
             return s;
         }(), "修改条件"},
    };
    for (const auto& k : cases) {
        const std::string before = snapshot();
        const std::string m = msg(k.save, admin);
        EXPECT_NE(m.find(k.expected), std::string::npos) << k.what << " → " << m;
        EXPECT_EQ(snapshot(), before) << k.what;
    }
}

TEST_F(StaffSaveTest, GrantedRightsBelongToTheSavedMemberOnce) {
    // 0100403 is sent twice and must end up as one row.
    const Json reply = SaveMasterDetail(*c, admin, StaffSaveBody(With(NewStaff(1, "王五", ""), {"0100403", "0101002", "0100403"})));
    ASSERT_EQ(reply["msg"], "");
    const int64_t key = keyOf("王五");
    EXPECT_EQ(reply["tbid"], std::to_string(key));
    EXPECT_EQ(codes(key), "0100403,0101002");
    // A code the member holds already stays one row; deleted and granted again in one save, it is back.
    ASSERT_EQ(msg(With(StaffUpdate(1, 10, ""), {"0100402", "0100404", "0101002"}, {2}), admin), "");
    // 10 held 0100402 in row 1 and 0101002 in row 2. Row 2 is revoked and its code granted again,
    // 0100402 is granted although held, and 0100404 is new, which leaves three codes.
    EXPECT_EQ(codes(10), "0100402,0100404,0101002");
    EXPECT_EQ(count("xt_authoritydetail", "staffid = 10 AND tablecode = '0100402'"), 1);
    EXPECT_EQ(codes(11), "0100402");
}

TEST_F(StaffSaveTest, SaveAndNewFromAnEditedMemberTakesTheOpenMembersRemovedRights) {
    // Editing 张三 (10), unmarking 0100402 (row 1) and marking 0100405, then 保存新增.
    StaffSave b = With(NewStaff(1, "王五", ""), {"0100405"}, {1});
    // Names the member open in the window, so the revoke applies to 10 while the grant goes to the
    // new member.
    b.mTbid = 10;
    ASSERT_EQ(msg(b, admin), "");
    EXPECT_EQ(codes(10), "0101002");
    EXPECT_EQ(codes(keyOf("王五")), "0100405");
    // The next 保存新增 of the same window sends the recorded delete again, now without open member.
    ASSERT_EQ(msg(With(NewStaff(1, "赵六", ""), {"0100405"}, {1}), admin), "");
    // Row 1 is already gone, so the repeated delete is accepted. A revoke of an existing row
    // without an open member is refused, as RefusedRequestsStoreNothing shows with row 3.
    EXPECT_EQ(codes(keyOf("赵六")), "0100405");
    EXPECT_EQ(codes(10), "0101002");
}

TEST_F(StaffSaveTest, StaffNumbersAreNumberedAndUnique) {
    ASSERT_EQ(msg(NewStaff(1, "王五", ""), admin), "");
    ASSERT_EQ(msg(NewStaff(1, "赵六", ""), admin), "");
    const std::string first = scalar("SELECT tablecode FROM aa_staff WHERE name = '王五'");
    const std::string second = scalar("SELECT tablecode FROM aa_staff WHERE name = '赵六'");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(first.rfind("YG", 0), 0u) << first;
    EXPECT_NE(first, second);

    EXPECT_EQ(msg(NewStaff(1, "孙七", "YG010"), admin), "员工编号【YG010】已存在，请重新输入！");
    // The quote is doubled as in an SQL literal and must be stored as a single one.
    StaffSave quoted = NewStaff(1, "孙七", "O''Neil");
    ASSERT_EQ(msg(quoted, admin), "");
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_staff WHERE name = '孙七'"), "O'Neil");
    // Changes only the name and keeps the number, so the duplicate must be found by the unescaped
    // value O'Neil.
    quoted.fldcontent.replace(quoted.fldcontent.find("孙七"), std::string("孙七").size(), "周八");
    EXPECT_EQ(msg(quoted, admin), "员工编号【O'Neil】已存在，请重新输入！");
    EXPECT_EQ(msg(StaffUpdate(1, 11, "tablecode='YG010',", "tablecode='YG010'"), admin),
              "员工编号【YG010】已存在，请重新输入！");
    EXPECT_EQ(scalar("SELECT tablecode FROM aa_staff WHERE staffid = 11"), "YG011");
}

TEST_F(StaffSaveTest, ANewMemberHasNoPassword) {
    ASSERT_EQ(msg(NewStaff(1, "王五", "YG100"), admin), "");
    // Starts with a value other than empty, so the check below proves that the load wrote the
    // hash.
    std::string hash = "unset";
    ASSERT_TRUE(LoadPasswordHash(*c, keyOf("王五"), &hash).ok());
    EXPECT_EQ(hash, "");
}

TEST_F(StaffSaveTest, TheLastAdministratorWhoMayLogInStays) {
    // Each change alone would stop staff member 1 from counting: no administrator flag, out of
    // use, or no login.
    for (const char* set : {"gly_flag=0,", "useflag=1,", "loginflag_p=0,"}) {
        const std::string before = snapshot();
        const std::string m = msg(StaffUpdate(1, 1, set), admin);
        EXPECT_NE(m.find("最后一个管理员"), std::string::npos) << set << " → " << m;
        EXPECT_EQ(snapshot(), before) << set;
    }
    // A second administrator who may log in lets the first one go.
    ASSERT_EQ(msg(StaffUpdate(1, 11, "gly_flag=1,"), admin), "");
    // Works only after the promotion above; 11 already has useflag 0 and loginflag_p 1 from SetUp.
    EXPECT_EQ(msg(StaffUpdate(1, 1, "gly_flag=0,"), admin), "");
    // Now 11 is the last one. The request still runs as admin, whose in-memory operator is not
    // rebuilt after 1 lost the flag.
    EXPECT_NE(msg(StaffUpdate(1, 11, "useflag=1,"), admin).find("最后一个管理员"), std::string::npos);
}

TEST_F(StaffSaveTest, RightsOfInsertAndUpdate) {
    OperatorInfo none = keeper;
    // Holding only the rights-setting right must not replace the separate rights to add and to
    // modify staff.
    none.rights = {"0102803"};
    EXPECT_NE(msg(NewStaff(10, "王五", ""), none).find("【新增】"), std::string::npos);
    EXPECT_NE(msg(StaffUpdate(10, 11, "name='x',"), none).find("【修改】"), std::string::npos);
    EXPECT_EQ(count("aa_staff", "name IN ('王五', 'x')"), 0);
}

TEST_F(StaffSaveTest, TheOperatorsRightsFollowTheSave) {
    OperatorInfo before;
    bool found = false;
    // Loading before the save gives a cached copy the chance to go stale; the second load would
    // then still show 0100402.
    ASSERT_TRUE(LoadOperatorCached(*pool, *c, 10, &before, &found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(before.rights, (std::set<std::string>{"0100402", "0101002"}));
    ASSERT_EQ(msg(With(StaffUpdate(1, 10, ""), {"0100403"}, {1}), admin), "");
    OperatorInfo after;
    ASSERT_TRUE(LoadOperatorCached(*pool, *c, 10, &after, &found).ok());
    // Row 1 (0100402) was revoked and 0100403 granted, while 0101002 was not touched.
    EXPECT_EQ(after.rights, (std::set<std::string>{"0100403", "0101002"}));
}
