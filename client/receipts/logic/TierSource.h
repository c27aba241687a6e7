#pragma once
// Where the line computation gets the tiers of a tier scheme from.
#include <QString>
#include <map>
#include <mutex>
#include <vector>

namespace qv {

class HttpClient;
class MemTable;
class TClt_DM1;

// One tier of a scheme ("aa_stepitem"): the quantity range it covers and its
// price per unit. Every tier of a scheme counts, whatever its useflag.
struct Tier {
    double startQty = 0;
    double endQty = 0;
    double price = 0;
};

class TierSource {
public:
    virtual ~TierSource() = default;
    // The tiers of scheme stepId in ascending order of startQty; none when
    // the scheme has none or they could not be read.
    virtual std::vector<Tier> Tiers(int stepId) = 0;
};

// The tiers as the server has them: "aa_stepitem" rows with "stepid=" + id,
// sorted "startqty asc", read into a shared tier table with its client while
// the pair's lock is held (the receipt entry on the main thread and the
// receipt import on its worker thread use the same pair).
//
// What it read is kept for the receipt being entered only: the entry calls
// DropCache() at every start of a receipt (new receipt, 新单, copy, edit), so
// that a scheme changed in the charge setup counts from the next receipt on.
// A failed read gives no tiers and is not kept, so the next post asks again.
// One object belongs to one window or job and is used from one thread.
class ServerTierSource final : public TierSource {
public:
    ServerTierSource(HttpClient& http, MemTable& table, std::mutex& lock);
    // The data module's pair: NHP_CalcStep, FDM_CalcStep, Lock_CalcStep.
    explicit ServerTierSource(TClt_DM1& dm);

    std::vector<Tier> Tiers(int stepId) override;
    void DropCache() { cache_.clear(); }

private:
    HttpClient& http_;
    MemTable& table_;
    std::mutex& lock_;
    std::map<int, std::vector<Tier>> cache_;
};

}  // namespace qv
