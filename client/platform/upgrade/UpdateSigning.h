#pragma once
// The publisher's side: a key pair, the secret key kept under a passphrase,
// and the signatures of a setup program and its information file.
//
// Secret key file (UTF-8 JSON):
//   { "format": "quorvel-update-secret-key-1", "kdf": "argon2id13",
//     "opslimit": N, "memlimit": N, "salt": "<Base64>", "nonce": "<Base64>",
//     "box": "<Base64>", "publickey": "<Base64>" }
// "box" is the 64-byte Ed25519 secret key sealed with crypto_secretbox under
// a key derived from the passphrase with Argon2id; the secret key is never
// written in clear.
#include <sodium.h>

#include <string>
#include <string_view>

#include "common/Status.h"
#include "client/platform/upgrade/UpdateInfo.h"

namespace qv::upgrade {

struct KeyPair {
    std::string publicKey;  // 32 raw bytes
    std::string secretKey;  // 64 raw bytes
};

KeyPair GenerateKeyPair();

std::string SealSecretKey(const KeyPair& keys, const std::string& passphrase,
                          unsigned long long opslimit = crypto_pwhash_OPSLIMIT_MODERATE,
                          std::size_t memlimit = crypto_pwhash_MEMLIMIT_MODERATE);
// A wrong passphrase or a damaged file gives an error; keys is then untouched.
qv::Status OpenSecretKey(std::string_view sealed, const std::string& passphrase, KeyPair* keys);

// Fills size, sha256, signature and infoSignature of info (version, build,
// file name and notes set by the caller) for the setup program's bytes.
qv::Status SignPackage(std::string_view bytes, const std::string& secretKey, UpdateInfo* info);
// Signs the fields as they stand (infoSignature only).
qv::Status SignInfo(const std::string& secretKey, UpdateInfo* info);

}  // namespace qv::upgrade
