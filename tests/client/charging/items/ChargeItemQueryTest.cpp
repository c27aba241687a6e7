// The charge item window's conditions (query modes, status radios, category
// node) and the SET texts of its five batch updates.
#include <gtest/gtest.h>

#include "client/basedata/batchupdate/BatchUpdate.h"
#include "client/charging/items/ChargeItemQuery.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

// Compares the SQL fragments behind the charge item list and its batch updates as exact text,
// spaces included, without running them against a database. ChargeItemQueryCondition turns a mode
// and a typed text into the query part, and ChargeItemListCondition appends the status and
// category parts to it. The batch tests walk the ChargeItemPatches table, which ties a menu action
// to its column, its display column and its dialog mode.
TEST(ChargeItemQuery, EachModeBuildsItsCondition) {
    EXPECT_EQ(ChargeItemQueryModeNames(),
              (QStringList{QStringLiteral("模糊查询"), QStringLiteral("按收费编号查询"), QStringLiteral("按收费名称查询"),
                           QStringLiteral("按备注查询"), QStringLiteral("显示全部")}));
    // The condition of the previous query. It differs from every text the function builds, so
    // getting it back shows that the mode kept it instead of building a new one.
    const QString current = QStringLiteral(" a.remark like '%old%' ");
    struct Case {
        int mode;
        const char* typed;
        const char* condition;
    };
    // A quote in the typed text is doubled: S'1 is searched as '%S''1%'. The characters % and _
    // pass through unchanged, so 5%_ becomes '%5%_%' and they keep their wildcard meaning in LIKE.
    const Case cases[] = {
        {kItemQueryAny, "水",
         " (a.tablecode like '%水%' or  (a.name like '%水%' or a.namecode like '%水%') or a.remark like '%水%')"},
        {kItemQueryCode, "S'1", " a.tablecode like '%S''1%'"},
        {kItemQueryName, "DF", " (a.name like '%DF%' or a.namecode like '%DF%')"},
        {kItemQueryRemark, "5%_", " a.remark like '%5%_%' "},
        // An empty text lists everything in every mode but 显示全部.
        {kItemQueryAny, "", " 1=1"},
        {kItemQueryCode, "", " 1=1"},
        {kItemQueryName, "", " 1=1"},
        {kItemQueryRemark, "", " 1=1"},
        // 显示全部 and no mode keep the condition as it was.
        {kItemQueryShowAll, "水", " a.remark like '%old%' "},
        {kItemQueryShowAll, "", " a.remark like '%old%' "},
        {-1, "水", " a.remark like '%old%' "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.typed);
        EXPECT_EQ(ChargeItemQueryCondition(c.mode, QString::fromUtf8(c.typed), current), QString::fromUtf8(c.condition));
    }
    EXPECT_FALSE(ChargeItemQueryReads(kItemQueryShowAll));
    for (int m : {-1, 0, 1, 2, 3}) EXPECT_TRUE(ChargeItemQueryReads(m)) << m;
}

// The parts are joined in a fixed order: query, status, category. The category text brings its own
// leading " and ", and the status All adds nothing, so "1=1" with All and no node stays "1=1".
TEST(ChargeItemQuery, QueryStatusAndCategoryAddUpWithoutAnArea) {
    const QString node = QStringLiteral(" and a.levelcode like '0102%'");
    const QString query = QStringLiteral(" a.tablecode like '%S%'");
    struct Case {
        QString query;
        StatusFilter status;
        QString level;
        QString condition;
    };
    const Case cases[] = {
        {QStringLiteral("1=1"), StatusFilter::InUse, {}, QStringLiteral("1=1 and a.useflag=0")},
        {QStringLiteral("1=1"), StatusFilter::All, {}, QStringLiteral("1=1")},
        {QStringLiteral("1=1"), StatusFilter::OutOfUse, {}, QStringLiteral("1=1 and a.useflag=1")},
        {QStringLiteral("1=1"), StatusFilter::All, node, QStringLiteral("1=1 and a.levelcode like '0102%'")},
        {query, StatusFilter::InUse, node, query + QStringLiteral(" and a.useflag=0 and a.levelcode like '0102%'")},
        {query, StatusFilter::OutOfUse, node, query + QStringLiteral(" and a.useflag=1 and a.levelcode like '0102%'")},
        {QStringLiteral(" 1=1"), StatusFilter::All, {}, QStringLiteral(" 1=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        EXPECT_EQ(ChargeItemListCondition(c.query, c.status, c.level), c.condition);
    }
}

// Every menu item's column, with the dialog's or tree's value: an empty id is
// NULL, while 天 (cycle 0) and 启用 (use flag 0) are written as 0.
TEST(ChargeItemQuery, TheFiveBatchUpdatesWriteTheirColumns) {
    // A fixed time and operator id 7 make the ending of the SET text predictable. The ending
    // starts with a comma because it follows the assignment directly, as in
    // "stepid=2,updatetime=...".
    const QString now = QStringLiteral("2021-06-26 10:00:00");
    const QString stamp = QStringLiteral(",updatetime='2021-06-26 10:00:00',updateopid=7");
    struct Case {
        const char* action;
        int value;
        const char* assignment;
    };
    const Case cases[] = {
        {"N20", 4, "chargeitemtypeid=4"}, {"N20", 0, "chargeitemtypeid=null"},
        {"N9", 0, "cycleflag=0"},         {"N9", 11, "cycleflag=11"},
        {"N4", 3, "calcformulaid=3"},     {"N4", 0, "calcformulaid=null"},
        {"N3", 2, "stepid=2"},            {"N3", 0, "stepid=null"},
        {"N21", 0, "useflag=0"},          {"N21", 1, "useflag=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.value));
        // Looks the patch up by its menu action, comparing the characters and not the pointers. An
        // action missing from the table leaves p null, and the ASSERT below then ends the test
        // before p is dereferenced.
        const ChargeItemPatch* p = nullptr;
        for (const ChargeItemPatch& q : ChargeItemPatches())
            if (qstrcmp(q.action, c.action) == 0) p = &q;
        ASSERT_NE(p, nullptr);
        // BatchSetText receives the column name and the number but not the action, so the column
        // decides how 0 is written: "stepid" with 0 gives stepid=null, "cycleflag" with 0 gives
        // cycleflag=0.
        EXPECT_EQ(BatchSetText(QString::fromLatin1(p->field), c.value, now, 7), QString::fromLatin1(c.assignment) + stamp);
    }
    // The dialog modes show the same display columns as the menu names.
    const QStringList cycles(12, QStringLiteral("x"));
    for (const ChargeItemPatch& p : ChargeItemPatches()) {
        // The category patch is left out, so PatchModeOf is asked about the remaining patches. The
        // cycle names passed to it are mere fillers, as known and showField are all that is
        // compared.
        if (p.mode == kPatchChargeItemCategory) continue;
        SCOPED_TRACE(p.action);
        const PatchModeSpec s = PatchModeOf(p.mode, cycles);
        EXPECT_TRUE(s.known);
        EXPECT_EQ(s.showField, QString::fromLatin1(p.showField));
    }
}
