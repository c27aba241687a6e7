// The nine kinds and the requests the dictionary editor sends.
#include <gtest/gtest.h>

#include "client/basedata/dictionaries/BaseItemSave.h"
#include "client/basedata/dictionaries/DictionaryKinds.h"

using namespace qv;

namespace {

// Fills the target from the kind's row, with "name" as the fixed name column. kindName must be one
// of the nine kinds, because the row found is read right after the lookup.
BaseItemTarget Target(const char* kindName) {
    const DictionaryKind* k = FindDictionaryKind(QString::fromUtf8(kindName));
    EXPECT_NE(k, nullptr);
    return {k->kindName, k->tableName, QStringLiteral("name"), k->keyField, k->fieldCaption};
}

TEST(DictionaryKinds, NineInTheirOrder) {
    QStringList names;
    for (const DictionaryKind& k : DictionaryKinds()) names << k.kindName;
    EXPECT_EQ(names.join(u','), QStringLiteral("物业状态,阶梯名称,收费公式,收款方式,收费区间,收据备注,收据说明,常用短信,打印通道"));
    EXPECT_EQ(FindDictionaryKind(QStringLiteral("收据说明"))->kindCondition, QStringLiteral("typeflag=1"));
    EXPECT_EQ(FindDictionaryKind(QStringLiteral("收据备注"))->tableName, QStringLiteral("aa_remark"));
    EXPECT_EQ(FindDictionaryKind(QStringLiteral("收费公式"))->fieldCaption, QStringLiteral("公式"));
    // A name outside the table gives a null pointer, not a default row, so callers have to test
    // the result before reading it.
    EXPECT_EQ(FindDictionaryKind(QStringLiteral("别的")), nullptr);
    EXPECT_EQ(DictionaryNameLength(QStringLiteral("常用短信")), 255);
    EXPECT_EQ(DictionaryNameLength(QStringLiteral("收据说明")), 255);
    EXPECT_EQ(DictionaryNameLength(QStringLiteral("物业状态")), 50);
}

// 收据备注 and 收据说明 share the key remarkid and are told apart by typeflag, 0 or 1. The flag therefore
// goes into the inserted columns and also into the duplicate test: the same name may stand once
// under each kind. 物业状态 has no such flag, and its test is the name alone.
TEST(BaseItemSave, InsertCarriesTheKindsTypeFlagAndDuplicateTest) {
    struct Case {
        const char* kind;
        QString fldname, fldcontent, condition, repeat, tbid;
    } cases[] = {
        {"物业状态", "name,namecode,defaultflag,useflag", "'已入住','YRZ',1,0", "name='已入住'", "状态", "housestatusid"},
        {"收据备注", "name,namecode,typeflag,defaultflag,useflag", "'已入住','YRZ',0,1,0", "name='已入住' and typeflag=0",
         "备注", "remarkid"},
        {"收据说明", "name,namecode,typeflag,defaultflag,useflag", "'已入住','YRZ',1,1,0", "name='已入住' and typeflag=1",
         "说明", "remarkid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Action 1 with an empty loaded form and key 0 is an insert. The flags true, false become
        // defaultflag 1 and useflag 0, so 收据备注 sends 'YRZ',0,1,0 with its typeflag ahead of them.
        const SaveRequest r = BuildBaseItemSave(Target(c.kind), 1, {QStringLiteral("已入住"), QStringLiteral("YRZ"), true, false}, {}, 0);
        ASSERT_EQ(r.kind, SaveRequest::Kind::Insert);
        EXPECT_EQ(r.insert.fldname, c.fldname);
        EXPECT_EQ(r.insert.fldcontent, c.fldcontent);
        EXPECT_EQ(r.insert.condition, c.condition);
        EXPECT_EQ(r.insert.repeat, c.repeat);
        EXPECT_EQ(r.insert.tbid, c.tbid);
        EXPECT_EQ(r.insert.tbname, r.insert.reloadTable);
    }
    // Action 0 inserts as well. An empty code is still sent, as '', so columns and values stay
    // paired, and the quote is doubled in the duplicate test as well as in the value.
    const SaveRequest q = BuildBaseItemSave(Target("常用短信"), 0, {QStringLiteral("张'三"), QString(), false, true}, {}, 0);
    EXPECT_EQ(q.insert.fldcontent, QStringLiteral("'张''三','',0,1"));
    EXPECT_EQ(q.insert.condition, QStringLiteral("name='张''三'"));
}

TEST(BaseItemSave, UpdateSendsOnlyWhatChanged) {
    const BaseItemForm loaded{QStringLiteral("现金"), QStringLiteral("XJ"), false, false};
    BaseItemForm defaultOnly = loaded;
    defaultOnly.isDefault = true;
    const SaveRequest d = BuildBaseItemSave(Target("收款方式"), 2, defaultOnly, loaded, 4);
    ASSERT_EQ(d.kind, SaveRequest::Kind::Update);
    EXPECT_EQ(d.update.fldcontent, QStringLiteral("defaultflag=1"));
    // With the name unchanged there is no duplicate to look for, so the check asks for a negative
    // key, which row 4 cannot match. A changed name puts the name test here instead, as the second
    // save shows.
    EXPECT_EQ(d.update.checkfld, QStringLiteral("chargetypeid<0"));
    EXPECT_EQ(d.update.checkid, QStringLiteral("chargetypeid=4"));
    EXPECT_EQ(d.update.condition, QStringLiteral("chargetypeid=4"));
    EXPECT_EQ(d.update.sortField, QStringLiteral("chargetypeid"));

    BaseItemForm renamed{QStringLiteral("张'三"), QStringLiteral("ZS"), false, true};
    const SaveRequest n = BuildBaseItemSave(Target("收据说明"), 2, renamed, loaded, 4);
    EXPECT_EQ(n.update.fldcontent, QStringLiteral("name='张''三',namecode='ZS',useflag=1"));
    EXPECT_EQ(n.update.checkfld, QStringLiteral("name='张''三' and typeflag=1"));
    // typeflag narrows the duplicate test but is never in the set list, so an edit cannot move a
    // row to the other kind in the table.
    EXPECT_EQ(n.update.fldcontent.contains(QStringLiteral("typeflag")), false);

    // Equal forms give a kind of their own rather than an update with an empty set list, so the
    // caller can tell that there is nothing to send.
    EXPECT_EQ(BuildBaseItemSave(Target("收款方式"), 2, loaded, loaded, 4).kind, SaveRequest::Kind::NothingChanged);
}

}  // namespace
