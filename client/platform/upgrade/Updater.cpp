/*
 * Fetches a signed description of a build, downloads the program it names into a temporary file,
 * and launches only files that passed their checks in this run. The caller passes the UpdateInfo
 * from CheckForUpdate on to DownloadUpdate, which verifies the signature again instead of relying
 * on the caller. A good download leaves its canonical path and SHA-256 in verified_, the state
 * shared under mutex_. StartUpdate looks the path up there and hashes the file once more, so
 * download and start must go through the same Updater object.
 */
#include "client/platform/upgrade/Updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "client/platform/upgrade/HttpFetch.h"

namespace qv::upgrade {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxInfoBytes = 64 * 1024;

// Gives one spelling per file, so "d/../setup.exe" and "setup.exe" find the same entry in
// verified_. When the path cannot be resolved the result is empty, which StartUpdate treats as not
// verified.
std::string CanonicalKey(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? std::string() : p.string();
}

std::string RandomHex() {
    std::random_device rd;
    char buf[17];
    // Two 32-bit values, zero-padded to eight digits each, make 16 characters; the 17th byte of
    // buf holds the terminator.
    std::snprintf(buf, sizeof buf, "%08x%08x", rd(), rd());
    return buf;
}

// The setup program beside the information file, under its published name.
std::string ResolveBeside(const std::string& infoUrl, const std::string& fileName) {
    // Setting the name as a path keeps characters such as '?' or '#' from being parsed as a query
    // or fragment. Only the last segment is replaced: base path "/x/c/clt.inf" and name
    // "setup.exe" give "/x/c/setup.exe".
    QUrl rel;
    rel.setPath(QString::fromStdString(fileName));
    return QUrl(QString::fromStdString(infoUrl)).resolved(rel).toString(QUrl::FullyEncoded).toStdString();
}

// A downloaded file that removes itself unless it was kept.
class PartFile {
public:
    explicit PartFile(fs::path path) : path_(std::move(path)) {
        // O_EXCL makes the open fail if the name already exists, and mode 0600 keeps the file
        // non-executable until it is verified. A failure shows only as a negative fd(), which the
        // creator must test.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    // A copy would close the same descriptor twice and could unlink a file the other object still
    // uses.
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (fd_ < 0) return;  // never created: the name may be someone else's
        ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    // write may accept fewer bytes than asked: if 4 of 10 are taken, the loop goes on with data +
    // 4 and n = 6. A result of 0 counts as failure, since retrying it could loop forever.
    bool Write(const char* data, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= std::size_t(w);
        }
        return true;
    }
    // Reads back what is on disk: what gets checked is what would run.
    bool ReadAll(std::string* out) {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) return false;
        out->resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < out->size()) {
            // pread takes its own offset, so the descriptor's position, left at the end by the
            // writes, does not matter. If the file turns out shorter than fstat said, r is 0 and
            // the read fails.
            const ssize_t r = ::pread(fd_, out->data() + done, out->size() - done, off_t(done));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            done += std::size_t(r);
        }
        return true;
    }
    void Keep() { kept_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Refuses a symbolic link as the last path component. On false, out may hold part of the file and
// must not be used.
bool ReadFile(const std::string& path, std::string* out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    out->clear();
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        out->append(buf, std::size_t(r));
    }
    ::close(fd);
    return true;
}

}  // namespace

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

CheckResult Updater::CheckForUpdate(const std::string& infoUrl, std::int64_t currentBuild) {
    CheckResult out;
    if (infoUrl.empty()) {
        out.error = "未设置升级信息文件的地址";
        return out;
    }
    std::string key;
    // A key that does not decode ends the check before anything is fetched.
    if (auto s = DecodePublicKey(settings_.publicKey, &key); !s) {
        out.error = s.message();
        return out;
    }
    FetchOptions opt;
    opt.connectTimeoutMs = settings_.connectTimeoutMs;
    opt.responseTimeoutMs = settings_.responseTimeoutMs;
    opt.maxBytes = kMaxInfoBytes;
    std::string text;
    const FetchResult got = HttpGet(infoUrl, opt, [&](const char* d, std::size_t n) {
        text.append(d, n);
        return true;
    });
    if (!got.ok) {
        out.error = got.tooLarge ? "升级信息文件过大" : got.error;
        return out;
    }
    UpdateInfo info;
    if (auto s = ParseUpdateInfo(text, &info); !s) {
        out.error = s.message();
        return out;
    }
    // out.info is assigned only after this point, so a caller never gets fields whose signature
    // failed.
    if (auto s = VerifyInfoSignature(info, key); !s) {
        out.error = s.message();
        return out;
    }
    // Beside the file as it was finally served, when the address redirected.
    info.downloadUrl = ResolveBeside(got.effectiveUrl.empty() ? infoUrl : got.effectiveUrl, info.fileName);
    // Strictly greater: with currentBuild 120, a published 120 or 119 leaves available false, yet
    // info is filled and error stays empty.
    out.available = info.build > currentBuild;
    out.info = std::move(info);
    return out;
}

