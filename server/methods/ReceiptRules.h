#pragma once
// What a stored receipt must be, whoever wrote it: the columns a save may name, the pair of
// tables the detail block writes, and the checks run over the header and lines as they stand
// after a save's changes (inside its transaction, so a refusal stores nothing). Also the one
// side effect of a save on the owner: his fixed charge items continue from the saved lines.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/methods/MasterDetailRules.h"
#include "server/storage/Database.h"

namespace qv::server {

// ss_sale with its lines, for the detail block of "AA_EditBill/" (modalflag "1"). Not reachable
// through "AA_EditMulit/".
const MasterDetailPair& ReceiptPair();

// Header columns a new receipt may name (the entry's and the import's lists).
const std::set<std::string>& ReceiptInsertColumns();
// Header columns an edit may set: the same without billsource, billtype and opid, with billcode.
const std::set<std::string>& ReceiptUpdateColumns();
// Columns only the server writes (numbering, state, print and message counters, dates).
const std::set<std::string>& ReceiptServerColumns();

struct StoredLine {
    int64_t id = 0;
    std::optional<int64_t> chargeitemid;
    bool chargeItemExists = false;
    double amt = 0;
    std::optional<std::string> startdate, enddate;
    std::optional<double> startqty, endqty;
};

struct StoredReceipt {
    int64_t saleid = 0;
    std::string billcode;
    std::optional<int64_t> houseid;
    std::vector<std::pair<const char*, std::optional<int64_t>>> references;  // column → id
    double xm = 0, bj = 0, zn = 0, t = 0, dk = 0, yh = 0, ys = 0;
    std::vector<StoredLine> lines;  // by saledetailid
};

// *found false when there is no such receipt.
Status LoadStoredReceipt(Connection& c, int64_t saleid, StoredReceipt* out, bool* found);

// The header's amounts against the lines, by the entry's own computation (ComputeReceiptSums):
// xm_amt the exact sum of the line amounts as a double holds it, t_amt that sum + bj + zn and
// ys_amt that sum + bj + zn − dk − yh to the fen, each within half a cent (so the unrounded sums of
// earlier imports pass). Receipts stored before the sums were exact, whose totals were rounded
// from the stored item amount in doubles, pass as they were stored.
bool ReceiptTotalsMatch(double xm, double bj, double zn, double t, double dk, double yh, double ys,
                        const std::vector<double>& lineAmounts);

// The refusal of a receipt whose house is not there.
inline constexpr const char* kHouseMissing = "门牌号不存在（可能已被删除），请重新选择！";

// Ok when the stored receipt may stay, else the refusal: at least one line, every line with an
// existing charge item, the house present and existing, every other id present or NULL and
// existing, the totals as above.
Status CheckStoredReceipt(Connection& c, const StoredReceipt& r);

// The owner's fixed charge items with the receipt's house and a line's charge item take the
// line's dates and readings, so that the next receipt starts where this one ended. An item is
// never moved back: a line ending before the item's end date leaves it, and a line without an
// end date only moves an item that has none, and not to an earlier start. Voiding, unvoiding or
// deleting a receipt does not move items back either (nothing calls this then).
Status AdvanceFixedItems(Connection& c, const StoredReceipt& r);

}  // namespace qv::server
