#include "server/methods/WriteRules.h"

#include "common/protocol/Methods.h"

#include <map>

namespace qv::server {

namespace {

using namespace rights;  // the module rows of the right codes

Permission R(int module, int operation) { return Permission::NeedsRight(RightCode(module, operation)); }

WriteRule Crud(const std::string& table, int module) {
    WriteRule r;
    r.table = table;
    r.insert = R(module, right::kInsert);
    r.update = R(module, right::kUpdate);
    r.remove = R(module, right::kDelete);
    return r;
}

std::map<std::string, WriteRule> BuildRules() {
    std::map<std::string, WriteRule> rules;
    auto add = [&](WriteRule r) { rules[r.table] = std::move(r); };

    for (const char* t : {"aa_housestatus", "aa_step", "aa_calcformula", "aa_chargetype", "aa_section", "aa_remark",
                          "aa_phrase", "aa_printway"})
        add(Crud(t, kDictionary));
    add(Crud("aa_department", kArea));
    add(Crud("aa_chargeitem", kChargeItem));
    add(Crud("aa_stepitem", kStepScheme));

    WriteRule notice = Crud("oa_callboard", kNoticeBoard);
    notice.ownerColumn = "opid";
    notice.ownerUpdateMessage = "该公告信息不是由您所新增，不能修改！";
    notice.ownerDeleteMessage = "该公告信息不是由您所新增，不能删除！";
    // Every operator who opens a notice raises its view counter by one, whatever his rights (the
    // home page lists the current notices to everybody); that is all a reader can do to it.
    notice.narrowUpdates.push_back(
        {{"viewcnt"}, Permission::Anyone(), "", int64_t{1}, "浏览次数只能由查看公告加一！"});
    add(notice);

    WriteRule note = Crud("oa_note", kNotebook);
    note.ownerColumn = "opid";
    note.ownerUpdateMessage = "该记事信息不是由您所新增，不能修改！";
    note.ownerDeleteMessage = "该记事信息不是由您所新增，不能删除！";
    add(note);

    // The settings dialog saves with the browse right that opens it.
    WriteRule sms;
    sms.table = "oa_smsconfig";
    sms.insert = R(kSmsSettings, right::kBrowse);
    sms.update = R(kSmsSettings, right::kBrowse);
    add(sms);

    // Owners and staff are saved with their detail rows through their own method; here only
    // the batch updates of owners and the operator's own settings.
    WriteRule house;
    house.table = "aa_house";
    house.update = R(kHouse, right::kUpdate);
    house.remove = R(kHouse, right::kDelete);
    add(house);

    WriteRule staff;
    staff.table = "aa_staff";
    staff.remove = R(kStaff, right::kDelete);
    staff.narrowUpdates.push_back({{"idlemin", "printwayid"}, Permission::Anyone(), "staffid", std::nullopt, ""});
    add(staff);

    WriteRule houseType;
    houseType.table = "aa_housetype";
    houseType.remove = R(kHouseCategory, right::kDelete);
    add(houseType);
    WriteRule itemType;
    itemType.table = "aa_chargeitemtype";
    itemType.remove = R(kChargeCategory, right::kDelete);
    add(itemType);

    // "恢复默认列配置" deletes the operator's own layout rows.
    WriteRule layout;
    layout.table = "aa_stafflvcfg";
    layout.remove = R(kGridLayout, right::kInsert);
    layout.ownerColumn = "staffid";
    layout.ownerUpdateMessage = layout.ownerDeleteMessage = "只能删除自己的表格列配置！";
    add(layout);

    WriteRule sms2;
    sms2.table = "sm_sms";
    sms2.remove = Permission::Admin();
    add(sms2);
    WriteRule log;
    log.table = "xt_log";
    log.remove = Permission::Admin();
    add(log);
    return rules;
}

std::map<std::string, MethodRule> BuildMethodRules() {
    std::map<std::string, MethodRule> rules;
    auto add = [&](MethodRule r) { rules[r.method] = std::move(r); };
    // A layout is replaced or copied with the right that opens the column editor.
    add({method::kColCfg, R(kGridLayout, right::kInsert), "表格列配置", "新增", {"aa_stafflvcfg"}});
    add({method::kColCopy, R(kGridLayout, right::kInsert), "表格列配置", "新增", {"aa_stafflvcfg"}});
    // The composers need the right to send messages; the automatic message of a receipt needs the
    // right to save or to print that receipt.
    const std::vector<std::string> smsTables = {"sm_sms", "ss_sale", "aa_housechargeitem", "aa_house"};
    add({"AA_OA_Mysms/bulk", R(kSendSms, right::kInsert), "发送短信", "新增", smsTables});
    add({"AA_EditBill/settings", Permission::Admin(), "", "", {"xt_accountset", "xt_billconfig"}});
    add({method::kBakMyData, R(kBackup, right::kInsert), "备份数据", "新增", {}});
    // The copy holds every password hash of the account set.
    add({"AA_GetFile/backup", Permission::Admin(), "", "", {}});
    add({method::kPrintStyleFile, R(kPrintStyles, right::kAudit), "打印配置", "审核", {"xt_printstyle"}});
    // Maintenance the client offers every operator: the views, the key counters
    // ("sqlite_sequence") and the "namecode" column of every table with a "name".
    add({method::kRefresh, Permission::Anyone(), "", "", {"sqlite_sequence"}});
    // Receipts. A new receipt comes from the entry or from the import, each with its own right.
    const std::vector<std::string> receiptTables = {"ss_sale", "ss_saledetail", "aa_housechargeitem", "xt_log"};
    add({"AA_EditBill/receipt-new", R(kReceiptEntry, right::kInsert), "收据开单", "新增", receiptTables});
    add({"AA_EditBill/receipt-import", R(kImportReceipts, right::kInsert), "导入收据", "新增", receiptTables});
    add({"AA_EditBill/receipt-edit", R(kReceiptEntry, right::kUpdate), "收据开单", "修改", receiptTables});
    add({"AA_EditBill/receipt-audit", R(kReceiptEntry, right::kAudit), "收据开单", "审核", receiptTables});
    const std::vector<std::string> stateTables = {"ss_sale", "ss_saledetail", "xt_log"};
    add({"AA_YesNoDelBill/0", R(kReceiptQuery, right::kAudit), "收据查询", "审核", stateTables});
    add({"AA_YesNoDelBill/1", R(kReceiptQuery, right::kUnaudit), "收据查询", "反审核", stateTables});
    add({"AA_YesNoDelBill/2", R(kReceiptQuery, right::kVoid), "收据查询", "作废", stateTables});
    add({"AA_YesNoDelBill/3", R(kReceiptQuery, right::kUnvoid), "收据查询", "反作废", stateTables});
    add({"AA_YesNoDelBill/4", R(kReceiptQuery, right::kDelete), "收据查询", "删除", stateTables});
    add({"RE_Report/0", R(kReceiptDetailStats, right::kBrowse), "收据明细统计", "浏览", {}});
    add({"RE_Report/1", R(kReceiptSummaryStats, right::kBrowse), "收据汇总统计", "浏览", {}});
    // Attachments of owners (kind 0) and of staff members (kind 1): "AA_PostFile/add-0" …,
    // "AA_GetFile/attachment-1"; the bulk import attaches to owners only.
    for (auto [kind, module] : {std::pair{0, kHousePictures}, {1, kStaffPictures}}) {
        const std::string k = std::to_string(kind);
        for (auto [form, operation] : {std::pair{"add", right::kInsert}, {"edit", right::kUpdate}, {"delete", right::kDelete}})
            add({std::string(method::kPostFile) + "/" + form + "-" + k, R(module, operation), ModuleName(module),
                 rights::OperationName(operation), {"aa_picfile"}});
        add({std::string(method::kGetFile) + "/attachment-" + k, R(module, right::kBrowse), ModuleName(module), "浏览", {}});
    }
    // The import wizard's owner and charge item rows ("inflag" 0 and 1).
    add({"AA_InputData/0", R(kImportHouses, right::kInsert), ModuleName(kImportHouses), "新增", {"aa_house"}});
    add({"AA_InputData/1", R(kImportChargeItems, right::kInsert), ModuleName(kImportChargeItems), "新增",
         {"aa_chargeitem"}});
    add({method::kInputFile, R(kImportHousePictures, right::kInsert), ModuleName(kImportHousePictures), "新增",
         {"aa_picfile"}});
    return rules;
}

const char* OperationName(WriteAction a) {
    switch (a) {
    case WriteAction::Insert: return "新增";
    case WriteAction::Update: return "修改";
    case WriteAction::Delete: return "删除";
    }
    return "";
}

}  // namespace

const WriteRule* FindWriteRule(const std::string& table) {
    static const std::map<std::string, WriteRule> rules = BuildRules();
    auto it = rules.find(table);
    return it == rules.end() ? nullptr : &it->second;
}

const MethodRule& MethodRuleOf(const std::string& method) {
    static const std::map<std::string, MethodRule> rules = BuildMethodRules();
    return rules.at(method);
}

std::string AdminOnlyText() { return rights::AdminRefusalText(); }

std::string RefusalText(const std::string& menu, const std::string& operation) {
    return rights::RightRefusalText(rights::kStaffDirectoryPath, menu, operation);
}

Status CheckMethodRule(const MethodRule& rule, const OperatorInfo& op) {
    switch (rule.permission.kind) {
    case Permission::Kind::Anyone: return Status::Ok();
    case Permission::Kind::AdminOnly: return op.admin ? Status::Ok() : Status::Error(AdminOnlyText());
    case Permission::Kind::Right:
        return op.hasRight(rule.permission.code) ? Status::Ok() : Status::Error(RefusalText(rule.menu, rule.operation));
    case Permission::Kind::Denied: break;
    }
    return Status::Error("不允许执行此操作！");
}

std::string RefusalText(const std::string& operation) {
    return std::string(rights::kRefusedLines) + "建议：请联系管理员在员工目录->员工资料中添加【" + operation + "】权限！";
}

Status CheckPermission(const Permission& p, const OperatorInfo& op, WriteAction action) {
    switch (p.kind) {
    case Permission::Kind::Anyone: return Status::Ok();
    case Permission::Kind::AdminOnly:
        return op.admin ? Status::Ok() : Status::Error("操作被阻止！\r\n原因：只有管理员才能执行此操作！");
    case Permission::Kind::Right:
        return op.hasRight(p.code) ? Status::Ok() : Status::Error(RefusalText(OperationName(action)));
    case Permission::Kind::Denied: break;
    }
    return Status::Error("不允许通过此方式修改该表的数据！");
}

}  // namespace qv::server
