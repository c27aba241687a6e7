#include "server/storage/PasswordHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

#include <sodium.h>

namespace qv::server {

namespace {

constexpr std::string_view kKeyedPrefix = "kh1$";
constexpr size_t kKeyBytes = 32;

using Semaphore = std::counting_semaphore<256>;

std::once_flag gInitOnce;
bool gInitOk = false;

// The running hashes take a slot each; requests in line (running or waiting) are counted.
std::mutex gLimitsMutex;
std::shared_ptr<Semaphore> gSlots;
std::atomic<int> gInLine{0};
std::atomic<int> gLineLimit{0};

std::shared_ptr<Semaphore> Slots() {
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    return gSlots;
}

struct Slot {
    Slot() : slots(Slots()) { slots->acquire(); }
    ~Slot() { slots->release(); }
    std::shared_ptr<Semaphore> slots;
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

bool FromHex(std::string_view hex, unsigned char* out, size_t n) {
    size_t len = 0;
    return hex.size() == n * 2 &&
           sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &len, nullptr) == 0 && len == n;
}

void KeyedDigest(std::string_view key, std::string_view secret, unsigned char out[crypto_generichash_BYTES]) {
    crypto_generichash(out, crypto_generichash_BYTES, reinterpret_cast<const unsigned char*>(secret.data()),
                       secret.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

}  // namespace

int DefaultPasswordHashingParallel() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1, 8);
}

bool InitPasswordHashing() {
    std::call_once(gInitOnce, [] {
        gInitOk = sodium_init() >= 0;
        bool unset = false;
        {
            std::lock_guard<std::mutex> lock(gLimitsMutex);
            unset = !gSlots;
        }
        const int n = DefaultPasswordHashingParallel();
        if (unset) SetPasswordHashingLimits(n, 2 * n);
    });
    return gInitOk;
}

void SetPasswordHashingLimits(int running, int waiting) {
    running = std::clamp(running, 1, 64);
    waiting = std::clamp(waiting, 0, 192);
    std::lock_guard<std::mutex> lock(gLimitsMutex);
    gSlots = std::make_shared<Semaphore>(running);
    gLineLimit = running + waiting;
}

HashingTurn::HashingTurn() {
    InitPasswordHashing();
    if (gInLine.fetch_add(1) < gLineLimit.load()) {
        admitted_ = true;
    } else {
        gInLine.fetch_sub(1);
    }
}

HashingTurn::~HashingTurn() {
    if (admitted_) gInLine.fetch_sub(1);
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

bool IsPasswordHash(std::string_view stored) { return stored.rfind("$argon2", 0) == 0; }

Status LoadOrCreateServerKey(const std::filesystem::path& file, std::string* key) {
    if (!InitPasswordHashing()) return Status::Error("无法初始化libsodium");
    const std::string damaged = "服务器密钥文件" + file.string() +
                                "无法读取或已损坏（删除它后，须在配置文件中重新设置dsauth_password和access_code）";
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        unsigned char bytes[kKeyBytes];
        randombytes_buf(bytes, sizeof bytes);
        const std::string text = Hex(bytes, sizeof bytes) + "\n";
        sodium_memzero(bytes, sizeof bytes);
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Status::Error("无法创建服务器密钥文件：" + file.string());
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        if (::close(fd) != 0 || !written) {
            ::unlink(file.c_str());
            return Status::Error("无法写入服务器密钥文件：" + file.string());
        }
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return Status::Error(damaged);
    ::fchmod(fd, 0600);  // only the server's user may read it
    char text[kKeyBytes * 2 + 2] = {};
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    std::string_view hex(text, n > 0 ? static_cast<size_t>(n) : 0);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.remove_suffix(1);
    unsigned char bytes[kKeyBytes];
    if (!FromHex(hex, bytes, sizeof bytes)) return Status::Error(damaged);
    key->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return Status::Ok();
}

std::string KeyedSecret(std::string_view key, std::string_view secret) {
    InitPasswordHashing();
    unsigned char out[crypto_generichash_BYTES];
    KeyedDigest(key, secret, out);
    return std::string(kKeyedPrefix) + Hex(out, sizeof out);
}

bool IsKeyedSecret(std::string_view stored) { return stored.rfind(kKeyedPrefix, 0) == 0; }

bool MatchesKeyedSecret(std::string_view key, std::string_view stored, std::string_view candidate) {
    if (!IsKeyedSecret(stored) || !InitPasswordHashing()) return false;
    unsigned char expected[crypto_generichash_BYTES];
    if (!FromHex(stored.substr(kKeyedPrefix.size()), expected, sizeof expected)) return false;
    unsigned char actual[crypto_generichash_BYTES];
    KeyedDigest(key, candidate, actual);
    return sodium_memcmp(expected, actual, sizeof expected) == 0;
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
