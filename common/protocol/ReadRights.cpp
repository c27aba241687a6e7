#include "common/protocol/ReadRights.h"

#include <algorithm>

#include "common/protocol/RightCodes.h"

namespace qv::rights {

namespace {

std::string R(int module, int operation) { return RightCode(module, operation); }

// The receipt's own tables, read by the receipt query, the receipt entry (a receipt opened to
// edit or to copy, the owner's receipt history, the lines' shape) and the receipt import, and
// by the receipt's automatic text message after a save or a print.
const std::vector<std::string> kReceiptTables = {"v_ss_sale", "ss_sale", "v_ss_saledetail", "ss_saledetail"};
// An owner's fixed charge items: the owner directory and editor, and the receipt entry that
// fills its lines from them when a house is picked.
const std::vector<std::string> kOwnerItemTables = {"v_aa_housechargeitemlist", "aa_housechargeitem"};
const std::vector<std::string> kAttachmentTables = {"v_aa_picfilelist", "aa_picfile"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<WindowReads> BuildTable() {
    return {
        // The owner directory with its owner editor.
        {"业主目录", {R(kHouse, kBrowse)}, kOwnerItemTables},
        // The receipt query, and the receipt entry it opens to edit or copy a receipt.
        {"收据查询", {R(kReceiptQuery, kBrowse)}, Join(kReceiptTables, kOwnerItemTables)},
        // Opened from the ribbon, or from a charge reminder ("转入开单").
        {"收据开单", {R(kReceiptEntry, kBrowse), R(kReceiptEntry, kInsert)}, Join(kReceiptTables, kOwnerItemTables)},
        {"导入收据", {R(kImportReceipts, kInsert)}, kReceiptTables},
        {"业主图文", {R(kHousePictures, kBrowse)}, kAttachmentTables},
        {"员工图文", {R(kStaffPictures, kBrowse)}, kAttachmentTables},
        // The rights page of the staff editor.
        {"权限设置", {R(kRightsSettings, kInsert)}, {"xt_authoritydetail"}},
        {"短信查询", {R(kSmsQuery, kBrowse)}, {"v_oa_sms", "sm_sms"}},
        {"记事本", {R(kNotebook, kBrowse)}, {"v_oa_note", "oa_note"}},
        {"系统日志", {}, {"v_xt_log", "xt_log"}},
        {"系统设置", {}, {"xt_billconfig"}},
    };
}

}  // namespace

const std::vector<WindowReads>& WindowReadsTable() {
    static const std::vector<WindowReads> table = BuildTable();
    return table;
}

const std::vector<WindowReads>& ShapeReadsTable() {
    // 导入业主图文 lists the files picked on this computer in the attachment table's shape.
    static const std::vector<WindowReads> table = {{"导入业主图文", {R(kImportHousePictures, kInsert)}, {"aa_picfile"}}};
    return table;
}

const std::vector<std::string>& OpenReadTables() {
    static const std::vector<std::string> tables = {
        // Residential areas and the dictionaries with the tier schemes' lines (pickers, the
        // receipt line computation).
        "aa_department", "aa_housestatus", "aa_step", "aa_stepitem", "aa_calcformula", "aa_chargetype", "aa_section",
        "aa_remark", "aa_phrase", "aa_printway",
        // Category trees and charge items (the charge item pickers).
        "aa_housetype", "aa_chargeitemtype", "aa_chargeitem", "v_aa_chargeitemlist",
        // Staff names (the staff pickers, the staff filled in after login).
        "aa_staff", "v_aa_stafflist",
        // Owners (the receipt and statistics pickers, the reminder lists).
        "aa_house", "v_aa_houselist",
        // The home page: notices and the reminder lists, whose composer reads the templates.
        "oa_callboard", "v_oa_callboard", "v_xt_warnlist", "sm_smstmp",
        // Every grid's layout, and the settings every operator reads after login.
        "aa_stafflvcfg", "xt_accountset", "oa_smsconfig",
    };
    return tables;
}

bool IsOpenReadTable(std::string_view table) {
    const auto& open = OpenReadTables();
    return std::find(open.begin(), open.end(), table) != open.end();
}

std::vector<const WindowReads*> WindowsReading(std::string_view table) {
    std::vector<const WindowReads*> out;
    for (const WindowReads& w : WindowReadsTable())
        if (std::find(w.tables.begin(), w.tables.end(), table) != w.tables.end()) out.push_back(&w);
    return out;
}

const std::vector<ColumnReads>& ColumnReadsTable() {
    // The receipt entry's owner picker shows the balances, the owner directory lists them, the
    // reminder messages fill them in.
    static const std::vector<std::string> balances = {R(kReceiptQuery, kBrowse), R(kReceiptEntry, kBrowse),
                                                      R(kReceiptEntry, kInsert), R(kImportReceipts, kInsert),
                                                      R(kHouse, kBrowse), R(kSendSms, kInsert)};
    // An owner's fixed charge items beyond what the charge reminders show; their message fills
    // in the rest.
    static const std::vector<std::string> ownerItems = {R(kHouse, kBrowse), R(kReceiptQuery, kBrowse),
                                                        R(kReceiptEntry, kBrowse), R(kReceiptEntry, kInsert),
                                                        R(kSendSms, kInsert)};
    static const std::vector<ColumnReads> table = {
        {"v_aa_houselist", {"qkamt", "yjamt", "ysamt"}, balances},
        {"v_aa_houselist", {"by_filename"}, {R(kHousePictures, kBrowse)}},
        {"v_xt_warnlist", {"by_newchargedate", "by_yjamt"}, balances},
        {"v_xt_warnlist", {"amt", "remark", "startqty", "endqty"}, ownerItems},
    };
    return table;
}

const std::vector<RecordLogReads>& RecordLogTable() {
    static const std::vector<RecordLogReads> table = {
        {1, "业主目录", {R(kHouse, kBrowse)}},
        // Both receipt lists: the receipt query and the owner's receipt history of the entry.
        {2, "收据查询", {R(kReceiptQuery, kBrowse), R(kReceiptEntry, kBrowse), R(kReceiptEntry, kInsert)}},
    };
    return table;
}

const RecordLogReads* RecordLogOf(int logflag) {
    for (const RecordLogReads& r : RecordLogTable())
        if (r.logflag == logflag) return &r;
    return nullptr;
}

const std::vector<std::string>& ReceiptPrintRights() {
    static const std::vector<std::string> rights = {R(kReceiptQuery, kPrint), R(kReceiptEntry, kPrint)};
    return rights;
}

const std::vector<std::string>& PrintPreviewRights() {
    static const std::vector<std::string> rights = {R(kReceiptQuery, kPrint), R(kReceiptEntry, kPrint),
                                                    R(kPrintStyles, kBrowse)};
    return rights;
}

std::string ReadRefusalText(const std::vector<std::string>& rights) {
    int module = 0, operation = 0;
    if (rights.empty() || !SplitRightCode(rights.front(), &module, &operation)) return AdminRefusalText();
    return RightRefusalText(kStaffDirectoryPath, ModuleName(module), OperationName(operation));
}

}  // namespace qv::rights
