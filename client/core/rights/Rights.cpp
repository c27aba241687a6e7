/*
 * Decides from the session's role name and granted-code text whether an operator may run a
 * command, and builds the texts shown when he may not. After a refusal by HasRight,
 * MenuPathForCommand picks the menu path to name, and RightRefusalText splits the code back into
 * row and column to find the module and operation names. The functions keep no state: each answer
 * depends on the arguments and the constant tables alone.
 */
#include "client/core/rights/Rights.h"

#include "common/protocol/RightCodes.h"

#include <QStringList>

namespace qv {

namespace {

// Modules whose in-window add, edit, delete and export refusals name the base-data path.
constexpr int kBaseDataPathModules[] = {rights::kDictionary, rights::kStepScheme, rights::kArea, rights::kStaff,
                                        rights::kStaffPictures, rights::kChargeItem, rights::kHouse,
                                        rights::kHousePictures, rights::kNotebook, rights::kNoticeBoard};
constexpr int kBaseDataPathColumns[] = {rights::kInsert, rights::kUpdate, rights::kDelete, rights::kExport};

template <typename T, size_t N>
bool Contains(const T (&list)[N], int v) {
    for (T x : list)
        if (x == v) return true;
    return false;
}

QString FromUtf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

bool IsAdministrator(const QString& roleName) { return roleName.contains(QString::fromUtf8(rights::kAdminRoleName)); }

bool HasRight(const RightsSession& session, const QString& rightCode) {
    // Tested before the form of the code, so an administrator passes even with a malformed one.
    if (IsAdministrator(session.roleName)) return true;
    return rights::IsRightCode(rightCode.toStdString()) && session.rightDetail.contains(rightCode);
}

QString DepartmentCondition(const RightsSession& session) {
    // This right narrows what its holder sees instead of granting something. HasRight answers true
    // for every administrator, so without the second test administrators would be restricted too.
    if (!HasRight(session, QString::fromLatin1(kRightAreaRestriction)) || IsAdministrator(session.roleName))
        return {};
    if (session.departmentId == 0) return {};
    // Area 12 gives "departmentid=12".
    return QStringLiteral("departmentid=") + QString::number(session.departmentId);
}

QString RightCode(int moduleRow, int operationColumn) {
    return FromUtf8(rights::RightCode(moduleRow, operationColumn));
}

QString RightModuleName(int moduleRow) { return FromUtf8(rights::ModuleName(moduleRow)); }

QString RightOperationName(int operationColumn) { return FromUtf8(rights::OperationName(operationColumn)); }

RefusalMenuPath MenuPathForCommand(const QString& rightCode, bool insideModuleWindow) {
    int row = 0, column = 0;
    // The split must stay ahead of the two list tests, since it fills row and column. A code it
    // rejects falls through to the staff path.
    if (insideModuleWindow && rights::SplitRightCode(rightCode.toStdString(), &row, &column) &&
        Contains(kBaseDataPathModules, row) && Contains(kBaseDataPathColumns, column))
        return RefusalMenuPath::BaseData;
    return RefusalMenuPath::StaffDirectory;
}

QString RightRefusalText(const QString& rightCode, RefusalMenuPath path) {
    int row = 0, column = 0;
    if (!rights::SplitRightCode(rightCode.toStdString(), &row, &column)) return {};
    const char* menuPath = path == RefusalMenuPath::BaseData ? rights::kBaseDataPath : rights::kStaffDirectoryPath;
    return FromUtf8(rights::RightRefusalText(menuPath, rights::ModuleName(row), rights::OperationName(column)));
}

QString AdminRefusalText() { return FromUtf8(rights::AdminRefusalText()); }

QString SmsDeleteRefusalText() {
    return QString::fromUtf8(rights::kRefusedLines) +
           QStringLiteral("建议：请联系管理员在基础数据->员工目录->员工资料中勾选管理员标志！");
}

}  // namespace qv
