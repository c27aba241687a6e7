#pragma once
// Repeated saves of one new receipt: the client sends the same "Idempotency-Key" with every
// attempt, so that a reply lost after the commit does not make the next attempt a second
// receipt. The key is stored with the new receipt and the digest of the request's body inside the
// save's transaction and answers every repeat of that body for a week; a key stored by another
// operator or with another body is refused.
#include <cstdint>
#include <optional>
#include <string>

#include "common/Status.h"
#include "server/storage/Database.h"

namespace qv::server {

inline constexpr const char* kIdempotencyHeader = "Idempotency-Key";
inline constexpr int kSaveKeyDays = 7;

// Ok when the header's text is a key of the form the client makes (a GUID in braces, upper-case
// hexadecimal: "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), else the refusal.
Status CheckSaveKey(const std::string& key);

// The digest a request's body is stored under with its key.
std::string BodyDigest(const std::string& bodyText);

struct StoredSave {
    int64_t opid = 0;
    int64_t saleid = 0;
    std::string bodyDigest;  // "" for a key stored before digests were kept
};

// Inside the caller's transaction: the save stored under the key within the last week.
Status FindSaveKey(Connection& c, const std::string& key, std::optional<StoredSave>* out);
// Inside the caller's transaction: stores the key and forgets keys older than a week.
Status StoreSaveKey(Connection& c, const std::string& key, const StoredSave& save);

}  // namespace qv::server
