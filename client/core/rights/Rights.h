#pragma once
// Rights of the logged-in operator: 7-digit codes "01" + module row (3 digits)
// + operation column (2 digits), an administrator role that passes every
// check, the residential-area restriction of lists, and the texts shown when a
// command is refused. The checks are made before a window opens or a command
// runs; a refused command sends nothing.
#include <QString>

#include "common/protocol/RightCodes.h"

namespace qv {

// The session values the checks read.
struct RightsSession {
    QString roleName;     // "rightname" of the login reply
    QString rightDetail;  // "rightdetail": the granted codes, separated
    int departmentId = 0; // the operator's residential area, 0 for none
};

// Switches that are rows of the rights matrix rather than modules.
inline constexpr const char* kRightSecretAttachments = rights::kConfidentialFilesCode;  // 查看保密图文, 浏览
inline constexpr const char* kRightAreaRestriction = rights::kOwnAreaOnlyCode;         // 小区业务限制, 浏览

// The role name marks an administrator when it contains "管理员权限".
bool IsAdministrator(const QString& roleName);

// Administrators pass; others need the code in their right string. A code that
// is not 7 digits is refused (a part of a code must not match a longer one).
bool HasRight(const RightsSession& session, const QString& rightCode);

// "departmentid=" + the area id for an operator restricted to his own area
// (right 0102902, not an administrator, an area set); otherwise empty.
QString DepartmentCondition(const RightsSession& session);

// The code of a module row (1 to 29) and operation column (2 to 11): "0101602".
QString RightCode(int moduleRow, int operationColumn);
// Names of the rights matrix; empty outside the table.
QString RightModuleName(int moduleRow);          // 1 系统字典 … 29 小区业务限制
QString RightOperationName(int operationColumn); // 2 浏览 … 11 打印

// The two menu paths a refusal can name.
enum class RefusalMenuPath {
    StaffDirectory,  // "员工目录->员工资料->": ribbon commands, browse refusals, most others
    BaseData,        // "基础数据->员工资料->": add/edit/delete/export inside ten modules' windows
};
// The path a command's refusal names: BaseData for 新增, 修改, 删除 and 导出
// commands inside the windows of 系统字典, 阶梯方案, 小区目录, 员工目录,
// 员工图文, 收费项目, 业主目录, 业主图文, 记事本 and 内部公告.
RefusalMenuPath MenuPathForCommand(const QString& rightCode, bool insideModuleWindow);

// "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在<path><module>中添加【<operation>】权限！".
// Empty for a code outside the rights matrix.
QString RightRefusalText(const QString& rightCode, RefusalMenuPath path = RefusalMenuPath::StaffDirectory);
// Administrator-only commands (system settings, system log, resetting another
// operator's password).
QString AdminRefusalText();
// The delete command of the text-message query.
QString SmsDeleteRefusalText();

}  // namespace qv
