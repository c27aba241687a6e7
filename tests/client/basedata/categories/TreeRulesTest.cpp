// What the node editor sends for what it shows, member for member, and when
// closing it asks first.
#include <gtest/gtest.h>

#include "client/basedata/categories/TreeNodeRules.h"
#include "client/core/session/Globals.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

class TreeBodies : public ::testing::Test {
protected:
    void SetUp() override {
        // These two values return in the expected bodies as "accountid":"3" and "opid":"7", both
        // as text.
        gAccountId = 3;
        gOperatorId = 7;
    }
    void TearDown() override { gAccountId = gOperatorId = 0; }
};

// A parent of -1 stands for the top level. nodeId and the saved texts keep their defaults, since a
// new node has neither.
TreeNodeForm Adding(int mode, const char* name, const char* code, int parent = -1) {
    TreeNodeForm f;
    f.openMode = mode;
    f.parentId = parent;
    f.table = QStringLiteral("aa_housetype");
    f.keyField = QStringLiteral("housetypeid");
    f.name = QString::fromUtf8(name);
    f.code = QString::fromUtf8(code);
    return f;
}

// Starts from node 15 below node 12, saved as 住宅 with code 0001. Passing those same two texts
// means no change; a different one marks that field as edited.
TreeNodeForm Editing(const char* name, const char* code) {
    TreeNodeForm f;
    f.openMode = 2;
    f.parentId = 12;
    f.nodeId = 15;
    f.table = QStringLiteral("aa_chargeitemtype");
    f.keyField = QStringLiteral("chargeitemtypeid");
    f.savedName = QStringLiteral("住宅");
    f.savedCode = QStringLiteral("0001");
    f.name = QString::fromUtf8(name);
    f.code = QString::fromUtf8(code);
    return f;
}

// Runs the form through the same two steps for each kind: the rules build the request, then the
// request gives its body. Both kinds that send nothing, a missing name and no change, end as
// "nothing".
std::string BodyOf(const TreeNodeForm& f) {
    const TreeNodeSave s = BuildTreeNodeSave(f);
    if (s.kind == TreeNodeSave::Kind::Insert) return TreeInsertBody(s.insert).text();
    if (s.kind == TreeNodeSave::Kind::Update) return TreeUpdateBody(s.update).text();
    return "nothing";
}

// The whole body text: members, their order and every value as text.
TEST_F(TreeBodies, TheThreeFormsMemberForMember) {
    // The bodies are compared as text, so the order of the members counts too. In an add,
    // fldcontent is name, mnemonic code and parent, as in '住宅','ZZ',-1, and condition tests the
    // typed code, or 'qrv2020' when none was typed. In an edit, a new name brings namecode and
    // tablecode with it, whereas a new code goes alone. checkfld holds the code when it changed
    // and 'qrv2020' when it did not.
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    } cases[] = {
        {"an add with an empty code", BodyOf(Adding(0, "住宅", "")),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"0","tbname":"aa_housetype",)"
         R"("fldcontent":"'住宅','ZZ',-1","condition":"tablecode='qrv2020'","keyid":"housetypeid",)"
         R"("parentid":"-1","tbcode":""})"},
        {"an add below a node with a quoted code and name (its mnemonic code keeps the quote, doubled)", BodyOf(Adding(1, "O'Neil楼", "A'1", 41)),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"0","tbname":"aa_housetype",)"
         R"("fldcontent":"'O''Neil楼','O''NeilL',41","condition":"tablecode='A''1'","keyid":"housetypeid",)"
         R"("parentid":"41","tbcode":"A''1"})"},
        {"an edit of the code only", BodyOf(Editing("住宅", "X")),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"1","updateflag":"0",)"
         R"("tbname":"aa_chargeitemtype","fldcontent":"tablecode='X'","checkfld":"'X'",)"
         R"("keyid":"chargeitemtypeid","tbid":"15","parentid":"12"})"},
        {"an edit of the name only", BodyOf(Editing("商住", "0001")),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"1","updateflag":"0",)"
         R"("tbname":"aa_chargeitemtype","fldcontent":"name='商住',namecode='SZ',tablecode='0001'",)"
         R"("checkfld":"'qrv2020'","keyid":"chargeitemtypeid","tbid":"15","parentid":"12"})"},
        {"an edit of both, quotes doubled", BodyOf(Editing("D'区", "B'2")),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"1","updateflag":"0",)"
         R"("tbname":"aa_chargeitemtype","fldcontent":"name='D''区',namecode='D''Q',tablecode='B''2'",)"
         R"("checkfld":"'B''2'","keyid":"chargeitemtypeid","tbid":"15","parentid":"12"})"},
        {"a delete all", TreeDeleteAllBody(QStringLiteral("aa_housetype")).text(),
         R"({"loginflag":"0","accountid":"3","opid":"7","treeflag":"2","tbname":"aa_housetype"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.body, c.expected) << c.what;
}

