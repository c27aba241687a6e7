#include "server/storage/PasswordHash.h"

#include <memory>
#include <mutex>
#include <semaphore>

#include <sodium.h>

namespace qv::server {

namespace {
std::once_flag gInitOnce;
bool gInitOk = false;
std::unique_ptr<std::counting_semaphore<64>> gSlots;

struct Slot {
    Slot() { gSlots->acquire(); }
    ~Slot() { gSlots->release(); }
};

std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}
}  // namespace

bool InitPasswordHashing(int parallel) {
    std::call_once(gInitOnce, [parallel] {
        gInitOk = sodium_init() >= 0;
        int n = parallel < 1 ? 1 : (parallel > 64 ? 64 : parallel);
        gSlots = std::make_unique<std::counting_semaphore<64>>(n);
    });
    return gInitOk;
}

std::string HashPassword(std::string_view password) {
    if (!InitPasswordHashing()) return {};
    char out[crypto_pwhash_STRBYTES];
    Slot slot;
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return std::string(out);
}

bool VerifyPassword(std::string_view storedHash, std::string_view password) {
    if (!InitPasswordHashing() || storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    std::string hash(storedHash);  // needs a terminated text
    Slot slot;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string GeneratePassword(int length) {
    InitPasswordHashing();
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    const uint32_t n = sizeof(alphabet) - 1;
    std::string out;
    for (int i = 0; i < length; ++i) out.push_back(alphabet[randombytes_uniform(n)]);
    return out;
}

std::string GenerateToken() {
    InitPasswordHashing();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string TokenHash(std::string_view token) {
    InitPasswordHashing();
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    return Hex(out, sizeof out);
}

}  // namespace qv::server
