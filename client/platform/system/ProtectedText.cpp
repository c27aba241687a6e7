/*
 * Encrypts texts with libsodium's secretbox under a key file in the user's configuration folder,
 * and decrypts them again. A stored text is the prefix followed by the base64 of nonce,
 * authentication tag and ciphertext. Both directions get the key through LoadOrCreateKey and wipe
 * their copy after use. Protecting creates a missing key; unprotecting does not, because a new key
 * could not open an old text. Empty text stays empty and needs no key.
 */
#include "client/platform/system/ProtectedText.h"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace qv {

namespace {

constexpr char kPrefix[] = "QV1:";

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

// mkpath also succeeds for a folder that was already there, so its type and owner are checked
// afterwards.
bool EnsurePrivateDir(const QString& dir, QString* error) {
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("无法创建密钥文件夹：") + dir;
        return false;
    }
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link in place of the folder is refused even
    // if it leads to one.
    if (::lstat(Encoded(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        if (error) *error = QStringLiteral("密钥文件夹不可用：") + dir;
        return false;
    }
    // Takes away access for group and others: 0755 has the bits 0055 set here and becomes 0700.
    if ((st.st_mode & 0077) != 0) ::chmod(Encoded(dir).constData(), 0700);
    return true;
}

// Reads the key when the file is ours alone; false otherwise.
bool ReadKey(const QString& path, unsigned char key[crypto_secretbox_KEYBYTES], QString* error) {
    // O_NOFOLLOW refuses a link as the last part of the path. The checks below use the open
    // descriptor, so they concern the very file that is read.
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QStringLiteral("无法读取密钥文件：") + path;
        return false;
    }
    struct stat st {};
    // A regular file, owned by this user, closed to group and others (0640 is refused) and exactly
    // one key long.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0 &&
              st.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES);
    if (ok) ok = ::read(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok && error) *error = QStringLiteral("密钥文件不安全或已损坏：") + path;
    return ok;
}

// Writes a new key beside the final name and links it into place, so two
// programs starting at once end up with the same key.
bool CreateKey(const QString& path, QString* error) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    // mkstemp replaces the six X's in this buffer. The file lies in the key's own folder because a
    // hard link cannot cross file systems.
    QByteArray tmp = Encoded(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        if (error) *error = QStringLiteral("无法创建密钥文件：") + path;
        sodium_memzero(key, sizeof key);
        return false;
    }
    ::fchmod(fd, 0600);
    // The key is flushed to disk before its final name appears, so that name does not come to
    // stand for a half-written key.
    const bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
    ::close(fd);
    // The caller does not get this copy; it reads the key back from the final name, which may hold
    // another program's key.
    sodium_memzero(key, sizeof key);
    // link does not replace an existing file, as rename would. EEXIST means another program was
    // first, and its key is the one to use.
    bool linked = written && (::link(tmp.constData(), Encoded(path).constData()) == 0 || errno == EEXIST);
    ::unlink(tmp.constData());
    if (!linked && error) *error = QStringLiteral("无法创建密钥文件：") + path;
    return linked;
}

bool LoadOrCreateKey(unsigned char key[crypto_secretbox_KEYBYTES], bool create, QString* error) {
    static std::mutex lock;
    // Keeps threads of this process apart; separate processes are settled by the link in
    // CreateKey.
    std::lock_guard<std::mutex> guard(lock);
    // Returns 1 when already initialized, so just a negative value is a failure.
    if (sodium_init() < 0) {
        if (error) *error = QStringLiteral("加密库无法初始化");
        return false;
    }
    const QString path = ProtectedKeyFile();
    struct stat st {};
    // An entry that exists but is unusable, even a dangling link, is not replaced: ReadKey refuses
    // it, and the key that earlier texts depend on is not overwritten.
    if (::lstat(Encoded(path).constData(), &st) != 0) {
        if (!create) {
            if (error) *error = QStringLiteral("密钥文件不存在：") + path;
            return false;
        }
        if (!EnsurePrivateDir(QFileInfo(path).absolutePath(), error) || !CreateKey(path, error)) return false;
    }
    return ReadKey(path, key, error);
}

}  // namespace

QString ProtectedKeyFile() {
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored like an unset one; otherwise the key's place would
    // change with the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/quorvel/key");
}

std::optional<QString> ProtectText(const QString& plain, QString* error) {
    if (plain.isEmpty()) return QStringLiteral("");  // empty, not null: a database column takes it as text
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadOrCreateKey(key, true, error)) return std::nullopt;
    const QByteArray message = plain.toUtf8();
    // Nonce (24 bytes), then tag (16), then as many bytes as the message: "abc" gives 43 bytes, 60
    // characters in base64 and 64 with the prefix.
    QByteArray out(static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A new random nonce each time: repeating one under the same key would expose the texts. The
    // same text thus gives a different result on each call.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);
    return QString::fromLatin1(kPrefix) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> UnprotectText(const QString& stored) {
    if (stored.isEmpty()) return QStringLiteral("");
    if (!stored.startsWith(QLatin1String(kPrefix))) return std::nullopt;
    // sizeof counts the closing zero, so 5 - 1 = 4 characters are skipped. Any character outside
    // base64 fails the decoding instead of being dropped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(static_cast<int>(sizeof kPrefix - 1)).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& box = *decoded;
    const int overhead = static_cast<int>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Anything shorter than nonce and tag would make the sizes below negative.
    if (box.size() < overhead) return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadOrCreateKey(key, false, nullptr)) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - overhead, '\0');
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES,
                                              nonce, key);
    sodium_memzero(key, sizeof key);
    // The tag did not match: another key, or a changed nonce or ciphertext. No part of the text is
    // returned then.
    if (rc != 0) return std::nullopt;
    return QString::fromUtf8(plain);
}

}  // namespace qv
