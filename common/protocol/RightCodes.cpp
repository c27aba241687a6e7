/*
 * Builds and splits the seven-digit codes of the rights matrix and turns its numbers into the
 * words of a refusal. Splitting and the name lookups share the same bounds, so a row or column
 * that splits successfully has a name.
 */
#include "common/protocol/RightCodes.h"

#include <cstdio>
#include <iterator>

namespace qv::rights {

namespace {

const char* const kModuleNames[] = {
    "系统字典", "阶梯方案", "小区目录", "员工目录", "员工图文", "收费分类", "收费项目",
    "导入收费项目", "业主分类", "业主目录", "业主图文", "导入业主资料", "导入业主图文", "收据开单",
    "导入收据", "收据查询", "收据明细统计", "收据汇总统计", "短信参数设置", "发送短信", "短信查询",
    "记事本", "内部公告", "打印配置", "备份数据", "表格列配置", "查看保密图文", "权限设置",
    "小区业务限制",
};
// Guards the count alone: the names must also stay in enum order, because ModuleName finds them by
// position.
static_assert(std::size(kModuleNames) == kLastModule - kFirstModule + 1);

const char* const kOperationNames[] = {
    "浏览", "新增", "修改", "删除", "审核", "反审核", "作废", "反作废", "导出", "打印",
};
static_assert(std::size(kOperationNames) == kLastOperation - kFirstOperation + 1);

}  // namespace

std::string RightCode(int module, int operation) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "01%03d%02d", module, operation);
    return buf;
}

bool IsRightCode(const std::string& code) {
    if (code.size() != 7) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

bool SplitRightCode(const std::string& code, int* module, int* operation) {
    // The digit check comes first, so neither substr nor stoi below can throw.
    if (!IsRightCode(code) || code.compare(0, 2, "01") != 0) return false;
    const int row = std::stoi(code.substr(2, 3));
    const int column = std::stoi(code.substr(5, 2));
    // The outputs are written only past this test, so a false return leaves the caller's values as
    // they were.
    if (row < kFirstModule || row > kLastModule || column < kFirstOperation || column > kLastOperation) return false;
    *module = row;
    *operation = column;
    return true;
}

std::string ModuleName(int module) {
    if (module < kFirstModule || module > kLastModule) return {};
    return kModuleNames[module - kFirstModule];
}

std::string OperationName(int operation) {
    if (operation < kFirstOperation || operation > kLastOperation) return {};
    // Columns start at 2, so kBrowse reads entry 0 and kPrint, column 11, reads entry 9.
    return kOperationNames[operation - kFirstOperation];
}

std::string RightRefusalText(const std::string& menuPath, const std::string& module, const std::string& operation) {
    return std::string(kRefusedLines) + "建议：请联系管理员在" + menuPath + module + "中添加【" + operation + "】权限！";
}

std::string AdminRefusalText() { return std::string(kRefusedLines) + "建议：增加管理员权限！"; }

}  // namespace qv::rights
