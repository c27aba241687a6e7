/*
 * Hashes and checks passwords, shared secrets and session tokens with libsodium, and limits how
 * many costly password hashes run together. A HashingTurn takes a place in the process-wide line
 * and records its address for the thread; HashPassword and VerifyPassword then hold a Slot while
 * they compute, waiting under that address. The keyed and token hashes are cheap and bypass the
 * line. Functions that need libsodium start it through InitPasswordHashing, which also gives the
 * line its default limits unless others were set first.
 */
#include "server/storage/PasswordHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include <sodium.h>

#include "common/Cores.h"

namespace qv::server {

namespace {

constexpr std::string_view kKeyedPrefix = "kh1$";
constexpr size_t kKeyBytes = 32;

std::once_flag gInitOnce;
bool gInitOk = false;

// Requests in line (running or waiting for a hash) are counted in all and per address; the
// running hashes take a slot each, and a freed slot goes to the addresses in turn, one request
// of each, so that an address with many requests waits behind its own and not others behind it.
class FairLine {
public:
    // Raising the limit wakes waiters at once. Lowering it stops no running hash; new grants wait
    // until enough have been released.
    void setLimits(int running, int waiting, int perAddress) {
        std::lock_guard<std::mutex> lock(mutex_);
        limit_ = running;
        lineLimit_ = running + waiting;
        share_ = perAddress;
        grantWhileRoom();
    }
    bool enter(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inLine_ >= lineLimit_) return false;
        // The lookup creates a zero entry for a new address, which must go again if the request is
        // refused, or the map would keep addresses that hold no place.
        int& mine = perAddress_[address];
        if (mine >= share_) {
            if (mine == 0) perAddress_.erase(address);
            return false;
        }
        ++mine;
        ++inLine_;
        return true;
    }
    void leave(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex_);
        --inLine_;
        if (auto it = perAddress_.find(address); it != perAddress_.end() && --it->second <= 0) perAddress_.erase(it);
    }
    void acquire(const std::string& address) {
        std::unique_lock<std::mutex> lock(mutex_);
        // A free slot is taken directly only when nobody waits, so a newcomer cannot overtake the
        // queue.
        if (running_ < limit_ && order_.empty()) {
            ++running_;
            return;
        }
        const uint64_t ticket = ++tickets_;
        auto& queue = waiting_[address];
        // An address stands in order_ once, however many tickets it has, and exactly while its
        // queue is not empty.
        if (queue.empty()) order_.push_back(address);
        queue.push_back(ticket);
        granted_.wait(lock, [&] { return given_.count(ticket) > 0; });
        given_.erase(ticket);
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        grantWhileRoom();
    }

private:
    // Call with the mutex held. With one slot, tickets 1, 2 and 3 waiting from A and then 4 from
    // B, order_ is A, B: the grants go 1, 4, 2, 3, as A returns to the back after each of its own.
    void grantWhileRoom() {
        bool any = false;
        while (running_ < limit_ && !order_.empty()) {
            const std::string address = order_.front();
            order_.pop_front();
            auto it = waiting_.find(address);
            given_.insert(it->second.front());
            it->second.pop_front();
            if (it->second.empty()) waiting_.erase(it);
            else order_.push_back(address);
            // The slot is counted here for the waiter, before its thread wakes, so no other
            // request can take it in between.
            ++running_;
            any = true;
        }
        // All are woken because each waits for its own ticket; waking one might reach a thread
        // whose ticket was not given.
        if (any) granted_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable granted_;
    int limit_ = 1, running_ = 0;
    // The line admits nobody until setLimits has run.
    int lineLimit_ = 0, inLine_ = 0, share_ = 2;
    std::map<std::string, int> perAddress_;
    std::map<std::string, std::deque<uint64_t>> waiting_;
    std::deque<std::string> order_;  // addresses with requests waiting for a slot, in turn
    std::set<uint64_t> given_;
    uint64_t tickets_ = 0;
};

FairLine& Line() {
    static FairLine line;
    return line;
}

std::atomic<bool> gLimitsGiven{false};

// The address of the turn this thread holds: its hashes wait in that address's place.
thread_local const std::string* tTurnAddress = nullptr;

// Holds a running slot for its scope, so every return path frees it. Outside a HashingTurn it
// waits under the empty address and is not counted in the line's places.
struct Slot {
    Slot() { Line().acquire(tTurnAddress ? *tTurnAddress : std::string()); }
    ~Slot() { Line().release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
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

// Accepts exactly n * 2 hex digits; separators, other characters and a different length all fail.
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
    const int cores = static_cast<int>(UsableCores());
    // One core gives 0, raised to 1; 6 cores give 3; 32 give 16, cut to 8.
    return std::clamp(cores / 2, 1, 8);
}

bool InitPasswordHashing() {
    std::call_once(gInitOnce, [] {
        // sodium_init returns 1 when it was already started, which is success too.
        gInitOk = sodium_init() >= 0;
        const int n = DefaultPasswordHashingParallel();
        // Limits set before the first use are kept. Otherwise 8 cores give 4 running, 8 waiting
        // and, by the default share, 4 places per address.
        if (!gLimitsGiven.load()) SetPasswordHashingLimits(n, 2 * n);
    });
    return gInitOk;
}

void SetPasswordHashingLimits(int running, int waiting, int perAddress) {
    running = std::clamp(running, 1, 64);
    waiting = std::clamp(waiting, 0, 192);
    // With 4 running and 8 waiting, a share of 20 is cut to 12 and 0 becomes 4; with 1 running, 0
    // becomes 2.
    perAddress = perAddress > 0 ? std::min(perAddress, running + waiting) : std::max(2, running);
    gLimitsGiven = true;
    Line().setLimits(running, waiting, perAddress);
}

HashingTurn::HashingTurn(std::string address) : address_(std::move(address)) {
    InitPasswordHashing();
    admitted_ = Line().enter(address_);
    if (admitted_) {
        // The thread keeps a pointer into this object, so a turn must end on the thread that began
        // it, and nested turns in reverse order, each restoring the one before.
        previous_ = tTurnAddress;
        tTurnAddress = &address_;
    }
}

HashingTurn::~HashingTurn() {
    if (!admitted_) return;
    tTurnAddress = previous_;
    Line().leave(address_);
}

// The salt is random, so the same password gives a different text each time; compare through
// VerifyPassword, not by equality.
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
    // Texts that cannot be a hash are turned away before a slot is taken, so they never wait.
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
    // Only a missing file leads to a new key. Any other error is reported, since replacing an
    // existing key would make every secret stored under it stop matching.
    if (fd < 0 && errno == ENOENT) {
        unsigned char bytes[kKeyBytes];
        randombytes_buf(bytes, sizeof bytes);
        const std::string text = Hex(bytes, sizeof bytes) + "\n";
        sodium_memzero(bytes, sizeof bytes);
        // O_EXCL keeps a key that another process created meanwhile from being overwritten; this
        // call then fails.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return Status::Error("无法创建服务器密钥文件：" + file.string());
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        // A short write, failed sync or failed close removes the file, so that a partial key is
        // not found at the next start.
        if (::close(fd) != 0 || !written) {
            ::unlink(file.c_str());
            return Status::Error("无法写入服务器密钥文件：" + file.string());
        }
        // The new file is read back through the same checks as an existing one.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return Status::Error(damaged);
    ::fchmod(fd, 0600);  // only the server's user may read it
    // Room for 64 digits and a CR LF ending. A failed read leaves the text empty, which FromHex
    // rejects.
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

// The same key and secret always give the same text: "kh1$" and 64 hex digits, 68 characters.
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
    // The stored digest is decoded so that raw bytes are compared, in a time that does not depend
    // on where they differ.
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
    // randombytes_uniform avoids bias: a random byte modulo the 56 characters would favour the
    // first 32, as 256 is 4 * 56 + 32.
    for (int i = 0; i < length; ++i) out.push_back(alphabet[randombytes_uniform(n)]);
    return out;
}

std::string GenerateToken() {
    InitPasswordHashing();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

// Hashes the token's hex text as given, not the bytes it stands for. No key or slow hash is
// needed, because GenerateToken's 32 random bytes are beyond guessing.
std::string TokenHash(std::string_view token) {
    InitPasswordHashing();
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    return Hex(out, sizeof out);
}

}  // namespace qv::server
