#pragma once
// The rights matrix both programs check: 7-digit codes "01" + module row
// (3 digits) + operation column (2 digits), the role name that marks an
// administrator, and the texts of a refusal. The client checks before it
// sends; the server checks again on every write.
#include <string>

namespace qv::rights {

// Rows of the matrix (1 to 29).
enum Module {
    kDictionary = 1,
    kStepScheme = 2,
    kArea = 3,
    kStaff = 4,
    kStaffPictures = 5,
    kChargeCategory = 6,
    kChargeItem = 7,
    kImportChargeItems = 8,
    kHouseCategory = 9,
    kHouse = 10,
    kHousePictures = 11,
    kImportHouses = 12,
    kImportHousePictures = 13,
    kReceiptEntry = 14,
    kImportReceipts = 15,
    kReceiptQuery = 16,
    kReceiptDetailStats = 17,
    kReceiptSummaryStats = 18,
    kSmsSettings = 19,
    kSendSms = 20,
    kSmsQuery = 21,
    kNotebook = 22,
    kNoticeBoard = 23,
    kPrintStyles = 24,
    kBackup = 25,
    kGridLayout = 26,
    kConfidentialPictures = 27,
    kRightsSettings = 28,
    kAreaRestriction = 29,
};
inline constexpr int kFirstModule = kDictionary, kLastModule = kAreaRestriction;

// Columns of the matrix (2 to 11).
enum Operation {
    kBrowse = 2,
    kInsert = 3,
    kUpdate = 4,
    kDelete = 5,
    kAudit = 6,
    kUnaudit = 7,
    kVoid = 8,
    kUnvoid = 9,
    kExport = 10,
    kPrint = 11,
};
inline constexpr int kFirstOperation = kBrowse, kLastOperation = kPrint;

// Switches that are rows of the matrix rather than modules.
inline constexpr char kConfidentialFilesCode[] = "0102702";  // 查看保密图文, 浏览
inline constexpr char kOwnAreaOnlyCode[] = "0102902";        // 小区业务限制, 浏览

// The role name of administrators, who pass every check; the login answers it,
// and the client recognises an administrator by a role name containing it.
inline constexpr char kAdminRoleName[] = "管理员权限";
inline constexpr char kOperatorRoleName[] = "操作员";

// "0101602" for row 16, column 2.
std::string RightCode(int module, int operation);
// Seven digits; false for anything else (a part of a code must never match a longer one).
bool IsRightCode(const std::string& code);
// Row and column of a code of the matrix; false when it is none.
bool SplitRightCode(const std::string& code, int* module, int* operation);
// Names of the matrix ("收据查询", "浏览"); empty outside it.
std::string ModuleName(int module);
std::string OperationName(int operation);

// The texts of a refusal. Every one starts with kRefusedLines.
inline constexpr char kRefusedLines[] = "操作被阻止！\r\n原因：您没有此项权限！\r\n";
// kRefusedLines + "建议：请联系管理员在" + menuPath + module + "中添加【" + operation + "】权限！".
std::string RightRefusalText(const std::string& menuPath, const std::string& module, const std::string& operation);
// Administrator-only commands.
std::string AdminRefusalText();
// The menu paths a refusal names.
inline constexpr char kStaffDirectoryPath[] = "员工目录->员工资料->";
inline constexpr char kBaseDataPath[] = "基础数据->员工资料->";

}  // namespace qv::rights
