// What the batch-update dialog offers per mode, the SET text of a batch
// update and the refresh of an updated row.
#include <gtest/gtest.h>

#include "client/basedata/batchupdate/BatchUpdate.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

TEST(BatchUpdate, ModesOfferTheirEntries) {
    // The caller supplies the cycle names, and the position in this list decides the entry: index
    // 1 is 月, which is also the one selected at first.
    const QStringList cycles = {"天", "月", "季", "年", "次", "吨", "度", "方", "平方米", "立方米", "千瓦时", "其它"};
    struct Case {
        int mode;
        const char* label;
        int entries;  // fixed entries, or 1 (the empty entry) for lookups
        int selected;
        const char* table;
        const char* show;
    } cases[] = {
        {kPatchCycle, "更新收费周期为：", 12, 1, "", ""},
        {kPatchChargeFlag, "更新收费标志为：", 2, 1, "", ""},
        {kPatchOwnerFlag, "更新业主标志为：", 2, 1, "", ""},
        {kPatchFormula, "更新收费公式为：", 1, 0, "aa_calcformula", "by_calcformula"},
        {kPatchStep, "更新阶梯方案为：", 1, 0, "aa_step", "by_step"},
        {kPatchStatus, "更新物业状态为：", 1, 0, "aa_housestatus", "by_housestatus"},
        {kPatchArea, "更新所属小区为：", 1, 0, "aa_department", "by_department"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const PatchModeSpec s = PatchModeOf(c.mode, cycles);
        EXPECT_TRUE(s.known);
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
        EXPECT_EQ(static_cast<int>(s.entries.size()), c.entries);
        EXPECT_EQ(s.selected, c.selected);
        EXPECT_EQ(s.table, QString::fromLatin1(c.table));
        EXPECT_EQ(s.showField, QString::fromLatin1(c.show));
    }
    // Text and value are checked apart because the order matters: 启用 is value 0 and 停用 is value 1,
    // so the initial selection of index 1 means 停用.
    const PatchModeSpec flag = PatchModeOf(kPatchOwnerFlag, cycles);
    EXPECT_EQ(flag.entries[0].text, QStringLiteral("启用"));
    EXPECT_EQ(flag.entries[0].value, 0);
    EXPECT_EQ(flag.entries[1].text, QStringLiteral("停用"));
    EXPECT_EQ(flag.entries[1].value, 1);
    EXPECT_EQ(PatchModeOf(kPatchCycle, cycles).entries[1].text, QStringLiteral("月"));
    // A mode outside the table is reported through known.
    EXPECT_FALSE(PatchModeOf(7, cycles).known);
    // The area mode alone adds the caller's condition to the useflag filter. The text is compared
    // exactly, with its leading blank.
    EXPECT_EQ(PatchLookupCondition(kPatchArea, QStringLiteral("departmentid=3")),
              QStringLiteral(" useflag=0 and departmentid=3"));
    EXPECT_EQ(PatchLookupCondition(kPatchStatus, QStringLiteral("departmentid=3")), QStringLiteral("useflag=0"));
    // With an empty condition the area mode falls back to the plain filter, so no "and" is left
    // dangling.
    EXPECT_EQ(PatchLookupCondition(kPatchArea, QString()), QStringLiteral("useflag=0"));
}

TEST(BatchUpdate, SetTextWritesNullForANoneIdButZeroForFlags) {
    const QString now = QStringLiteral("2026-12-16 10:20:30");
    struct Case {
        const char* field;
        int value;
        const char* expected;
    } cases[] = {
        {"housestatusid", 4, "housestatusid=4,updatetime='2026-12-16 10:20:30',updateopid=7"},
        {"housestatusid", 0, "housestatusid=null,updatetime='2026-12-16 10:20:30',updateopid=7"},
        {"housetypeid", -1, "housetypeid=null,updatetime='2026-12-16 10:20:30',updateopid=7"},
        {"useflag", 0, "useflag=0,updatetime='2026-12-16 10:20:30',updateopid=7"},
        {"useflag", 1, "useflag=1,updatetime='2026-12-16 10:20:30',updateopid=7"},
        {"cycleflag", 0, "cycleflag=0,updatetime='2026-12-16 10:20:30',updateopid=7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatchSetText(QString::fromLatin1(c.field), c.value, now, 7), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(BatchUpdate, AnUpdatedRowShowsTheNewValue) {
    MemTable t;
    t.addField("houseid", FieldType::Int32);
    t.addField("housestatusid", FieldType::Int32);
    t.addField("by_housestatus", FieldType::WideString, 50);
    t.addField("useflag", FieldType::Boolean);
    t.open();
    // Two rows with equal contents, so that the key alone can tell which one an update reached.
    for (int id : {1, 2}) {
        t.append();
        t.field("houseid").setInteger(id);
        t.field("housestatusid").setInteger(3);
        t.field("by_housestatus").setString("已入住");
        t.field("useflag").setBoolean(false);
        t.post();
    }
    // Key 2 picks the row, then the display text and the id are written together. The checks below
    // read the current row, so the call must leave the table standing on the row it changed.
    ASSERT_TRUE(RefreshUpdatedRow(t, QStringLiteral("houseid"), 2, QStringLiteral("by_housestatus"), QStringLiteral("空置"),
                                  QStringLiteral("housestatusid"), 5));
    EXPECT_EQ(t.field("housestatusid").asInteger(), 5);
    EXPECT_EQ(t.field("by_housestatus").asString(), "空置");
    // Row 1 still holds status 3 and its text from the loop above. The value 0 must clear the id
    // to NULL, as BatchSetText does on its side, and the empty text must clear the display field.
    ASSERT_TRUE(RefreshUpdatedRow(t, QStringLiteral("houseid"), 1, QStringLiteral("by_housestatus"), QString(),
                                  QStringLiteral("housestatusid"), 0));
    EXPECT_TRUE(t.field("housestatusid").isNull()) << "none is NULL, as on the server";
    EXPECT_EQ(t.field("by_housestatus").asString(), "");
    // With no display field given, just the flag is written; the integer 1 has to arrive as true
    // in a Boolean field.
    ASSERT_TRUE(RefreshUpdatedRow(t, QStringLiteral("houseid"), 1, QString(), QString(), QStringLiteral("useflag"), 1));
    EXPECT_TRUE(t.field("useflag").asBoolean());
    // No row has key 9, so the call reports false.
    EXPECT_FALSE(RefreshUpdatedRow(t, QStringLiteral("houseid"), 9, QString(), QString(), QStringLiteral("useflag"), 1));
}

}  // namespace
