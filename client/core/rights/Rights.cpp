#include "client/core/rights/Rights.h"

#include <QStringList>

namespace qv {

namespace {

const char16_t* const kModuleNames[] = {
    u"系统字典", u"阶梯方案", u"小区目录", u"员工目录", u"员工图文", u"收费分类", u"收费项目",
    u"导入收费项目", u"业主分类", u"业主目录", u"业主图文", u"导入业主资料", u"导入业主图文", u"收据开单",
    u"导入收据", u"收据查询", u"收据明细统计", u"收据汇总统计", u"短信参数设置", u"发送短信", u"短信查询",
    u"记事本", u"内部公告", u"打印配置", u"备份数据", u"表格列配置", u"查看保密图文", u"权限设置",
    u"小区业务限制",
};
constexpr int kModuleCount = static_cast<int>(std::size(kModuleNames));

const char16_t* const kOperationNames[] = {
    u"浏览", u"新增", u"修改", u"删除", u"审核", u"反审核", u"作废", u"反作废", u"导出", u"打印",
};
constexpr int kFirstColumn = 2;
constexpr int kLastColumn = kFirstColumn + static_cast<int>(std::size(kOperationNames)) - 1;

// Modules whose in-window add, edit, delete and export refusals name the base-data path.
constexpr int kBaseDataPathModules[] = {1, 2, 3, 4, 5, 7, 10, 11, 22, 23};
constexpr int kBaseDataPathColumns[] = {3, 4, 5, 10};

const QString kRefusedLines = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n");

bool IsRightCode(const QString& code) {
    if (code.size() != 7) return false;
    for (QChar c : code)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Row and column of a code "01" + row + column; false when it is none.
bool SplitCode(const QString& code, int& row, int& column) {
    if (!IsRightCode(code) || !code.startsWith(u"01")) return false;
    row = code.mid(2, 3).toInt();
    column = code.mid(5, 2).toInt();
    return row >= 1 && row <= kModuleCount && column >= kFirstColumn && column <= kLastColumn;
}

template <typename T, size_t N>
bool Contains(const T (&list)[N], int v) {
    for (T x : list)
        if (x == v) return true;
    return false;
}

}  // namespace

bool IsAdministrator(const QString& roleName) { return roleName.contains(u"管理员权限"); }

bool HasRight(const RightsSession& session, const QString& rightCode) {
    if (IsAdministrator(session.roleName)) return true;
    return IsRightCode(rightCode) && session.rightDetail.contains(rightCode);
}

QString DepartmentCondition(const RightsSession& session) {
    if (!HasRight(session, QString::fromLatin1(kRightAreaRestriction)) || IsAdministrator(session.roleName))
        return {};
    if (session.departmentId == 0) return {};
    return QStringLiteral("departmentid=") + QString::number(session.departmentId);
}

QString RightCode(int moduleRow, int operationColumn) {
    return QStringLiteral("01%1%2").arg(moduleRow, 3, 10, QLatin1Char('0')).arg(operationColumn, 2, 10, QLatin1Char('0'));
}

QString RightModuleName(int moduleRow) {
    if (moduleRow < 1 || moduleRow > kModuleCount) return {};
    return QString::fromUtf16(kModuleNames[moduleRow - 1]);
}

QString RightOperationName(int operationColumn) {
    if (operationColumn < kFirstColumn || operationColumn > kLastColumn) return {};
    return QString::fromUtf16(kOperationNames[operationColumn - kFirstColumn]);
}

RefusalMenuPath MenuPathForCommand(const QString& rightCode, bool insideModuleWindow) {
    int row = 0, column = 0;
    if (insideModuleWindow && SplitCode(rightCode, row, column) && Contains(kBaseDataPathModules, row) &&
        Contains(kBaseDataPathColumns, column))
        return RefusalMenuPath::BaseData;
    return RefusalMenuPath::StaffDirectory;
}

QString RightRefusalText(const QString& rightCode, RefusalMenuPath path) {
    int row = 0, column = 0;
    if (!SplitCode(rightCode, row, column)) return {};
    const QString menuPath = path == RefusalMenuPath::BaseData ? QStringLiteral("基础数据->员工资料->")
                                                               : QStringLiteral("员工目录->员工资料->");
    return kRefusedLines + QStringLiteral("建议：请联系管理员在") + menuPath + RightModuleName(row) +
           QStringLiteral("中添加【") + RightOperationName(column) + QStringLiteral("】权限！");
}

QString AdminRefusalText() { return kRefusedLines + QStringLiteral("建议：增加管理员权限！"); }

QString SmsDeleteRefusalText() {
    return kRefusedLines + QStringLiteral("建议：请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！");
}

}  // namespace qv
