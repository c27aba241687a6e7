// The staff directory's query conditions, mode by mode.
#include <gtest/gtest.h>

#include "client/basedata/stafflist/StaffQuery.h"

using namespace qv;

// The typed text goes into the condition with its quotes doubled, so O'N searches for O''N. Name
// searches cover namecode too, and the any mode joins five columns in one bracket. Empty text
// gives " 1=1", even for show-all, whereas show-all with text gives an empty string; both forms
// mean no restriction.
TEST(StaffQuery, ConditionsByMode) {
    struct Case {
        int mode;
        const char* typed;
        const char* condition;
    } cases[] = {
        {kStaffQueryAny, "张",
         " ((a.name like '%张%' or a.namecode like '%张%') or a.tablecode like '%张%' or a.phone like '%张%' or"
         " a.adr like '%张%' or a.remark like '%张%')"},
        {kStaffQueryNumber, "YG", " a.tablecode like '%YG%'"},
        {kStaffQueryName, "张", " (a.name like '%张%' or a.namecode like '%张%')"},
        {kStaffQueryPhone, "138", " (a.phone like '%138%')"},
        {kStaffQueryAddress, "路", " (a.adr like '%路%')"},
        {kStaffQueryRemark, "x", " a.remark like '%x%'"},
        {kStaffQueryShowAll, "x", ""},
        {kStaffQueryName, "O'N", " (a.name like '%O''N%' or a.namecode like '%O''N%')"},
        {kStaffQueryAny, "", " 1=1"},
        {kStaffQueryShowAll, "", " 1=1"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(StaffQueryCondition(k.mode, QString::fromUtf8(k.typed)).toStdString(), k.condition)
            << k.mode << " " << k.typed;
    // The list is compared as a whole, so a name that is moved, added or missing fails like a
    // changed one.
    EXPECT_EQ(StaffQueryModeNames(),
              (QStringList{"模糊查询", "按员工编号查询", "按员工姓名查询", "按联系电话查询", "按地址查询", "按备注查询", "显示全部"}));
}
