/*
 * Maps the current row of a source table to the header values of a new receipt. The kind decides
 * which column names apply, since receipt rows and house rows name the same facts differently. The
 * caller must have loaded the table and placed it on the wanted row; nothing here moves it.
 */
#include "client/receipts/copy/SourceHeader.h"

#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"

namespace qv {

// Both range tests rely on the kinds being consecutive, with the copied receipt first and the
// three reminders after it.
bool IsSourceKind(int kind) { return kind >= kCopiedReceipt && kind <= kOwnerReminder; }
bool IsHouseSourceKind(int kind) { return kind >= kChargeReminder && kind <= kOwnerReminder; }

std::optional<SourceHeader> HeaderFromSource(const MemTable& t, int kind) {
    // The bounds test also covers an empty table: with a recordCount of 0, a recNo of 0 already
    // fails.
    if (!IsSourceKind(kind) || !t.isOpen() || t.recNo() < 0 || t.recNo() >= t.recordCount()) return std::nullopt;
    auto text = [&t](const char* f) { return RowText(t, f); };
    auto choice = [&](const char* name, const char* id) { return Choice{text(name), RowInt(t, id)}; };
    SourceHeader h;
    // These columns have the same names in both views, so they are read before the kinds part.
    h.linkman = text("linkman");
    h.phone = text("phone");
    h.housestatus = text("by_housestatus");
    h.department = choice("by_department", "departmentid");
    if (kind == kCopiedReceipt) {
        h.house = choice("by_houseno", "houseid");
        h.ownerName = text("by_housename");
        h.area = text("by_marea");
        h.units = text("by_units");
        h.floors = text("by_floors");
        h.supervisor = choice("by_zg", "zgid");
        h.accountant = choice("by_kj", "kjid");
        h.cashier = choice("by_skr", "skrid");
        h.salesperson = choice("by_ywy", "ywyid");
        h.chargeType = choice("by_chargetype", "chargetypeid");
        h.section = choice("by_section", "sectionid");
        h.remark = text("m_remark");
        h.arrears = text("by_t_qkamt");
        h.deposit = text("by_t_yjamt");
        h.prepaid = text("by_t_ysamt");
        h.amounts = std::array<QString, 8>{text("xm_amt"), text("bj_amt"), text("zn_amt"), text("t_amt"),
                                           text("dk_amt"), text("yh_amt"), text("ys_amt"), text("ss_amt")};
        return h;
    }
    // A house row sets no staff, payment method, period, remark or amounts. Those stay without a
    // value, which is different from an empty text.
    h.house = choice("tablecode", "houseid");
    h.ownerName = text("name");
    h.area = text("marea");
    h.units = text("units");
    h.floors = text("floors");
    h.arrears = text("qkamt");
    h.deposit = text("yjamt");
    h.prepaid = text("ysamt");
    return h;
}

}  // namespace qv
