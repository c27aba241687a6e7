/*
 * Runs the qv-upgrade-sign program as a publisher would and feeds its output to the client's
 * Updater. The fixture finds the tool, gives it a passphrase through the environment and collects
 * its output in a log. The single test then goes through key creation, signing, verification and
 * several refusals before a local web server offers the files for check, download and start. The
 * steps build on each other's files, so their order matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Base64.h"
#include "tests/support/client/TestWebServer.h"
#include "client/platform/upgrade/Updater.h"

namespace qv::upgrade {
namespace {

namespace fs = std::filesystem;

// Returns an empty string for a file that cannot be opened, which lets the marker be polled before
// it exists.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The publisher's whole road: make keys, sign a setup program, publish both
// files, and the client's updater accepts and starts what the tool wrote.
class SignTool : public ::testing::Test {
protected:
    void SetUp() override {
        tool = std::string(QV_BIN_DIR) + "/qv-upgrade-sign";
        if (!fs::exists(tool)) GTEST_SKIP() << "qv-upgrade-sign is not built: " << tool;
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path().toStdString();
        ::setenv("QV_UPGRADE_SIGN_PASSPHRASE", "发布口令", 1);
    }
    void TearDown() override { ::unsetenv("QV_UPGRADE_SIGN_PASSPHRASE"); }

    // Returns the tool's exit code, or -1 when it did not exit normally, for example after a
    // signal. Output is appended to tool.log, so a failed step can print what all earlier runs
    // said too.
    int Run(const std::string& args) {
        const std::string cmd = "'" + tool + "' " + args + " >>'" + dir + "/tool.log' 2>&1";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Quotes a path inside the test folder for the shell. This holds only while neither the folder
    // nor the name contains an apostrophe.
    std::string Q(const std::string& path) const { return "'" + dir + "/" + path + "'"; }

    std::string tool, dir;
    QTemporaryDir tmp;
};

TEST_F(SignTool, PublishesWhatTheUpdaterAccepts) {
    ASSERT_EQ(Run("keygen " + Q("secret.key") + " " + Q("public.key")), 0) << Slurp(dir + "/tool.log");
    struct stat st{};
    ASSERT_EQ(::stat((dir + "/secret.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The trailing newline has to go, since the same string is later used as the updater's public
    // key.
    std::string pub = Slurp(dir + "/public.key");
    while (!pub.empty() && pub.back() == '\n') pub.pop_back();
    ASSERT_EQ(qv::Base64Decode(pub).value_or("").size(), 32u);
    // An existing secret key is never overwritten.
    EXPECT_NE(Run("keygen " + Q("secret.key") + " " + Q("public2.key")), 0);

    fs::create_directories(dir + "/pub");
    const std::string marker = dir + "/marker";
    // The setup program is a script whose only effect is the marker file, so its start can be
    // observed. The temporary stream closes at the end of the statement, before the tool reads the
    // file.
    std::ofstream(dir + "/pub/cltupdate.sh") << "#!/bin/sh\necho started > '" << marker << "'\n";
    ASSERT_EQ(Run("sign " + Q("secret.key") + " " + Q("pub/cltupdate.sh") +
                  " --version 22.2.0.2026 --build 2026011501 --notes '修复若干问题'"),
              0)
        << Slurp(dir + "/tool.log");
    // Without --out the info file lands beside the signed program under the name clt.inf.
    ASSERT_TRUE(fs::exists(dir + "/pub/clt.inf"));
    EXPECT_EQ(Run("verify " + Q("public.key") + " " + Q("pub/clt.inf") + " " + Q("pub/cltupdate.sh")), 0);

    // Refusals: wrong passphrase, missing build, a path as the published name,
    // and a setup program that differs from the signed one.
    ::setenv("QV_UPGRADE_SIGN_PASSPHRASE", "别的口令", 1);
    EXPECT_EQ(Run("sign " + Q("secret.key") + " " + Q("pub/cltupdate.sh") + " --version 1 --build 2 --out " +
                  Q("other.inf")),
              1);
    ::setenv("QV_UPGRADE_SIGN_PASSPHRASE", "发布口令", 1);
    EXPECT_NE(Run("sign " + Q("secret.key") + " " + Q("pub/cltupdate.sh") + " --version 1"), 0);
    EXPECT_NE(Run("sign " + Q("secret.key") + " " + Q("pub/cltupdate.sh") +
                  " --version 1 --build 2 --name ../x.sh --out " + Q("other.inf")),
              0);
    // A refused signing must not leave an output file behind, whichever check stopped it.
    EXPECT_FALSE(fs::exists(dir + "/other.inf"));
    fs::copy_file(dir + "/pub/cltupdate.sh", dir + "/changed.sh");
    std::ofstream(dir + "/changed.sh", std::ios::app) << "echo more\n";
    EXPECT_EQ(Run("verify " + Q("public.key") + " " + Q("pub/clt.inf") + " " + Q("changed.sh")), 1);

    testing::TestWebServer web;
    web.Put("/c/clt.inf", Slurp(dir + "/pub/clt.inf"));
    web.Put("/c/cltupdate.sh", Slurp(dir + "/pub/cltupdate.sh"));
    UpdaterSettings settings;
    settings.publicKey = pub;
    Updater updater(settings);
    // The second argument is the installed build: 2021062601 is lower than the published
    // 2026011501, so an update is on offer.
    const CheckResult check = updater.CheckForUpdate(web.Url("/c/clt.inf"), 2021062601);
    ASSERT_TRUE(check.available) << check.error;
    EXPECT_EQ(check.info.version, "22.2.0.2026");
    EXPECT_EQ(check.info.notes, "修复若干问题");
    const DownloadResult d = updater.DownloadUpdate(check.info, dir + "/Tmp");
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_TRUE(updater.StartUpdate(d.path));
    bool started = false;
    // The script runs on its own after StartUpdate, so the marker is awaited for up to 200 * 50 ms
    // = 10 s. Comparing the whole line keeps a file that is created but still empty from counting.
    for (int i = 0; i < 200 && !started; ++i) {
        started = Slurp(marker) == "started\n";
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace qv::upgrade