// The edge cases of what a save sends, or does not send.
TEST(TreeNodeSave, WhatEachFormOfTheEditorSends) {
    using K = TreeNodeSave::Kind;
    // For the two kinds that send nothing the last two members stay empty and are not compared.
    struct Case {
        const char* what;
        TreeNodeForm form;
        K kind;
        QString fldcontent;  // insert values or update set list
        QString test;        // insert condition or update check value
    };
    TreeNodeForm editNothing = Editing("住宅", "0001");
    // Clearing the code differs from leaving it: the saved 0001 is replaced by '' and the check
    // value is '' as well, not the 'qrv2020' of an unchanged code.
    TreeNodeForm editEmptiedCode = Editing("住宅", "");
    // Blanks have no initials to take, so the mnemonic code repeats them: '  ','  ',-1.
    TreeNodeForm blanks = Adding(0, "  ", "");
    const Case cases[] = {
        {"no name: nothing is sent", Adding(0, "", "A1"), K::MissingName, {}, {}},
        {"no name in an edit either", Editing("", "0001"), K::MissingName, {}, {}},
        {"a name of blanks is a name (not trimmed)", blanks, K::Insert, QStringLiteral("'  ','  ',-1"),
         QStringLiteral("tablecode='qrv2020'")},
        {"beside a top node: parent -1", Adding(0, "商铺", ""), K::Insert, QStringLiteral("'商铺','SP',-1"),
         QStringLiteral("tablecode='qrv2020'")},
        {"below a node: its key", Adding(1, "高层", "G1", 8), K::Insert, QStringLiteral("'高层','GC',8"),
         QStringLiteral("tablecode='G1'")},
        {"an edit that changes nothing sends nothing", editNothing, K::Nothing, {}, {}},
        {"an emptied code is sent empty, and tested", editEmptiedCode, K::Update, QStringLiteral("tablecode=''"),
         QStringLiteral("''")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TreeNodeSave s = BuildTreeNodeSave(c.form);
        // Stops the test on a wrong kind, because the kind decides whether insert or update is
        // read below.
        ASSERT_EQ(s.kind, c.kind);
        if (c.kind == K::Insert) {
            EXPECT_EQ(s.insert.fldcontent, c.fldcontent);
            EXPECT_EQ(s.insert.condition, c.test);
            // The parent travels twice, as the last value of fldcontent and as a member of its
            // own: 8 for the node added below, -1 beside a top node.
            EXPECT_EQ(s.insert.parentid, c.form.parentId);
            // Holds because the codes in this table have no quote; the request carries the doubled
            // form, A''1 for A'1.
            EXPECT_EQ(s.insert.tbcode, c.form.code);
        } else if (c.kind == K::Update) {
            EXPECT_EQ(s.update.fldcontent, c.fldcontent);
            EXPECT_EQ(s.update.checkfld, c.test);
            // The key and the parent come from Editing, which gives every edit in this table node
            // 15 and parent 12.
            EXPECT_EQ(s.update.tbid, 15);
            EXPECT_EQ(s.update.parentid, 12) << "a node never moves";
        }
    }
}

TEST(TreeNodeSave, ClosingAsksOnlyOverAChangeTheCountingButtonCouldSave) {
    // Asking takes three things at once: a change, no press of 取消退出, and the counting button
    // enabled. The rows turn off one of them at a time. The pairs with opposite buttons show which
    // one counts: button 1 when adding beside (mode 0), button 2 when adding below or editing
    // (modes 1 and 2).
    struct Case {
        const char* what;
        int mode;
        const char* name;
        const char* code;
        bool cancelled;
        bool button1, button2;  // enabled
        bool asks;
    } cases[] = {
        {"add beside, a name typed", 0, "新", "", false, true, true, true},
        {"add beside, only a code typed", 0, "", "C", false, true, true, true},
        {"add beside, nothing typed", 0, "", "", false, true, true, false},
        {"add beside, 取消退出 pressed", 0, "新", "", true, true, true, false},
        {"add beside without the add right", 0, "新", "", false, false, true, false},
        {"add beside: the edit right does not count", 0, "新", "", false, true, false, true},
        {"add below without the edit right", 1, "新", "", false, true, false, false},
        {"add below: the add right does not count", 1, "新", "", false, false, true, true},
        {"edit, name changed", 2, "改", "0001", false, true, true, true},
        {"edit, nothing changed", 2, "住宅", "0001", false, true, true, false},
        {"edit without the edit right", 2, "改", "0001", false, true, false, false},
    };
    for (const Case& c : cases) {
        TreeNodeForm f;
        f.openMode = c.mode;
        // Only an edit has saved texts to compare with: 改 against 住宅 is a change, 住宅 with 0001 is
        // none. In the adding modes they stay unset, so a typed name or code is a change by
        // itself.
        if (c.mode == 2) {
            f.savedName = QStringLiteral("住宅");
            f.savedCode = QStringLiteral("0001");
        }
        f.name = QString::fromUtf8(c.name);
        f.code = QString::fromUtf8(c.code);
        // The choice of button is made by the code under test, so a wrong choice shows up as a
        // wrong answer in the rows where the two buttons differ.
        const bool counting = TreeEditCountingButton(c.mode) == 1 ? c.button1 : c.button2;
        EXPECT_EQ(TreeEditAsksOnClose(f, c.cancelled, counting), c.asks) << c.what;
    }
}

TEST(TreeRights, EachTreeHasItsColumnsAndItsMenuInTheRefusal) {
    // The table name alone selects the set. The codes of the two trees differ in their fifth
    // digit, 6 here and 9 below, and end in 3, 4 and 5 for add, edit and remove.
    const TreeRights charge = TreeRightsOf(QStringLiteral("aa_chargeitemtype"));
    EXPECT_EQ(charge.add, QStringLiteral("0100603"));
    EXPECT_EQ(charge.edit, QStringLiteral("0100604"));
    EXPECT_EQ(charge.remove, QStringLiteral("0100605"));
    EXPECT_EQ(charge.caption, QStringLiteral("收费分类"));
    const TreeRights owners = TreeRightsOf(QStringLiteral("aa_housetype"));
    EXPECT_EQ(owners.add, QStringLiteral("0100903"));
    EXPECT_EQ(owners.edit, QStringLiteral("0100904"));
    EXPECT_EQ(owners.remove, QStringLiteral("0100905"));
    EXPECT_EQ(owners.caption, QStringLiteral("业主分类"));
    // The refusal text gets nothing but the code, so both the menu caption and the action in
    // brackets must be found from it: 0100603 gives 收费分类 and 新增.
    EXPECT_EQ(TreeRefusalText(charge.add),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->收费分类中添加【新增】权限！"));
    // The other tree and another action, so neither part can be a fixed text: 0100905 gives 业主分类
    // and 删除.
    EXPECT_EQ(TreeRefusalText(owners.remove),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->业主分类中添加【删除】权限！"));
}

}  // namespace
