#pragma once
// The receipt line computation: every time a line is posted, its period end,
// metered quantity, tier amount, formula or plain amount, apportioned amount
// and the 14 digit columns are computed from the line's own fields and the
// charge item fields that come with it. The receipt entry runs it in its
// line table's beforePost; the receipt import runs it for each imported line
// on its worker thread. It touches no widget and no global.
//
// Shared-energy lines (kind 5) are apportioned once per amount: the rate is
// applied to an amount that entered the line from outside the computation
// (typed into amt, or copied in by a pre-fill), never again when the line is
// posted because another cell changed. The row remembers in by_keptamt the
// amount the computation last wrote or the row was read with; the rate applies
// to amt only when amt differs from it. A line that holds no amount of its own
// (a charge item just picked, or an amount of 0) is apportioned from its base
// amount, quantity × price or the formula, and follows that base at every
// post (by_gtbase marks it). A table without by_keptamt is apportioned at
// every post.
#include <QString>
#include <optional>
#include <vector>

#include "client/receipts/logic/TierSource.h"
#include "common/DateTime.h"

namespace qv {

class MemTable;

// What the line computation takes from outside the line.
struct LineInputs {
    QString areaText;            // the 面积 box (Edit8) exactly as shown: formula variable 面积
    QString floorText;           // the 楼层 box (Edit6) exactly as shown: formula variable 楼层
    int amountDecimals = 2;      // gAmountDecimals
    int endDateOffsetDays = -1;  // gEndDateOffsetDays
    QString amountUnit;          // gAmountUnit, the currency mark of the digit columns
};

// Computes the current row of the line table (the row being posted) in place:
// empty readings become 0; the readings, quantity and price count as the
// server stores them (StoredFigure), however they were typed; the period end
// of a periodic line; the quantity of a metered line; amt and its digit
// columns. Reads the tiers of by_stepid > 0 from `tiers`. Never throws for a
// value it cannot use: it counts as 0.
void ComputeReceiptLine(MemTable& lines, const LineInputs& in, TierSource& tiers);

// ---- the steps, for the computation and its tests ----

// A line's figure (起码, 止码, 数量 or 单价) as the server stores it: the double's
// 15 significant digits (Decimal::OfAmount), however many were typed or read
// from a sheet, so that a line's amount is the one its stored figures give.
// Nothing for NaN and infinities.
std::optional<double> StoredFigure(double figure);

// The period end "yyyy-mm-dd" of a periodic line: cycle 0 天 (qty days), 1 月
// (qty months), 2 季 (qty × 3 months), 3 年 (qty × 12 months), moved by the
// end-date offset; empty for another cycle or when the date cannot be computed.
QString PeriodEnd(int cycleFlag, double qty, const DateTime& start, int endDateOffsetDays);

// The tier walk: each tier charges from the previous tier's end (0 before the
// first) up to the smaller of q and its own end; a q in the gap before a tier
// is charged at that tier's price and ends the walk; quantity above the last
// tier is not charged. Not rounded.
double TierAmount(const std::vector<Tier>& tiers, double q);

// The formula with its variables replaced in this order: 面积 by the area
// text, 楼层 by the floor text, 数量, 单价 and 阶梯金额 by the numbers in their
// general text form.
QString PrepareFormula(const QString& formula, const QString& areaText, const QString& floorText, double qty,
                       double price, double tierAmount);

// An amount rounded the way line amounts are: formatted by the decimals
// setting and read back; 0 when the text does not read back.
double RoundLineAmount(double amount, int amountDecimals);

// The evaluated prepared formula, rounded as a line amount; 0 for a formula
// error or a result that is not a number.
double FormulaAmount(const QString& preparedFormula, int amountDecimals);

// ---- the remembered amount of shared-energy lines ----

// Adds by_keptamt and by_gtbase to the line table when it lacks them and sets
// by_keptamt, in every row, to the row's amt (by_gtbase empty: a stored amount
// is kept as stored), leaving the change log as it was. Call it after every
// read of the line table (a stored receipt's lines, lines copied from a stored
// receipt, the empty structure of a new receipt).
void RememberLoadedAmounts(MemTable& lines);

// Marks the current row's amt as already apportioned (by_keptamt = amt): for a
// line whose amount is copied from a stored receipt into a row being edited.
void KeepAmountAsStored(MemTable& lines);

}  // namespace qv
