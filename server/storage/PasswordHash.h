#pragma once
// Operators' passwords are stored only as libsodium crypto_pwhash_str texts. A hash takes
// about 64 MB and a fifth of a second, so only a few are computed at the same time; a few more
// requests may wait for their turn, and the rest are told the server is busy, so that a burst
// of logins cannot take every worker of the server. The line is shared between the callers'
// addresses: each has a small share of its places, and freed slots go to the addresses in turn,
// so a storm from one address neither fills the line nor makes the others wait behind it.
// Shared secrets of the settings (the connect password, the access code) are no person's
// password: they are kept as keyed hashes (a key of the server's own) and checked in constant
// time, cheaply enough for anonymous callers.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/Status.h"

namespace qv::server {

// False when libsodium cannot start (the server must not run without it).
bool InitPasswordHashing();
// How many hashes run at once, how many more requests may wait for their turn, and how many of
// those places one address may hold (0: as many as run at once, at least 2).
void SetPasswordHashingLimits(int running, int waiting, int perAddress = 0);
// The default number of hashes at once for this machine (half its cores, 1 to 8).
int DefaultPasswordHashingParallel();

// A request's place among those that hash passwords, for the caller's address (without port;
// "" for the server's own work); empty when the line or the address's share of it is full (the
// caller answers that the server is busy). Held around HashPassword/VerifyPassword calls, which
// then wait for a slot in the address's turn.
class HashingTurn {
public:
    explicit HashingTurn(std::string address = {});
    ~HashingTurn();
    HashingTurn(const HashingTurn&) = delete;
    HashingTurn& operator=(const HashingTurn&) = delete;
    explicit operator bool() const { return admitted_; }

private:
    bool admitted_ = false;
    std::string address_;
    const std::string* previous_ = nullptr;
};

// The crypto_pwhash_str text of the password (interactive limits); empty on failure.
std::string HashPassword(std::string_view password);
// True when the text matches the stored hash. An empty or malformed hash matches nothing.
bool VerifyPassword(std::string_view storedHash, std::string_view password);
// A crypto_pwhash_str text (how older servers kept the shared secrets too).
bool IsPasswordHash(std::string_view stored);

// The server key in `file` (created, owner-only, when missing); a message when it cannot be
// read or made.
Status LoadOrCreateServerKey(const std::filesystem::path& file, std::string* key);
// The stored form of a shared secret under the key, and checking a candidate against it.
std::string KeyedSecret(std::string_view key, std::string_view secret);
bool IsKeyedSecret(std::string_view stored);
bool MatchesKeyedSecret(std::string_view key, std::string_view stored, std::string_view candidate);

// A random password of `length` characters from an alphabet without look-alikes.
std::string GeneratePassword(int length = 12);
// A random token for a session cookie (hex of 32 random bytes) and its stored form.
std::string GenerateToken();
std::string TokenHash(std::string_view token);

}  // namespace qv::server
