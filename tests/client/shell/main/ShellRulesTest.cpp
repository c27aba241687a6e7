/*
 * Checks decisions and texts of the main window and of startup that can be tested without opening
 * a window. Most of the functions called work on plain arguments; the titles also read the globals
 * gVersion and gAppTitle, so the tests that need them set them first. Module commands come from
 * one table: a command is looked up by component name, and the entry found is then held against a
 * RightsSession. An empty refusal text means the command may run, and the startup file check
 * likewise answers with an empty string when nothing is missing.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/core/session/Globals.h"
#include "client/shell/main/ModuleCommands.h"
#include "client/shell/main/ShellRules.h"
#include "client/shell/startup/StartupLogic.h"

using namespace qv;

TEST(ShellRules, CaptionIsTheSoftwareTitleUnlessItIsBlank) {
    // The fallback caption ends in this global, so it is fixed here rather than left to whatever
    // ran before.
    gVersion = 22.2;
    EXPECT_EQ(MainCaption(QString()), QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
    EXPECT_EQ(MainCaption(QStringLiteral("   ")), QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
    // Blanks only decide whether the title counts as empty; a title with real text keeps its
    // leading and trailing blanks.
    EXPECT_EQ(MainCaption(QStringLiteral(" 阳光物业 ")), QStringLiteral(" 阳光物业 "));
}

TEST(ShellRules, StatusPanels) {
    const QStringList t = StatusPanelTexts(QDate(2020, 6, 21), QStringLiteral("/opt/quorvel"), QStringLiteral("演示账套"),
                                           QStringLiteral("系统管理员"), QStringLiteral("管理员权限"));
    ASSERT_EQ(t.size(), 5);
    EXPECT_EQ(t[0], QStringLiteral("就绪"));
    EXPECT_EQ(t[1], QStringLiteral("安装目录：/opt/quorvel"));
    // 2020 had a leap fourth month, which ended the day before, so a lunar conversion that misses
    // leap months gets this date wrong.
    EXPECT_EQ(t[2], QStringLiteral("今天是：2020-06-21 星期天 庚子(鼠)年五月初一"));
    EXPECT_EQ(t[3], QStringLiteral("演示账套"));
    EXPECT_EQ(t[4], QStringLiteral("系统管理员(管理员权限)"));
    // The shares are 10, 30, 30, 15 and 15 percent, each rounded down: 127.9 gives 127, 383.7
    // gives 383 and 191.85 gives 191. The sum is 1275, so four pixels stay unassigned.
    EXPECT_EQ(StatusPanelWidths(1279), (QVector<int>{127, 383, 383, 191, 191}));
}

TEST(ShellRules, SessionCommandsNeedTheHomePageToBeTheOnlyChild) {
    const QString refusal = QStringLiteral("请先关闭除【导航窗口】外的所有子窗口！");
    EXPECT_EQ(SessionCommandRefusal({}), QString());
    EXPECT_EQ(SessionCommandRefusal({QStringLiteral("导航窗口")}), QString());
    EXPECT_EQ(SessionCommandRefusal({QStringLiteral("导航窗口"), QStringLiteral("业主目录")}), refusal);
    // Being the only child is not enough; that child has to be the home page.
    EXPECT_EQ(SessionCommandRefusal({QStringLiteral("收据查询")}), refusal);
}

TEST(ModuleCommands, RefusalTextsOfEveryCommand) {
    const QString head = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n");
    auto refusal = [&](const char* menu, const char* op) {
        return head + QStringLiteral("建议：请联系管理员在员工目录->员工资料->") + QString::fromUtf8(menu) +
               QStringLiteral("中添加【") + QString::fromUtf8(op) + QStringLiteral("】权限！");
    };
    // Commands reserved for administrators advise getting the role, not a single right from the
    // staff form.
    const QString admin = head + QStringLiteral("建议：增加管理员权限！");
    struct Case {
        const char* component;
        QString text;
    } cases[] = {
        {"B_B_BaseList", refusal("系统字典", "浏览")},         {"B_B_StepItemList", refusal("阶梯方案", "浏览")},
        {"B_B_DepartmentList", refusal("小区目录", "浏览")},   {"B_B_StaffList", refusal("员工目录", "浏览")},
        {"B_B_ChargeType", refusal("收费分类", "浏览")},       {"B_B_ChargeList", refusal("收费项目", "浏览")},
        {"dxBarLargeButton16", refusal("导入收费项目", "新增")}, {"B_B_GoodsType", refusal("业主分类", "浏览")},
        {"B_B_HouseList", refusal("业主目录", "浏览")},        {"B_B_Input_GoodsInfo", refusal("导入业主资料", "新增")},
        {"B_B_Input_GoodsPic1", refusal("导入业主图文", "新增")}, {"B_Y_NewYmx", refusal("收据开单", "浏览")},
        {"B_Y_Input_Bill", refusal("导入收据", "新增")},       {"dxBarLargeButton17", refusal("收据查询", "浏览")},
        {"B_Y_BillMxTj", refusal("收据明细统计", "浏览")},     {"B_Y_BillHzTj", refusal("收据汇总统计", "浏览")},
        {"B_D_Cspz", refusal("短信参数设置", "浏览")},         {"B_D_Fsdx", refusal("发送短信", "浏览")},
        {"B_D_Dxcx", refusal("短信查询", "浏览")},             {"dxBarLargeButton14", refusal("记事本", "浏览")},
        {"dxBarLargeButton15", refusal("内部公告", "浏览")},   {"B_T_Dypz", refusal("打印配置", "浏览")},
        {"dxBarLargeButton11", refusal("备份数据", "新增")},   {"B_S_SysSet", admin},
        {"B_S_SysLog", admin},                                 {"B_T_Wdsz", QString()},
        {"B_S_EditMyPWD", QString()},                          {"B_M_Update", QString()},
        {"dxBarLargeButton18", QString()},                     {"B_M_About", QString()},
        {"dxBarLargeButton7", QString()},                      {"dxBarLargeButton10", QString()},
    };
    // With no right codes and an ordinary role, whatever still comes back with an empty text needs
    // no right at all.
    const RightsSession nobody{QStringLiteral("操作员"), QString(), 0};
    for (const Case& c : cases) {
        const ModuleCommand* cmd = FindModuleCommand(QString::fromLatin1(c.component));
        // This has to be fatal, because the next line dereferences the pointer.
        ASSERT_NE(cmd, nullptr) << c.component;
        EXPECT_EQ(ModuleCommandRefusal(*cmd, nobody), c.text) << c.component;
    }
}

TEST(ModuleCommands, RightsThatLetACommandThrough) {
    const ModuleCommand& query = *FindModuleCommand(QStringLiteral("dxBarLargeButton17"));
    const ModuleCommand& settings = *FindModuleCommand(QStringLiteral("B_S_SysSet"));
    // Every right code without the administrator role still cannot open the administrator's commands.
    QStringList all;
    // 29 rows by 10 columns give 290 codes, joined with commas into the form a session holds.
    for (int row = 1; row <= 29; ++row)
        for (int col = 2; col <= 11; ++col) all << RightCode(row, col);
    const RightsSession everyCode{QStringLiteral("操作员"), all.join(u','), 0};
    EXPECT_EQ(ModuleCommandRefusal(query, everyCode), QString());
    EXPECT_FALSE(ModuleCommandRefusal(settings, everyCode).isEmpty());
    // The code list is empty, so passing both checks rests on the role name alone.
    const RightsSession admin{QStringLiteral("系统管理员权限组(管理员权限)"), QString(), 0};
    EXPECT_EQ(ModuleCommandRefusal(settings, admin), QString());
    EXPECT_EQ(ModuleCommandRefusal(query, admin), QString());
    // One code opens the receipt query but not B_Y_NewYmx, so browsing rights are held separately
    // for each module.
    const RightsSession browseOnly{QStringLiteral("收费员"), QStringLiteral("0101602"), 0};
    EXPECT_EQ(ModuleCommandRefusal(query, browseOnly), QString());
    EXPECT_FALSE(ModuleCommandRefusal(*FindModuleCommand(QStringLiteral("B_Y_NewYmx")), browseOnly).isEmpty());
}

TEST(ModuleCommands, ChildWindowsAndImportsAsTheRibbonOpensThem) {
    for (const ModuleCommand& c : ModuleCommands()) {
        // Comparing two booleans checks both directions: a child window must have a child caption,
        // and any other command must not have one.
        EXPECT_EQ(c.window == CommandWindow::Child, !c.childCaption.isEmpty()) << c.component.toStdString();
        if (c.window == CommandWindow::Child) {
            EXPECT_EQ(c.childCaption, c.caption) << c.component.toStdString();
        }
    }
    QStringList imports;
    for (const ModuleCommand& c : ModuleCommands())
        if (c.suspendsIdleLock) imports << c.component;
    // The list is compared in table order, so moving an import command within the table fails here
    // too.
    EXPECT_EQ(imports, (QStringList{QStringLiteral("dxBarLargeButton16"), QStringLiteral("B_B_Input_GoodsInfo"),
                                    QStringLiteral("B_B_Input_GoodsPic1"), QStringLiteral("B_Y_Input_Bill")}));
    EXPECT_EQ(FindModuleCommand(QStringLiteral("B_S_InputData")), nullptr);  // never shown, no action
}

TEST(Startup, BuildComparison) {
    // The first argument is the server's build and the second the client's, as the next two cases
    // show: 2021062602 against 2021062601 is ServerNewer.
    EXPECT_EQ(CompareBuilds(2021062601, 2021062601), BuildComparison::Equal);
    EXPECT_EQ(CompareBuilds(2021062602, 2021062601), BuildComparison::ServerNewer);
    EXPECT_EQ(CompareBuilds(2021062600, 2021062601), BuildComparison::ClientNewer);
    EXPECT_EQ(ClientNewerText(),
              QStringLiteral("您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！"));
}

TEST(Startup, FirstMissingLocalDatabaseGivesItsText) {
    QTemporaryDir dir;
    // The files stay empty, since only their presence matters to the check. A failed ASSERT leaves
    // just this lambda, and the test body would run on.
    auto touch = [&](const char* name) {
        QFile f(dir.path() + u'/' + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(LocalFilesProblem(dir.path()), QStringLiteral("客户端连接配置文件丢失！"));
    touch("cltconcfg.mdb");
    EXPECT_EQ(LocalFilesProblem(dir.path()), QStringLiteral("客户端表格配置文件丢失！"));  // grid and print both missing
    touch("cltgridcfg.mdb");
    EXPECT_EQ(LocalFilesProblem(dir.path()), QStringLiteral("客户端打印配置文件丢失！"));
    touch("cltprintcfg.mdb");
    EXPECT_EQ(LocalFilesProblem(dir.path()), QString());
}

TEST(Startup, ProgramFolderAndTitle) {
    EXPECT_EQ(ProgramFolderOf(QStringLiteral("/opt/quorvel/bin/quorvel")), QStringLiteral("/opt/quorvel/bin"));
    gAppTitle = QString::fromUtf8(kAppTitle);
    gVersion = 22.2;
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quorvel物业收据打印软件客户端22.2"));
}
