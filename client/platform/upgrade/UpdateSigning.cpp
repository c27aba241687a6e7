/*
 * The publisher's half of update signing: makes an Ed25519 key pair, seals the secret key under a
 * passphrase and signs setup programs with it. SealSecretKey turns a KeyPair into JSON text, and
 * OpenSecretKey turns that text back into the pair. The secret key then goes to SignPackage, which
 * completes an UpdateInfo whose version, build, file name and notes the caller has already set.
 */
#include "client/platform/upgrade/UpdateSigning.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "common/Base64.h"

namespace qv::upgrade {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kKeyFormat = "quorvel-update-secret-key-1";

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// libsodium reads a fixed 64 bytes of secretKey without knowing its size, so SignInfo and
// SignPackage check the length before calling this.
std::string Sign(std::string_view message, const std::string& secretKey) {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, U(message), message.size(), U(secretKey));
    return qv::Base64Encode(std::string_view(reinterpret_cast<const char*>(sig), sizeof sig));
}

// The same passphrase, salt and limits give the same key, which is why salt and limits are stored
// beside the sealed box. False usually means that the memory asked for was not available.
bool DeriveKey(const std::string& passphrase, const std::string& salt, unsigned long long ops, std::size_t mem,
               unsigned char* key) {
    return crypto_pwhash(key, crypto_secretbox_KEYBYTES, passphrase.data(), passphrase.size(), U(salt), ops, mem,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

std::string Random(std::size_t n) {
    std::string s(n, '\0');
    randombytes_buf(s.data(), n);
    return s;
}

}  // namespace

KeyPair GenerateKeyPair() {
    SodiumReady();
    KeyPair k;
    k.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    k.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()),
                        reinterpret_cast<unsigned char*>(k.secretKey.data()));
    return k;
}

// Returns empty text when no key can be derived. opslimit and memlimit must stay within what
// OpenSecretKey accepts, at most 16 and 1 GiB, or the result cannot be opened again.
std::string SealSecretKey(const KeyPair& keys, const std::string& passphrase, unsigned long long opslimit,
                          std::size_t memlimit) {
    SodiumReady();
    // Fresh salt and nonce each time, so sealing the same key twice gives different texts.
    const std::string salt = Random(crypto_pwhash_SALTBYTES);
    const std::string nonce = Random(crypto_secretbox_NONCEBYTES);
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!DeriveKey(passphrase, salt, opslimit, memlimit, key)) return {};
    // The box is longer than the key by the authentication tag: 64 + 16 = 80 bytes, the size
    // OpenSecretKey expects.
    std::string box(keys.secretKey.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(box.data()), U(keys.secretKey), keys.secretKey.size(),
                          U(nonce), key);
    // Unlike a plain memset, this wipe is not dropped by the optimiser.
    sodium_memzero(key, sizeof key);
    Json j;
    j["format"] = kKeyFormat;
    j["kdf"] = "argon2id13";
    j["opslimit"] = opslimit;
    j["memlimit"] = memlimit;
    j["salt"] = qv::Base64Encode(salt);
    j["nonce"] = qv::Base64Encode(nonce);
    j["box"] = qv::Base64Encode(box);
    j["publickey"] = qv::Base64Encode(keys.publicKey);
    return j.dump(2) + "\n";
}

qv::Status OpenSecretKey(std::string_view sealed, const std::string& passphrase, KeyPair* keys) {
    if (!SodiumReady()) return qv::Status::Error("无法初始化加密库");
    const auto bad = [] { return qv::Status::Error("私钥文件格式错误"); };
    const Json j = Json::parse(sealed.begin(), sealed.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("format", "") != kKeyFormat ||
        j.value("kdf", "") != "argon2id13")
        return bad();
    // A missing member, one that is not text and bad Base64 all give nullopt, and so the same
    // format error.
    const auto text = [&](const char* name) -> std::optional<std::string> {
        auto it = j.find(name);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return qv::Base64Decode(it->get<std::string>());
    };
    const auto salt = text("salt"), nonce = text("nonce"), box = text("box"), pub = text("publickey");
    const auto ops = j.find("opslimit"), mem = j.find("memlimit");
    if (!salt || !nonce || !box || !pub || ops == j.end() || mem == j.end() || !ops->is_number_unsigned() ||
        !mem->is_number_unsigned())
        return bad();
    // Limits from the file are bounded, so a damaged file cannot ask for
    // gigabytes of memory or hours of work.
    const auto opslimit = ops->get<unsigned long long>();
    const auto memlimit = mem->get<std::uint64_t>();
    // The sizes must be right before the calls below, since libsodium gets the salt and nonce as
    // bare pointers.
    if (salt->size() != crypto_pwhash_SALTBYTES || nonce->size() != crypto_secretbox_NONCEBYTES ||
        box->size() != crypto_sign_SECRETKEYBYTES + crypto_secretbox_MACBYTES ||
        pub->size() != crypto_sign_PUBLICKEYBYTES || opslimit < crypto_pwhash_OPSLIMIT_MIN || opslimit > 16 ||
        memlimit < crypto_pwhash_MEMLIMIT_MIN || memlimit > (std::uint64_t(1) << 30))
        return bad();
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!DeriveKey(passphrase, *salt, opslimit, std::size_t(memlimit), key))
        return qv::Status::Error("无法从口令生成密钥（内存不足？）");
    std::string secret(crypto_sign_SECRETKEYBYTES, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()), U(*box), box->size(),
                                              U(*nonce), key);
    sodium_memzero(key, sizeof key);
    // A wrong passphrase derives a different key and fails the tag just as a changed box does, so
    // the two cannot be told apart.
    if (rc != 0) return qv::Status::Error("口令错误，或私钥文件已损坏");
    // The stored public key must belong to the secret key (its second half).
    if (secret.compare(crypto_sign_SEEDBYTES, crypto_sign_PUBLICKEYBYTES, *pub) != 0) {
        sodium_memzero(secret.data(), secret.size());
        return bad();
    }
    // *keys is written only here, after the last check, so a failed call leaves the caller's pair
    // as it was.
    keys->publicKey = *pub;
    keys->secretKey = std::move(secret);
    return qv::Status::Ok();
}

// Call this after the last change to version, build, file name, size, hash or notes; a later
// change makes the signature fail.
qv::Status SignInfo(const std::string& secretKey, UpdateInfo* info) {
    if (!SodiumReady()) return qv::Status::Error("无法初始化加密库");
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) return qv::Status::Error("私钥无效");
    info->infoSignature = Sign(CanonicalInfoText(*info), secretKey);
    return qv::Status::Ok();
}

// The order matters: the information signature covers size and hash, so both are set before
// SignInfo runs. Validation comes last because it needs both signatures. If it fails, for example
// on a build of 0, info has already been changed.
qv::Status SignPackage(std::string_view bytes, const std::string& secretKey, UpdateInfo* info) {
    if (!SodiumReady()) return qv::Status::Error("无法初始化加密库");
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) return qv::Status::Error("私钥无效");
    info->size = bytes.size();
    info->sha256 = Sha256Hex(bytes);
    info->signature = Sign(bytes, secretKey);
    if (auto s = SignInfo(secretKey, info); !s) return s;
    return ValidateUpdateInfo(*info);
}

}  // namespace qv::upgrade
