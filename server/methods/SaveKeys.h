#pragma once
// Repeated saves of one new receipt: the client sends the same "Idempotency-Key" with every
// attempt, so that a reply lost after the commit does not make the next attempt a second
// receipt. The key is stored with the new receipt inside the save's transaction and answers
// every repeat for a week; a key stored by another operator is refused.
#include <cstdint>
#include <optional>
#include <string>

#include "common/Status.h"
#include "server/storage/Database.h"

namespace qv::server {

inline constexpr const char* kIdempotencyHeader = "Idempotency-Key";
inline constexpr int kSaveKeyDays = 7;

// Ok when the header's text may serve as a key (1 to 100 printable ASCII characters), else
// the refusal.
Status CheckSaveKey(const std::string& key);

struct StoredSave {
    int64_t opid = 0;
    int64_t saleid = 0;
};

// Inside the caller's transaction: the save stored under the key within the last week.
Status FindSaveKey(Connection& c, const std::string& key, std::optional<StoredSave>* out);
// Inside the caller's transaction: stores the key and forgets keys older than a week.
Status StoreSaveKey(Connection& c, const std::string& key, const StoredSave& save);

}  // namespace qv::server
