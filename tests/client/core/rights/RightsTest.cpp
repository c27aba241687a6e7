/*
 * Checks how an operator's role name, list of right codes and department turn into a permission, a
 * department filter and the text shown on refusal. A code ties these together: it is "01", a
 * three-digit module row and a two-digit operation column, so row 16 and column 2 give 0101602.
 * The permission tests compare such codes with the session's list, while the text tests split them
 * back into module and operation names. The last test decides which of two menu paths a refusal
 * should name.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include "client/core/rights/Rights.h"

namespace {

using qv::RefusalMenuPath;
using qv::RightsSession;

// Shortens the case tables. Department 0 stands for an operator without an assigned area.
RightsSession Operator(const char16_t* role, const char* rights, int department = 0) {
    return RightsSession{QString::fromUtf16(role), QString::fromLatin1(rights), department};
}

// The role name must contain 管理员权限 to pass without codes; 管理员 alone is not enough. Everyone else
// needs the complete code in the list, so a prefix such as 01016 is refused.
TEST(HasRight, AdministratorsPassAndOthersNeedTheCode) {
    struct Case {
        RightsSession session;
        const char* code;
        bool granted;
    } cases[] = {
        {Operator(u"管理员权限", ""), "0101602", true},
        {Operator(u"超级管理员权限组", ""), "0102902", true},  // substring test on the role name
        {Operator(u"管理员", ""), "0101602", false},
        {Operator(u"收费员", ""), "0101602", false},
        {Operator(u"收费员", "0101402,0101602,0101702"), "0101602", true},
        {Operator(u"收费员", "0101402,0101602,0101702"), "0101603", false},
        {Operator(u"收费员", "0101602"), "", false},           // an empty code is no right
        {Operator(u"收费员", "0101602"), "01016", false},      // nor is a part of one
        {Operator(u"收费员", "0101602"), "010160a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::HasRight(c.session, QString::fromLatin1(c.code)), c.granted)
            << c.session.roleName.toStdString() << " / " << c.code;
}

// The filter needs three things at once: no administrator role, the code 0102902 and a non-zero
// department. Administrators need their own check, because HasRight grants them that code and
// would otherwise restrict them to their department.
TEST(DepartmentCondition, OnlyForRestrictedOperatorsWithAnArea) {
    struct Case {
        RightsSession session;
        const char* condition;
    } cases[] = {
        {Operator(u"收费员", "0101602,0102902", 7), "departmentid=7"},
        {Operator(u"收费员", "0101602,0102902", 0), ""},
        {Operator(u"收费员", "0101602", 7), ""},
        {Operator(u"管理员权限", "", 7), ""},
        {Operator(u"管理员权限", "0102902", 7), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::DepartmentCondition(c.session), QString::fromLatin1(c.condition))
            << c.session.rightDetail.toStdString() << " / " << c.session.departmentId;
}

TEST(RightNames, ModuleRowsAndOperationColumns) {
    const char16_t* modules[] = {
        u"系统字典", u"阶梯方案", u"小区目录", u"员工目录", u"员工图文", u"收费分类", u"收费项目",
        u"导入收费项目", u"业主分类", u"业主目录", u"业主图文", u"导入业主资料", u"导入业主图文", u"收据开单",
        u"导入收据", u"收据查询", u"收据明细统计", u"收据汇总统计", u"短信参数设置", u"发送短信", u"短信查询",
        u"记事本", u"内部公告", u"打印配置", u"备份数据", u"表格列配置", u"查看保密图文", u"权限设置",
        u"小区业务限制"};
    // Rows count from 1, the array from 0. The values just outside, 0 and 30, must give an empty
    // name.
    for (int row = 1; row <= 29; ++row) EXPECT_EQ(qv::RightModuleName(row), QString::fromUtf16(modules[row - 1]));
    EXPECT_TRUE(qv::RightModuleName(0).isEmpty());
    EXPECT_TRUE(qv::RightModuleName(30).isEmpty());

    const char16_t* operations[] = {u"浏览", u"新增", u"修改", u"删除", u"审核",
                                    u"反审核", u"作废", u"反作废", u"导出", u"打印"};
    // Operation columns start at 2, so column 2 is the first entry and 11 the last.
    for (int column = 2; column <= 11; ++column)
        EXPECT_EQ(qv::RightOperationName(column), QString::fromUtf16(operations[column - 2]));
    EXPECT_TRUE(qv::RightOperationName(1).isEmpty());
    EXPECT_TRUE(qv::RightOperationName(12).isEmpty());

    EXPECT_EQ(qv::RightCode(16, 2), QStringLiteral("0101602"));
    // Ties the named constants to their table rows; moving a module to another row would break
    // them here.
    EXPECT_EQ(qv::RightCode(29, 2), QString::fromLatin1(qv::kRightAreaRestriction));
    EXPECT_EQ(qv::RightCode(27, 2), QString::fromLatin1(qv::kRightSecretAttachments));
}

// The path argument defaults to the staff directory. In 0101004 row 10 and column 4 select 业主目录
// and 修改.
TEST(RightRefusalText, BothMenuPaths) {
    EXPECT_EQ(qv::RightRefusalText(QStringLiteral("0101102")),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                             "建议：请联系管理员在员工目录->员工资料->业主图文中添加【浏览】权限！"));
    EXPECT_EQ(qv::RightRefusalText(QStringLiteral("0101004"), RefusalMenuPath::BaseData),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                             "建议：请联系管理员在基础数据->员工资料->业主目录中添加【修改】权限！"));
    EXPECT_EQ(qv::RightRefusalText(QStringLiteral("0101611")),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                             "建议：请联系管理员在员工目录->员工资料->收据查询中添加【打印】权限！"));
    // In order: empty, row 30, column 1, column 12, a wrong prefix and a code one digit short.
    // Each gives no text rather than a half-filled one.
    for (const char* bad : {"", "0103002", "0101601", "0101612", "0201602", "010160"})
        EXPECT_TRUE(qv::RightRefusalText(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(RightRefusalText, AdministratorAndMessageDeleteForms) {
    EXPECT_EQ(qv::AdminRefusalText(),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！"));
    EXPECT_EQ(qv::SmsDeleteRefusalText(),
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n"
                             "建议：请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！"));
}

// The base data path needs an in-window command, a listed module and column 3, 4, 5 or 10, which
// are add, change, delete and export. That makes 40 of the 290 codes; with the flag false there
// are none.
TEST(MenuPathForCommand, BaseDataOnlyForInWindowEditsOfTenModules) {
    const int baseDataModules[] = {1, 2, 3, 4, 5, 7, 10, 11, 22, 23};
    // Walks every code instead of samples, so a module or column added to the rule by mistake is
    // caught too.
    for (int row = 1; row <= 29; ++row) {
        const bool listed = std::find(std::begin(baseDataModules), std::end(baseDataModules), row) !=
                            std::end(baseDataModules);
        for (int column = 2; column <= 11; ++column) {
            const QString code = qv::RightCode(row, column);
            const bool edit = column == 3 || column == 4 || column == 5 || column == 10;
            EXPECT_EQ(qv::MenuPathForCommand(code, true),
                      listed && edit ? RefusalMenuPath::BaseData : RefusalMenuPath::StaffDirectory)
                << code.toStdString();
            EXPECT_EQ(qv::MenuPathForCommand(code, false), RefusalMenuPath::StaffDirectory) << code.toStdString();
        }
    }
}

}  // namespace
