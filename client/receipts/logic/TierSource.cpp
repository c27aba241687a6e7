/*
 * Supplies the price tiers of a scheme, from a cache by scheme id or from the server. On a cache
 * miss the shared table is filled under its lock, its rows are copied out as Tier values, and the
 * copy is cached and returned. The client, table and lock are held by reference and must outlive
 * the object.
 */
#include "client/receipts/logic/TierSource.h"

#include <algorithm>

#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// The tiers of the table as read, or nothing when a column is missing.
std::optional<std::vector<Tier>> ReadTiers(const MemTable& t) {
    const int start = t.fieldIndex("startqty"), end = t.fieldIndex("endqty"), price = t.fieldIndex("price");
    // A missing column counts as a failed read. A table with no rows is different: it gives an
    // empty list, which is a valid answer and is cached.
    if (start < 0 || end < 0 || price < 0) return std::nullopt;
    auto number = [&t](int row, int field) { return ParseFloat(t.textAt(row, field)).value_or(0); };
    std::vector<Tier> tiers;
    tiers.reserve(static_cast<size_t>(t.recordCount()));
    for (int r = 0; r < t.recordCount(); ++r) tiers.push_back({number(r, start), number(r, end), number(r, price)});
    // The server sorts them; kept in that order for equal starts.
    std::stable_sort(tiers.begin(), tiers.end(), [](const Tier& a, const Tier& b) { return a.startQty < b.startQty; });
    return tiers;
}

}  // namespace

ServerTierSource::ServerTierSource(HttpClient& http, MemTable& table, std::mutex& lock)
    : http_(http), table_(table), lock_(lock) {}

ServerTierSource::ServerTierSource(TClt_DM1& dm) : ServerTierSource(dm.NHP_CalcStep, dm.FDM_CalcStep, dm.Lock_CalcStep) {}

std::vector<Tier> ServerTierSource::Tiers(int stepId) {
    if (stepId <= 0) return {};
    if (auto it = cache_.find(stepId); it != cache_.end()) return it->second;
    std::optional<std::vector<Tier>> tiers;
    {
        // The rows must be copied out before this lock ends, because the next holder may refill
        // the table.
        SharedPairLock hold(lock_);
        GetPackData(table_, http_, 0, QStringLiteral("aa_stepitem"), QStringLiteral("*"), QStringLiteral("startqty asc"),
                    1, QStringLiteral("stepid=") + QString::number(stepId));
        if (table_.isOpen()) tiers = ReadTiers(table_);
    }
    if (!tiers) return {};
    cache_[stepId] = *tiers;
    return *tiers;
}

}  // namespace qv