DownloadResult Updater::DownloadUpdate(const UpdateInfo& info, const std::string& targetDir,
                                       const ProgressFn& progress, const std::atomic<bool>* cancel) {
    DownloadResult out;
    std::string key;
    if (auto s = DecodePublicKey(settings_.publicKey, &key); !s) {
        out.error = s.message();
        return out;
    }
    // info comes from the caller and may have changed since the check, so it is validated before
    // fileName becomes part of a path.
    if (auto s = ValidateUpdateInfo(info); !s) {
        out.error = s.message();
        return out;
    }
    if (auto s = VerifyInfoSignature(info, key); !s) {
        out.error = s.message();
        return out;
    }
    if (info.downloadUrl.empty()) {
        out.error = "升级信息缺少安装程序的下载地址";
        return out;
    }
    std::error_code ec;
    const fs::path dir = fs::absolute(targetDir, ec);
    // An already existing folder is not an error here, so the test below looks at ec and not at
    // the return value.
    if (!ec && !targetDir.empty()) fs::create_directories(dir, ec);
    if (ec || targetDir.empty() || !fs::is_directory(dir)) {
        out.error = "无法创建下载文件夹：" + targetDir;
        return out;
    }
    const fs::path finalPath = dir / info.fileName;
    // The temporary file lies in the target folder because rename cannot cross file systems. Each
    // early return below destroys part, which removes the file.
    PartFile part(dir / ("." + info.fileName + "." + RandomHex() + ".part"));
    if (part.fd() < 0) {
        out.error = "无法创建下载文件：" + std::string(std::strerror(errno));
        return out;
    }

    FetchOptions opt;
    opt.connectTimeoutMs = settings_.connectTimeoutMs;
    opt.responseTimeoutMs = settings_.responseTimeoutMs;
    opt.stallTimeout = true;
    opt.maxBytes = info.size;
    opt.cancel = cancel;
    // Left unset without a callback, because calling an empty std::function throws.
    if (progress) opt.progress = [&](std::uint64_t got) { progress(got, info.size); };
    const FetchResult got = HttpGet(info.downloadUrl, opt, [&](const char* d, std::size_t n) { return part.Write(d, n); });
    if (!got.ok) {
        out.error = got.tooLarge ? "安装程序大小与升级信息不符（超过 " + std::to_string(info.size) + " 字节）"
                                 : got.error;
        return out;
    }
    std::string bytes;
    if (!part.ReadAll(&bytes)) {
        out.error = "读取下载文件失败";
        return out;
    }
    if (auto s = VerifyPackage(bytes, info, key); !s) {
        out.error = s.message();
        return out;
    }
    // The order matters: execute permission comes only after verification, and the data is flushed
    // before the final name points to it. rename replaces an older file of that name in one step.
    if (::fchmod(part.fd(), 0700) != 0 || ::fsync(part.fd()) != 0 ||
        ::rename(part.path().c_str(), finalPath.c_str()) != 0) {
        out.error = "保存安装程序失败：" + std::string(std::strerror(errno));
        return out;
    }
    // Only after the rename: set earlier, a failed rename would leave the temporary file behind.
    part.Keep();
    {
        std::lock_guard lock(mutex_);
        verified_[CanonicalKey(finalPath.string())] = info.sha256;
    }
    out.ok = true;
    out.path = finalPath.string();
    return out;
}

// Only consults the list; whether the file still has the verified bytes is tested by StartUpdate.
bool Updater::IsVerified(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return verified_.count(CanonicalKey(path)) > 0;
}

qv::Status Updater::StartUpdate(const std::string& path) {
    const std::string key = CanonicalKey(path);
    std::string sha;
    {
        std::lock_guard lock(mutex_);
        auto it = key.empty() ? verified_.end() : verified_.find(key);
        if (it == verified_.end()) return qv::Status::Error("安装程序未经校验，不能启动：" + path);
        // Copied so that the lock is not held while the file is read and hashed; the iterator must
        // not be used once the lock is gone.
        sha = it->second;
    }
    // Checked again right before the start: the file may have been replaced
    // since the download.
    struct stat st{};
    std::string bytes;
    // lstat does not follow links, so a symbolic link put in the file's place fails S_ISREG.
    const bool same = ::lstat(key.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadFile(key, &bytes) &&
                      Sha256Hex(bytes) == sha;
    if (!same) {
        {
            std::lock_guard lock(mutex_);
            // With the entry gone, another start is refused at once until a new download succeeds.
            verified_.erase(key);
        }
        // unlink on a symbolic link removes the link and not its target; a directory is left
        // alone.
        if (::lstat(key.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(key.c_str());
        return qv::Status::Error("安装程序在校验后被改动，已删除：" + path);
    }
    const QString program = QString::fromStdString(key);
    const QString folder = QString::fromStdString(fs::path(key).parent_path().string());
    // The detached program outlives this process, so Ok means only that it was launched, not that
    // the setup succeeded.
    if (!QProcess::startDetached(program, QStringList(), folder))
        return qv::Status::Error("启动安装程序失败：" + path);
    return qv::Status::Ok();
}

}  // namespace qv::upgrade
