/*
 * Drives the updater from an information file on a test web server to a started setup program, and
 * through the ways it has to refuse one. The fixture makes the script, two key pairs and signed
 * records. Data passes from the check, which returns a record with a download address, to the
 * download, which returns a path, to the start, which takes that path. Refusals are also judged by
 * what they leave behind: no downloaded file and, where a start was tried, no marker.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/Base64.h"
#include "tests/support/client/TestWebServer.h"
#include "client/platform/upgrade/UpdateSigning.h"
#include "client/platform/upgrade/Updater.h"

namespace qv::upgrade {
namespace {

namespace fs = std::filesystem;
using testing::TestWebServer;

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. An unusable folder would leave
        // root empty and turn downloads into "/Tmp" at the top of the file system.
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        downloads = root + "/Tmp";
        marker = root + "/marker";
        // A harmless setup program: it leaves a marker file when it runs.
        package = "#!/bin/sh\necho started > '" + marker + "'\n";
        // The updater is given only the public half of keys. What other signs is well formed but
        // has to be refused.
        keys = GenerateKeyPair();
        other = GenerateKeyPair();
    }

    UpdaterSettings Settings() const {
        UpdaterSettings s;
        s.publicKey = qv::Base64Encode(keys.publicKey);
        s.responseTimeoutMs = 5000;
        return s;
    }

    // The descriptive fields go in before signing, because a later change, such as a raised build,
    // makes the check refuse the record. The hash and size that some tests alter come from
    // SignPackage. EXPECT is used since ASSERT cannot stand in a function that returns a value.
    UpdateInfo Signed(const std::string& bytes, const KeyPair& by) const {
        UpdateInfo info;
        info.version = "22.2.0.2026";
        info.build = 2026011501;
        info.fileName = "cltupdate.sh";
        info.notes = "测试升级";
        EXPECT_TRUE(SignPackage(bytes, by.secretKey, &info));
        return info;
    }

    // Serves the information file and, unless empty, the setup program beside it.
    std::string Publish(const UpdateInfo& info, const std::string& served) {
        web.Put("/soft/c/clt.inf", SerializeUpdateInfo(info));
        if (!served.empty()) web.Put("/soft/c/" + info.fileName, served);
        return web.Url("/soft/c/clt.inf");
    }

    // fs::is_empty throws for a path that does not exist, so existence is tested first. A refusal
    // before the folder is made counts as empty.
    bool DownloadsEmpty() const { return !fs::exists(downloads) || fs::is_empty(downloads); }

    // The script runs in its own process, so this polls up to 200 times, 50 ms apart, for about 10
    // seconds. It reads the line instead of testing for the file, because the shell creates the
    // file before echo writes to it.
    bool WaitForMarker() const {
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(marker);
            std::string line;
            if (std::getline(in, line) && line == "started") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    QTemporaryDir tmp;
    std::string root, downloads, marker, package;
    KeyPair keys, other;
    TestWebServer web;
};

TEST_F(UpdaterTest, GoodPackageVerifiesAndStarts) {
    const UpdateInfo published = Signed(package, keys);
    const std::string url = Publish(published, package);
    Updater updater(Settings());

    // Only a higher build is an update: with 2026011501 published, 2026011500 gives true, while
    // 2026011501 and 2026011502 give false. Having nothing newer is not an error.
    for (auto [current, expected] : {std::pair{published.build - 1, true}, {published.build, false},
                                     {published.build + 1, false}}) {
        const CheckResult r = updater.CheckForUpdate(url, current);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.available, expected) << current;
    }
    const CheckResult check = updater.CheckForUpdate(url, 2021062601);
    ASSERT_TRUE(check.available) << check.error;
    // Signed left this field unset; the check derives it from the information file's address and
    // the signed file name.
    EXPECT_EQ(check.info.downloadUrl, web.Url("/soft/c/cltupdate.sh"));
    EXPECT_EQ(check.info.notes, "测试升级");

    std::uint64_t lastReceived = 0, lastTotal = 0;
    const DownloadResult d = updater.DownloadUpdate(check.info, downloads, [&](std::uint64_t got, std::uint64_t total) {
        lastReceived = got;
        lastTotal = total;
    });
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.path, (fs::path(downloads) / "cltupdate.sh").string());
    EXPECT_EQ(lastReceived, package.size());
    EXPECT_EQ(lastTotal, package.size());
    // Only the verified file is left, and it may be run.
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads), fs::directory_iterator()), 1);
    // The word struct is needed because stat is also the function called below. The server sends
    // only bytes, so the execute bit has to come from the updater.
    struct stat st{};
    ASSERT_EQ(::stat(d.path.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_TRUE(updater.IsVerified(d.path));

    const qv::Status started = updater.StartUpdate(d.path);
    ASSERT_TRUE(started) << started.message();
    EXPECT_TRUE(WaitForMarker());
}

TEST_F(UpdaterTest, RefusedPackagesAreRemovedAndNeverStarted) {
    struct Case {
        const char* name;
        std::function<UpdateInfo()> info;
        std::function<void(const UpdateInfo&)> serve;  // after the information file is published
        const char* errorPart;
    };
    // Renews the record's own signature after a change; without it the check would refuse the
    // record and the case would not reach the download. The package signature stays as it was,
    // which lets the first case put a package signed by other into a record signed by keys.
    const auto resign = [this](UpdateInfo i) {
        EXPECT_TRUE(SignInfo(keys.secretKey, &i));
        return i;
    };
    // The expected texts tell which test did the refusing. The changed bytes, for example, keep
    // the package's length, so the size gives nothing away and the hash decides.
    const Case cases[] = {
        {"signed by another key",
         [&] { return resign(Signed(package, other)); },
         [&](const UpdateInfo& i) { web.Put("/soft/c/" + i.fileName, package); }, "数字签名"},
        {"wrong hash in the information file",
         [&] {
             UpdateInfo i = Signed(package, keys);
             i.sha256 = Sha256Hex("something else");
             return resign(i);
         },
         [&](const UpdateInfo& i) { web.Put("/soft/c/" + i.fileName, package); }, "SHA-256"},
        {"bytes changed on the server",
         [&] { return Signed(package, keys); },
         [&](const UpdateInfo& i) { web.Put("/soft/c/" + i.fileName, std::string(package.size(), '#')); }, "SHA-256"},
        {"announced size larger",
         [&] {
             // For a package of N bytes, N + 1 are announced and the body ends one byte short; the
             // next case announces N - 1 and the body runs one over.
             UpdateInfo i = Signed(package, keys);
             i.size += 1;
             return resign(i);
         },
         [&](const UpdateInfo& i) { web.Put("/soft/c/" + i.fileName, package); }, "大小"},
        {"announced size smaller",
         [&] {
             UpdateInfo i = Signed(package, keys);
             i.size -= 1;
             return resign(i);
         },
         [&](const UpdateInfo& i) { web.Put("/soft/c/" + i.fileName, package); }, "大小"},
        {"setup program missing", [&] { return Signed(package, keys); }, [](const UpdateInfo&) {}, "HTTP 404"},
        {"redirected to a local file",
         [&] { return Signed(package, keys); },
         [&](const UpdateInfo& i) { web.Redirect("/soft/c/" + i.fileName, "file:///bin/sh"); }, "http 或 https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, an earlier case's package would still be served, and the case of the
        // missing setup program would find it.
        web.Clear();
        const UpdateInfo published = c.info();
        const std::string url = Publish(published, "");
        c.serve(published);
        Updater updater(Settings());
        const CheckResult check = updater.CheckForUpdate(url, 1);
        ASSERT_TRUE(check.available) << check.error;
        const DownloadResult d = updater.DownloadUpdate(check.info, downloads);
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.error.find(c.errorPart), std::string::npos) << d.error;
        EXPECT_TRUE(DownloadsEmpty());
        const std::string path = (fs::path(downloads) / published.fileName).string();
        EXPECT_FALSE(updater.IsVerified(path));
        EXPECT_FALSE(updater.StartUpdate(path));
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(UpdaterTest, RefusedInformationFiles) {
    const UpdateInfo good = Signed(package, keys);
    struct Case {
        const char* name;
        std::function<void()> publish;
        const char* errorPart;
    };
    // Returns a function for the table. The parameter name is captured by value because it is gone
    // once withName returns, while good lives as long as the test.
    const auto withName = [&](const char* name) {
        return [&, name] {
            UpdateInfo i = good;
            i.fileName = name;  // signed, so only the name check can stop it
            EXPECT_TRUE(SignInfo(keys.secretKey, &i));
            Publish(i, "");
            web.Put("/soft/" + std::string(name), package);
        };
    };
    // The size limit comes before the format: 70 * 1024 = 71680 spaces are not JSON either, yet
    // the message has to be about size. In the first case the build goes from 2026011501 to
    // 2026011601 without a new signature, so the old one no longer fits.
    const Case cases[] = {
        {"build raised after signing",
         [&] {
             UpdateInfo i = good;
             i.build += 100;
             Publish(i, package);
         },
         "升级信息签名"},
        {"signed by another key", [&] { Publish(Signed(package, other), package); }, "签名"},
        {"parent folder in the name", withName("../cltupdate.sh"), "文件名"},
        {"sub-folder in the name", withName("c/cltupdate.sh"), "文件名"},
        {"hidden name", withName(".cltupdate.sh"), "文件名"},
        {"absolute path", withName("/tmp/cltupdate.sh"), "文件名"},
        {"information file too large", [&] { web.Put("/soft/c/clt.inf", std::string(70 * 1024, ' ')); }, "过大"},
        {"no information file", [] {}, "HTTP 404"},
        {"information file redirected to a local file",
         [&] { web.Redirect("/soft/c/clt.inf", "file:///etc/hostname"); }, "http 或 https"},
        {"not JSON", [&] { web.Put("/soft/c/clt.inf", "[Update]\nversion=1\n"); }, "格式错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        web.Clear();
        c.publish();
        Updater updater(Settings());
        const CheckResult r = updater.CheckForUpdate(web.Url("/soft/c/clt.inf"), 1);
        EXPECT_FALSE(r.available);
        EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }

    // A forged information record handed straight to the download: nothing is
    // written, inside or outside the download folder.
    UpdateInfo forged = good;
    forged.fileName = "../escape.sh";
    // The signature is valid, so the name has to stop the record. Joined to the download folder,
    // "../escape.sh" would land at root + "/escape.sh", which is looked at below.
    ASSERT_TRUE(SignInfo(keys.secretKey, &forged));
    forged.downloadUrl = web.Url("/soft/c/cltupdate.sh");
    web.Put("/soft/c/cltupdate.sh", package);
    Updater updater(Settings());
    const DownloadResult d = updater.DownloadUpdate(forged, downloads);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("文件名"), std::string::npos) << d.error;
    EXPECT_FALSE(fs::exists(root + "/escape.sh"));
    EXPECT_TRUE(DownloadsEmpty());
}

TEST_F(UpdaterTest, UnreachableServer) {
    const int port = testing::ClosedTcpPort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Updater updater(Settings());
    const CheckResult r = updater.CheckForUpdate(base + "/soft/c/clt.inf", 1);
    EXPECT_FALSE(r.available);
    EXPECT_NE(r.error.find("无法连接"), std::string::npos) << r.error;

    // The failed check gives no usable record, so one is signed here and pointed at the same
    // closed port to test the download alone.
    UpdateInfo info = Signed(package, keys);
    info.downloadUrl = base + "/soft/c/cltupdate.sh";
    const DownloadResult d = updater.DownloadUpdate(info, downloads);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("无法连接"), std::string::npos) << d.error;
    EXPECT_TRUE(DownloadsEmpty());
}

TEST_F(UpdaterTest, FollowsHttpRedirects) {
    const UpdateInfo published = Signed(package, keys);
    Publish(published, package);
    // The package is not published under /moved. A download address built from the requested
    // address would be /moved/cltupdate.sh and find nothing.
    web.Redirect("/moved/clt.inf", web.Url("/soft/c/clt.inf"));
    Updater updater(Settings());
    const CheckResult check = updater.CheckForUpdate(web.Url("/moved/clt.inf"), 1);
    ASSERT_TRUE(check.available) << check.error;
    // The setup program is looked for beside the file that was served.
    EXPECT_EQ(check.info.downloadUrl, web.Url("/soft/c/cltupdate.sh"));
    EXPECT_TRUE(updater.DownloadUpdate(check.info, downloads).ok);
}

// The filler is 4 << 20 = 4194304 characters behind a #, so the script stays valid shell while the
// transfer lasts beyond its first report.
TEST_F(UpdaterTest, CancelStopsAndRemoves) {
    // Big enough to arrive in several chunks.
    const std::string big = package + "# " + std::string(4 << 20, 'x') + "\n";
    const UpdateInfo published = Signed(big, keys);
    Updater updater(Settings());
    const CheckResult check = updater.CheckForUpdate(Publish(published, big), 1);
    ASSERT_TRUE(check.available) << check.error;

    std::atomic<bool> cancel{false};
    // The first report with any bytes sets the flag, so the cancel falls inside the transfer. The
    // updater gets a pointer to it, and cancel therefore has to outlive the call.
    const DownloadResult d = updater.DownloadUpdate(check.info, downloads, [&](std::uint64_t got, std::uint64_t) {
        if (got > 0) cancel = true;
    }, &cancel);
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("已取消"), std::string::npos) << d.error;
    EXPECT_TRUE(DownloadsEmpty());
}

TEST_F(UpdaterTest, StartRefusesFilesNotVerifiedAsTheyAre) {
    Updater updater(Settings());
    // A file that never went through the download.
    fs::create_directories(downloads);
    const std::string stray = downloads + "/stray.sh";
    std::ofstream(stray) << package;
    // With the execute bit set, a refusal cannot be put down to missing permissions.
    fs::permissions(stray, fs::perms::owner_all);
    const qv::Status s = updater.StartUpdate(stray);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("未经校验"), std::string::npos) << s.message();
    fs::remove(stray);

    // A verified file that was changed afterwards is deleted, not started.
    const UpdateInfo published = Signed(package, keys);
    const CheckResult check = updater.CheckForUpdate(Publish(published, package), 1);
    const DownloadResult d = updater.DownloadUpdate(check.info, downloads);
    ASSERT_TRUE(d.ok) << d.error;
    // Appending keeps the path and permissions and alters only the content, so remembering the
    // path alone would not be enough to catch it.
    std::ofstream(d.path, std::ios::app) << "echo changed\n";
    const qv::Status changed = updater.StartUpdate(d.path);
    EXPECT_FALSE(changed);
    EXPECT_NE(changed.message().find("被改动"), std::string::npos) << changed.message();
    EXPECT_FALSE(fs::exists(d.path));
    EXPECT_FALSE(updater.IsVerified(d.path));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(UpdaterTest, WithoutAPublicKeyNothingIsTrusted) {
    const UpdateInfo published = Signed(package, keys);
    const std::string url = Publish(published, package);
    // The keys fail in different ways: "not a key" has characters outside Base64, while "AAAA" is
    // well-formed Base64 that yields just three bytes.
    for (const char* key : {"", "not a key", "AAAA"}) {
        SCOPED_TRACE(key);
        UpdaterSettings s = Settings();
        s.publicKey = key;
        Updater updater(s);
        const CheckResult r = updater.CheckForUpdate(url, 1);
        EXPECT_FALSE(r.available);
        EXPECT_NE(r.error.find("公钥"), std::string::npos) << r.error;
        UpdateInfo info = published;
        info.downloadUrl = web.Url("/soft/c/cltupdate.sh");
        const DownloadResult d = updater.DownloadUpdate(info, downloads);
        EXPECT_FALSE(d.ok);
        EXPECT_NE(d.error.find("公钥"), std::string::npos) << d.error;
        EXPECT_TRUE(DownloadsEmpty());
    }
}

}  // namespace
}  // namespace qv::upgrade
