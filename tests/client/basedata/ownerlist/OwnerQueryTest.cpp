// The condition the owner directory sends: each query mode with the filters on
// the left (status, category, area, own area) adding up, quotes doubled; and
// the presets a new owner takes from the trees.
#include <gtest/gtest.h>

#include "client/basedata/ownerlist/OwnerQuery.h"
#include "client/basedata/patterns/ListCondition.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The strings are compared exactly, including the leading blanks and the doubled ones inside, so a
// change of spacing in the builder fails here even where the SQL would mean the same.
TEST(OwnerQuery, EachModeBuildsItsConditionWithQuotesDoubled) {
    struct Case {
        int mode;
        QString typed;
        QString condition;
    };
    // Only quotes are altered. A typed % or _ goes through and works as a LIKE wildcard: A1_0%
    // becomes '%A1_0%%'. Empty text gives " 1=1" in the three modes tried with it, a condition
    // that is true for each row and can be followed by further "and" parts. Show-all with text
    // typed gives an empty string instead.
    const Case cases[] = {
        {kQueryAny, QStringLiteral("张'三"),
         QStringLiteral(" (a.tablecode like '%张''三%' or  (a.name like '%张''三%' or a.namecode like '%张''三%') or"
                        " a.linkman like '%张''三%' or a.phone like '%张''三%' or a.wxcode like '%张''三%' or"
                        " a.idcard like '%张''三%' or a.remark like '%张''三%')")},
        {kQueryHouseNo, QStringLiteral("A1_0%"), QStringLiteral(" a.tablecode like '%A1_0%%'")},
        {kQueryOwner, QStringLiteral("138"),
         QStringLiteral(" (a.wxcode like '%138%' or  (a.name like '%138%' or a.namecode like '%138%') or"
                        " a.linkman like '%138%' or a.phone like '%138%' or a.idcard like '%138%')")},
        {kQueryArea, QStringLiteral("东区'"), QStringLiteral(" a.by_department like '%东区''%'")},
        {kQueryRemark, QStringLiteral("欠费"), QStringLiteral(" a.remark like '%欠费%' ")},
        {kQueryShowAll, QStringLiteral("x"), QString()},
        {kQueryAny, QString(), QStringLiteral(" 1=1")},
        {kQueryRemark, QString(), QStringLiteral(" 1=1")},
        {kQueryShowAll, QString(), QStringLiteral(" 1=1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OwnerQueryCondition(c.mode, c.typed), c.condition) << c.mode << " " << c.typed.toStdString();
    EXPECT_EQ(OwnerQueryModeNames(),
              (QStringList{QStringLiteral("模糊查询"), QStringLiteral("按门牌号查询"), QStringLiteral("按业主资料查询"),
                           QStringLiteral("按所属小区查询"), QStringLiteral("按备注查询"), QStringLiteral("显示全部")}));
}

// The order is fixed: query, status, tree clause, area, own area. InUse adds useflag=0, OutOfUse
// adds useflag=1, and All adds nothing, as does area id 0 or an empty clause.
TEST(OwnerQuery, TheQueryAndTheFiltersAddUpInTheirOrder) {
    const QString query = OwnerQueryCondition(kQueryHouseNo, QStringLiteral("O'B"));
    const QString house = QStringLiteral(" a.tablecode like '%O''B%'");
    // The tree clause carries its own " and ", so it is appended as it stands. The own area is a
    // bare condition such as departmentid=3, and the composer puts the " and " in front of it.
    const QString category = QStringLiteral(" and a.levelcode like '0102%'");
    struct Case {
        QString query;
        StatusFilter status;
        QString tree;
        int area;
        QString own;
        QString condition;
    };
    // The own area is added even when the tree already names the same one: area 5 with own area
    // departmentid=5 ends in " and a.departmentid=5 and departmentid=5". A selected area therefore
    // narrows the list further but never replaces the limit to the own area.
    const Case cases[] = {
        {QStringLiteral("1=1"), StatusFilter::InUse, {}, 0, {}, QStringLiteral("1=1 and a.useflag=0")},
        {QStringLiteral("1=1"), StatusFilter::All, {}, 0, {}, QStringLiteral("1=1")},
        {QStringLiteral("1=1"), StatusFilter::OutOfUse, category, 7, {},
         QStringLiteral("1=1 and a.useflag=1") + category + QStringLiteral(" and a.departmentid=7")},
        {query, StatusFilter::InUse, {}, 0, QStringLiteral("departmentid=3"),
         house + QStringLiteral(" and a.useflag=0 and departmentid=3")},
        {query, StatusFilter::All, category, 0, {}, house + category},
        {query, StatusFilter::OutOfUse, category, 5, QStringLiteral("departmentid=5"),
         house + QStringLiteral(" and a.useflag=1") + category + QStringLiteral(" and a.departmentid=5 and departmentid=5")},
        {QStringLiteral(" 1=1"), StatusFilter::InUse, {}, 0, {}, QStringLiteral(" 1=1 and a.useflag=0")},
    };
    for (const Case& c : cases) {
        ListFilters f;
        f.query = c.query;
        f.status = c.status;
        f.treeClause = c.tree;
        f.areaId = c.area;
        f.ownArea = c.own;
        EXPECT_EQ(ComposeListCondition(f), c.condition);
    }
}

// Only a positive id counts as a selected node. The two presets fall back differently: a category
// without a selection becomes 0 with an empty name, while an area becomes the own area, here 2 and
// 本区.
TEST(OwnerQuery, ANewOwnerTakesTheSelectedNodesOrTheOwnArea) {
    struct Case {
        int category;
        QString categoryName;
        int area;
        QString areaName;
        OwnerPresets expected;
    };
    // The second row passes -1 with the name 全部, and the third does the same for area 0. In both
    // the name is dropped along with the id, so the root's caption never ends up in a new owner's
    // form.
    const Case cases[] = {
        {4, QStringLiteral("住宅"), 7, QStringLiteral("东区"), {4, QStringLiteral("住宅"), 7, QStringLiteral("东区")}},
        {-1, QStringLiteral("全部"), 0, QString(), {0, QString(), 2, QStringLiteral("本区")}},
        {0, QString(), 0, QStringLiteral("全部"), {0, QString(), 2, QStringLiteral("本区")}},
    };
    for (const Case& c : cases) {
        const OwnerPresets p = MakeOwnerPresets(c.category, c.categoryName, c.area, c.areaName, 2, QStringLiteral("本区"));
        EXPECT_EQ(p.categoryId, c.expected.categoryId);
        EXPECT_EQ(p.categoryName, c.expected.categoryName);
        EXPECT_EQ(p.areaId, c.expected.areaId);
        EXPECT_EQ(p.areaName, c.expected.areaName);
    }
}

}  // namespace
