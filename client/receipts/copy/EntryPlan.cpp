/*
 * Turns session globals into the starting point of a new receipt: default header values, and a
 * list of reads for the ids handed over by other windows. An id of 0 or below means that nothing
 * is waiting. Building a list leaves the ids set, so a caller that wants a hand-over used once
 * takes the list first and then calls the matching reset.
 */
#include "client/receipts/copy/EntryPlan.h"

#include "client/core/session/Globals.h"
#include "client/receipts/logic/BillSaveRequest.h"

namespace qv {

// The salesperson and the area, unit, floor and amount texts are not assigned here and keep the
// initial values of the struct.
NewBillHeader NewBillHeaderFromSession() {
    NewBillHeader h;
    h.billCode = QString::fromUtf16(kDefaultBillCode);
    h.opName = gOperatorName;
    h.supervisor = {gDefaultSupervisorName, gDefaultSupervisorId};
    h.accountant = {gDefaultAccountantName, gDefaultAccountantId};
    h.cashier = {gDefaultCashierName, gDefaultCashierId};
    h.department = {gDepartmentName, gDepartmentId};
    h.chargeType = {gDefaultChargeTypeName, gDefaultChargeTypeId};
    h.section = {gDefaultSectionName, gDefaultSectionId};
    return h;
}

namespace {

// Eq("saleid", 57) gives "saleid=57"; the id is an int, so it needs no quoting.
QString Eq(const char* key, int id) { return QString::fromLatin1(key) + u'=' + QString::number(id); }

}  // namespace

std::vector<HandOverRead> HeaderHandOverReads() {
    std::vector<HandOverRead> out;
    const QString houses = QStringLiteral("v_aa_houselist a");
    const QString byHouse = QStringLiteral("houseid asc");
    if (gCopyHeaderBillId > 0)
        out.push_back({0, QStringLiteral("v_ss_sale a"), Eq("saleid", gCopyHeaderBillId), QStringLiteral("saleid asc")});
    if (gChargeWarnHouseId > 0) out.push_back({1, houses, Eq("houseid", gChargeWarnHouseId), byHouse});
    if (gContractWarnHouseId > 0) out.push_back({2, houses, Eq("houseid", gContractWarnHouseId), byHouse});
    if (gOwnerWarnHouseId > 0) out.push_back({3, houses, Eq("houseid", gOwnerWarnHouseId), byHouse});
    return out;
}

// A charge reminder names one charge item by its own id, while the contract and owner reminders
// select by house and so can bring in several items.
std::vector<HandOverRead> LinesHandOverReads() {
    std::vector<HandOverRead> out;
    const QString items = QStringLiteral("v_aa_housechargeitemlist a");
    const QString sort = QStringLiteral("by_chargeitemno asc");
    if (gCopyLinesBillId > 0) out.push_back({0, QStringLiteral("v_ss_saledetail a"), Eq("saleid", gCopyLinesBillId), sort});
    if (gChargeWarnItemId > 0) out.push_back({1, items, Eq("housechargeitemid", gChargeWarnItemId), sort});
    if (gContractWarnLinesHouseId > 0) out.push_back({2, items, Eq("houseid", gContractWarnLinesHouseId), sort});
    if (gOwnerWarnLinesHouseId > 0) out.push_back({3, items, Eq("houseid", gOwnerWarnLinesHouseId), sort});
    return out;
}

// Header and line ids are separate globals, so clearing one group leaves the other for whoever
// still has to read it.
void ResetHeaderHandOver() { gCopyHeaderBillId = gChargeWarnHouseId = gContractWarnHouseId = gOwnerWarnHouseId = 0; }

void ResetLinesHandOver() {
    gCopyLinesBillId = gChargeWarnItemId = gContractWarnLinesHouseId = gOwnerWarnLinesHouseId = 0;
}

}  // namespace qv
