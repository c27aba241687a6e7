#pragma once
// Stored secrets (operators' passwords, the access code, the connect password) exist only as
// libsodium crypto_pwhash_str texts. A hash takes about 64 MB for a moment, so only a few are
// computed at the same time; the others wait their turn.
#include <string>
#include <string_view>

namespace qv::server {

// False when libsodium cannot start (the server must not run without it).
bool InitPasswordHashing(int parallel = 4);

// The crypto_pwhash_str text of the password (interactive limits); empty on failure.
std::string HashPassword(std::string_view password);
// True when the text matches the stored hash. An empty or malformed hash matches nothing.
bool VerifyPassword(std::string_view storedHash, std::string_view password);

// A random password of `length` characters from an alphabet without look-alikes.
std::string GeneratePassword(int length = 12);
// A random token for a session cookie (hex of 32 random bytes) and its stored form.
std::string GenerateToken();
std::string TokenHash(std::string_view token);

}  // namespace qv::server
