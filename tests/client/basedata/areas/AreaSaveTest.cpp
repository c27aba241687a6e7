// The requests the area editor sends: an insert of every field, an update of
// the changed ones with the name's duplicate test only when the name changed.
#include <gtest/gtest.h>

#include "client/basedata/areas/AreaSave.h"

using namespace qv;

namespace {

TEST(AreaSave, InsertSendsEveryFieldQuoted) {
    // Actions 0 and 1 must give the same insert; the update test below uses action 2.
    for (int action : {0, 1}) {
        const SaveRequest r = BuildAreaSave(action, {.name = QStringLiteral("东区")}, {}, 0);
        ASSERT_EQ(r.kind, SaveRequest::Kind::Insert);
        EXPECT_EQ(r.insert.tbname, QStringLiteral("aa_department"));
        EXPECT_EQ(r.insert.fldname, QStringLiteral("name,namecode,controller,billmark,remark,useflag"));
        // The values follow the order of fldname. Texts left empty still go as '' so that the
        // positions match, while the flag is a bare number: false gives 0.
        EXPECT_EQ(r.insert.fldcontent, QStringLiteral("'东区','','','','',0"));
        EXPECT_EQ(r.insert.condition, QStringLiteral("name='东区'"));
        EXPECT_EQ(r.insert.repeat, QStringLiteral("名称"));
        EXPECT_EQ(r.insert.tbid, QStringLiteral("departmentid"));
        EXPECT_EQ(r.insert.reloadTable, QStringLiteral("aa_department"));
        EXPECT_EQ(r.insert.billflag, 0);
    }
    // Quotes sit in three different texts here, so a field that skips the doubling shows up. The
    // last member is true and must arrive as 1.
    const SaveRequest all = BuildAreaSave(0,
                                          {QStringLiteral("O'Hara"), QStringLiteral("OH"), QStringLiteral("王'五"),
                                           QStringLiteral("E"), QStringLiteral("备'注"), true},
                                          {}, 0);
    EXPECT_EQ(all.insert.fldcontent, QStringLiteral("'O''Hara','OH','王''五','E','备''注',1"));
    // The duplicate test needs the same doubling as the value itself: O'Hara becomes 'O''Hara' in
    // both places.
    EXPECT_EQ(all.insert.condition, QStringLiteral("name='O''Hara'"));
}

TEST(AreaSave, UpdateSendsOnlyWhatChanged) {
    const AreaForm loaded{QStringLiteral("东区"), QStringLiteral("DQ"), QStringLiteral("张三"), QStringLiteral("D"),
                          QString(), false};
    struct Case {
        const char* what;
        AreaForm form;
        QString set;
        QString dupTest;
    };
    // Every form starts as a copy of the loaded one, so the fields set afterwards are the whole
    // difference the update may contain.
    AreaForm boxOnly = loaded;
    boxOnly.disabled = true;
    AreaForm renamed = loaded;
    renamed.name = QStringLiteral("O'Hara");
    AreaForm several = loaded;
    several.controller = QStringLiteral("李四");
    several.remark = QStringLiteral("新'备注");
    // An emptied field counts as a change and is sent as namecode='', not left out.
    several.namecode = QString();
    // The expected SET lists name the changed fields alone. The third form sets controller, remark
    // and namecode in that order, yet the list must come out as namecode, controller, remark. With
    // the name unchanged, departmentid<0 takes the place of the name comparison.
    const Case cases[] = {
        {"the box alone", boxOnly, "useflag=1", "departmentid<0"},
        {"the name", renamed, "name='O''Hara'", "name='O''Hara'"},
        {"several, in field order", several, "namecode='',controller='李四',remark='新''备注'", "departmentid<0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveRequest r = BuildAreaSave(2, c.form, loaded, 9);
        ASSERT_EQ(r.kind, SaveRequest::Kind::Update);
        EXPECT_EQ(r.update.tbname, QStringLiteral("aa_department"));
        EXPECT_EQ(r.update.fldcontent, c.set);
        // The row key 9 is the last argument of BuildAreaSave; checkid and condition must both
        // carry it.
        EXPECT_EQ(r.update.checkid, QStringLiteral("departmentid=9"));
        EXPECT_EQ(r.update.checkfld, c.dupTest);
        EXPECT_EQ(r.update.condition, QStringLiteral("departmentid=9"));
        EXPECT_EQ(r.update.reloadTable, QStringLiteral("aa_department"));
        EXPECT_EQ(r.update.sortField, QStringLiteral("departmentid"));
    }
    // Equal forms must give a kind of their own instead of an update with an empty SET list.
    EXPECT_EQ(BuildAreaSave(2, loaded, loaded, 9).kind, SaveRequest::Kind::NothingChanged);
}

// A name of blanks is no empty name: it goes as typed.
TEST(AreaSave, NamesAreNotTrimmed) {
    // Both blanks have to survive between the quotes; trimming would turn the value into ''.
    const SaveRequest r = BuildAreaSave(0, {.name = QStringLiteral("  ")}, {}, 0);
    EXPECT_EQ(r.insert.fldcontent, QStringLiteral("'  ','','','','',0"));
}

}  // namespace
