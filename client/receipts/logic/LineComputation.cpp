#include "client/receipts/logic/LineComputation.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "client/core/text/TextUtils.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"
#include "common/money/DateHelpers.h"
#include "common/money/Decimal.h"

namespace qv {

namespace {

using L = ReceiptLine;

QString General(double v) { return QString::fromStdString(FormatGeneral(v)); }

double Finite(double v) { return std::isfinite(v) ? v : 0; }

void SetNumber(MemTable& t, const char* field, double v) {
    if (auto f = t.findField(field)) f->setFloat(Finite(v));
}

// The start date of the line, when its text names one.
std::optional<DateTime> StartDate(MemTable& t) {
    auto f = t.findField(L::startdate);
    if (!f || f->asString().empty()) return std::nullopt;
    try {
        return f->asDateTime();
    } catch (const MemTableError&) {
        return std::nullopt;
    }
}

// Kind 5: an amount that entered the line from outside is apportioned once;
// an amount the computation wrote itself (or the row was read with) stays as
// it is; a line without an amount of its own is apportioned from its base.
// Returns the amount and whether it came from the base.
std::pair<double, bool> SharedEnergyAmount(const MemTable& t, double heldAmount, double baseAmount, double rate,
                                           int amountDecimals) {
    if (!t.hasField(L::by_keptamt)) return {RoundLineAmount(heldAmount * rate, amountDecimals), false};
    const bool held = !RowText(t, L::amt).isEmpty() && heldAmount != 0;
    const bool remembered = !RowText(t, L::by_keptamt).isEmpty();  // null: nothing remembered
    const bool unchanged = remembered && RowNumber(t, L::by_keptamt) == heldAmount;
    if (held && !unchanged) return {RoundLineAmount(heldAmount * rate, amountDecimals), false};
    if (held && RowNumber(t, L::by_gtbase) == 0) return {heldAmount, false};
    return {RoundLineAmount(baseAmount * rate, amountDecimals), true};
}

}  // namespace

std::optional<double> StoredFigure(double figure) {
    const std::optional<Decimal> kept = Decimal::OfAmount(figure);
    if (!kept) return std::nullopt;
    return kept->toDouble();
}

QString PeriodEnd(int cycleFlag, double qty, const DateTime& start, int endDateOffsetDays) {
    std::string end;
    switch (cycleFlag) {
        case L::kDay: end = PeriodEndDate(false, qty, start, endDateOffsetDays); break;
        case L::kMonth: end = PeriodEndDate(true, qty, start, endDateOffsetDays); break;
        case L::kQuarter: end = PeriodEndDate(true, qty * 3, start, endDateOffsetDays); break;
        case L::kYear: end = PeriodEndDate(true, qty * 12, start, endDateOffsetDays); break;
        default: break;
    }
    return QString::fromStdString(end);
}

double TierAmount(const std::vector<Tier>& tiers, double q) {
    double amount = 0;
    double previousEnd = 0;
    for (const Tier& t : tiers) {
        if (q < t.startQty || q <= t.endQty) {
            // In the gap before this tier, or inside it: the rest is charged here.
            amount += (q - previousEnd) * t.price;
            break;
        }
        amount += (t.endQty - previousEnd) * t.price;
        previousEnd = t.endQty;
    }
    return amount;
}

QString PrepareFormula(const QString& formula, const QString& areaText, const QString& floorText, double qty,
                       double price, double tierAmount) {
    QString f = formula;
    f.replace(QStringLiteral("面积"), areaText);
    f.replace(QStringLiteral("楼层"), floorText);
    f.replace(QStringLiteral("数量"), General(qty));
    f.replace(QStringLiteral("单价"), General(price));
    f.replace(QStringLiteral("阶梯金额"), General(tierAmount));
    return f;
}

double RoundLineAmount(double amount, int amountDecimals) {
    if (!std::isfinite(amount)) return 0;
    return ParseFloat(FormatAmount(amount, amountDecimals)).value_or(0);
}

double FormulaAmount(const QString& preparedFormula, int amountDecimals) {
    const QString result = EvalFormula(preparedFormula);
    const auto value = ParseFloat(result.toStdString());
    if (!value) return 0;  // an error text "公式错误…" or no number
    return RoundLineAmount(*value, amountDecimals);
}

void ComputeReceiptLine(MemTable& t, const LineInputs& in, TierSource& tiers) {
    // 1. Empty readings count as 0 from now on; every figure of the line as it will be stored.
    for (const char* reading : {L::startqty, L::endqty})
        if (auto f = t.findField(reading); f && f->asString().empty()) f->setFloat(0);
    for (const char* figure : {L::startqty, L::endqty, L::qty, L::price}) {
        auto f = t.findField(figure);
        if (!f || f->asString().empty()) continue;
        const double typed = RowNumber(t, figure);
        const double kept = StoredFigure(typed).value_or(0);
        if (kept != typed) f->setFloat(kept);
    }

    const ReceiptLine line(t);
    const int kind = line.chargeFlag();

    // 2. Period end of a periodic line; a failed calculation keeps enddate.
    if (kind == L::kPeriodic) {
        if (auto start = StartDate(t)) {
            const QString end = PeriodEnd(line.cycleFlag(), line.quantity(), *start, in.endDateOffsetDays);
            if (!end.isEmpty())
                if (auto f = t.findField(L::enddate)) f->setString(end.toStdString());
        }
    }

    // 3. Metered quantity: the reading difference times the multiplier, not rounded.
    if (kind == L::kMetered) SetNumber(t, L::qty, (line.endQty() - line.startQty()) * line.meterRate());

    const double qty = Finite(line.quantity());
    const double price = line.unitPrice();

    // 4. Tier amount over the quantity as it now stands.
    double tierAmount = 0;
    if (line.stepId() > 0) tierAmount = TierAmount(tiers.Tiers(line.stepId()), qty);

    // 5. Formula or plain amount; 6. shared energy apportions the held amount,
    // or this base amount when the line holds none of its own.
    double amount = 0;
    if (const QString formula = line.calcFormula(); !formula.isEmpty()) {
        amount = FormulaAmount(PrepareFormula(formula, in.areaText, in.floorText, qty, price, tierAmount),
                               in.amountDecimals);
    } else {
        amount = RoundLineAmount(price * qty, in.amountDecimals);
    }
    if (kind == L::kSharedEnergy) {
        const auto [apportioned, fromBase] =
            SharedEnergyAmount(t, line.amount(), amount, line.apportionRate(), in.amountDecimals);
        amount = apportioned;
        if (auto f = t.findField(L::by_gtbase)) f->setFloat(fromBase ? 1 : 0);
    }

    // 7. The amount, its digit columns, and the amount this computation wrote.
    SetNumber(t, L::amt, amount);
    SetDigitColumns(t, amount, in.amountUnit);
    // As the field holds it (a currency field keeps four decimals), so that
    // the next post finds the two equal.
    SetNumber(t, L::by_keptamt, RowNumber(t, L::amt));
}

void RememberLoadedAmounts(MemTable& t) {
    const int amt = t.fieldIndex(L::amt);
    if (amt < 0) return;
    if (t.isOpen() && t.state() != TableState::Browse) throw MemTableError("收费明细正在编辑，不能记下金额");
    const bool wasOpen = t.isOpen();
    const int current = t.recNo();
    struct Saved {
        std::vector<Value> cur;
        RowState state;
        std::unique_ptr<std::vector<Value>> orig;
    };
    std::vector<Saved> rows;
    if (wasOpen) {
        rows.reserve(t.allRows().size());
        for (const auto& r : t.allRows())
            rows.push_back({r->cur, r->state, r->orig ? std::make_unique<std::vector<Value>>(*r->orig) : nullptr});
    }
    // A field can only be added to a closed table: close, add, load the rows back with their states.
    t.close();
    int kept = t.fieldIndex(L::by_keptamt);
    if (kept < 0) kept = t.addField(L::by_keptamt, FieldType::Float);
    const int fromBase = t.fieldIndex(L::by_gtbase);
    if (fromBase < 0) t.addField(L::by_gtbase, FieldType::Float);
    if (!wasOpen) return;
    auto keptOf = [](const Value& a) -> Value {
        if (auto p = std::get_if<double>(&a)) return *p;
        if (auto p = std::get_if<int64_t>(&a)) return static_cast<double>(*p);
        if (auto p = std::get_if<std::string>(&a))
            if (auto d = ParseFloat(*p)) return *d;
        return Value{};
    };
    const size_t width = static_cast<size_t>(t.fieldCount());
    t.beginLoad();
    for (Saved& r : rows) {
        r.cur.resize(width);
        r.cur[static_cast<size_t>(kept)] = keptOf(r.cur[static_cast<size_t>(amt)]);
        if (r.orig) {
            r.orig->resize(width);
            (*r.orig)[static_cast<size_t>(kept)] = keptOf((*r.orig)[static_cast<size_t>(amt)]);
        }
        t.loadRow(std::move(r.cur), r.state, std::move(r.orig));
    }
    t.endLoad();
    if (current > 0) t.moveTo(current);
}

void KeepAmountAsStored(MemTable& t) {
    auto kept = t.findField(L::by_keptamt);
    auto amt = t.findField(L::amt);
    if (!kept || !amt) return;
    if (amt->isNull())
        kept->setNull();
    else
        kept->setFloat(Finite(RowNumber(t, L::amt)));
}

}  // namespace qv
