// What lasts over a restart of the program, and what its log never holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

// Three server processes run one after another on the same data directory. The inner blocks end
// each ServerProcess before the next one is built on that directory.
TEST(ServerRestart, LoginsAndDataOutliveTheProgram) {
    const auto dir = NewTempPath("qv-e2e-restart");
    {
        ServerProcess first({}, dir);
        ASSERT_TRUE(first.running()) << first.output();
        // Without --admin-password the password goes to an owner-only file, never to the output.
        EXPECT_NE(first.output().find("admin-password.txt"), std::string::npos) << first.output();
    }
    // Stays empty when the file is missing or holds no matching line, and the assertion after the
    // block then ends the test before an empty password is tried.
    std::string password;
    {
        std::ifstream f(dir / "admin-password.txt");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("初始密码：", 0) == 0) password = line.substr(std::string("初始密码：").size());
    }
    ASSERT_FALSE(password.empty());
    // Only carries the cookies out of the next block, where the client that logged in is
    // destroyed. It sends no request, so it needs no address.
    QvClient c("");
    {
        ServerProcess second({"--admin-password", "ignored-now"}, dir);
        ASSERT_TRUE(second.running());
        EXPECT_EQ(second.output().find(password), std::string::npos);
        QvClient login(second.baseUrl());
        EXPECT_EQ(login.login(1, 1, "ignored-now").str("myresult"), "2") << "the password is set only once";
        ASSERT_EQ(login.login(1, 1, password).str("myresult"), "0");
        // This row is what the third process must still find, read with the session opened here.
        ASSERT_EQ(login.insert("aa_phrase", "name,namecode,defaultflag,useflag", "'留存','',0,0", "", "短信", "phraseid")
                      .str("msg"),
                  "");
        for (const auto& line : login.cookies()) c.setCookie(line);
    }
    ServerProcess third({}, dir);
    ASSERT_TRUE(third.running());
    QvClient again(third.baseUrl());
    // This client never calls login: it gets the saved cookies, and its account and operator are
    // set by hand. A successful read therefore rests on the session of the second process.
    for (const auto& line : c.cookies()) again.setCookie(line);
    again.account = 1;
    again.op = 1;
    Reply r = again.read("aa_phrase", "name", "name='留存'");
    EXPECT_EQ(r.str("msg"), "") << "the session of before the restart is still live";
    EXPECT_EQ(r.str("datacount"), "1");
    // The third server has no block of its own, so it is stopped by hand before its directory is
    // removed.
    third.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(E2eTest, TheLogNamesRequestsButNoSecret) {
    const int id = addOperator("op-log", "First-pw-1", {"0101902"});
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, id, "First-pw-1").str("myresult"), "0");
    // The answer is not checked. The call is there to send a wrong password, which must stay out
    // of the log just as the right one must.
    c.login(1, id, "Wrong-pw-2");
    Json b;
    b["loginflag"] = "0";
    b["accountid"] = "1";
    b["editflag"] = "2";
    b["oldpwd"] = "First-pw-1";
    b["newpwd"] = "Second-pw-3";
    b["oldopid"] = std::to_string(id);
    b["newopid"] = std::to_string(id);
    b["op"] = "x";
    ASSERT_EQ(c.post("XT_LoginPWD", b).str("msg"), "");
    // Here the password sits inside the text of a set list, not in a member of its own.
    const std::string set = "sendtype=0,defaulttemplet=0,webname='acct',webpwd='Gateway-pw-4',templet1='',templet2='',"
                            "templet3='',templet4='',templet5='',templet6=''";
    ASSERT_EQ(c.update("oa_smsconfig", set, "smsconfigid=1", "smsconfigid<0", "smsconfigid=1").str("msg"), "");
    // The stray x after the value makes this update fail, so a secret also passes through the path
    // of a refused statement.
    EXPECT_NE(c.update("oa_smsconfig", "webpwd='Gateway-pw-5' x", "smsconfigid=1", "smsconfigid<0", "smsconfigid=1")
                  .str("msg"),
              "");
    c.link("Access-6");

    std::ifstream f(server->dataDir() / "server.log");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string log = ss.str();
    // These two finds show that the log was read and holds the requests. With a missing or empty
    // file every check below would pass without proving anything.
    EXPECT_NE(log.find("XT_LoginPWD"), std::string::npos);
    EXPECT_NE(log.find("AA_Update1"), std::string::npos);
    for (const char* secret : {"First-pw-1", "Wrong-pw-2", "Second-pw-3", "Gateway-pw-4", "Gateway-pw-5", "Access-6",
                               "Tab_Visit478", "$argon2", kAdminPassword})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

namespace {

// Binary mode keeps the bytes as stored, so whole contents can be compared. A file that cannot be
// opened gives an empty string.
std::string FileText(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Adds up the current log and its rotated neighbours, so a rotation between two measurements does
// not hide what was written before it.
uintmax_t LogBytes(const std::filesystem::path& dir) {
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("server.log", 0) == 0) total += e.file_size(ec);
    return total;
}

}  // namespace

// The log is rotated by size with two older files kept, and a member of 5 MB, with or without a
// session, costs the log a short line.
TEST(ServerLog, LongMembersAreCutAndTheLogRotatesWithinItsBound) {
    const auto root = NewTempPath("qv-e2e-log");
    const auto data = root / "data";
    std::filesystem::create_directories(data);
    {
        // The streams are closed by the end of this block, so the files are complete on disk
        // before the server starts.
        std::ofstream(root / "server.conf") << "log_max_mb=1\nlog_keep_files=2\n";
        // A log already past its size, and the two older files beside it.
        std::ofstream current(data / "server.log");
        // About 60 bytes a line times 25000 gives some 1.49 million bytes, above the limit of 1 MB
        // set in the configuration.
        for (int i = 0; i < 25000; ++i) current << "2021-06-26 10:00:00 INFO earlier line " << i << " of the full log\n";
        std::ofstream(data / "server.log.1") << "the previous log\n";
        std::ofstream(data / "server.log.2") << "the oldest log\n";
    }
    {
        ServerProcess server({"--config", (root / "server.conf").string(), "--admin-password", "pw"}, data);
        ASSERT_TRUE(server.running()) << server.output();
        // Starting up has already rotated: the full log became .1, the former .1 became .2, and
        // the former .2 is gone, as only two older files are kept.
        EXPECT_NE(FileText(data / "server.log.1").find("earlier line 24999"), std::string::npos);
        EXPECT_EQ(FileText(data / "server.log.2"), "the previous log\n");
        EXPECT_FALSE(std::filesystem::exists(data / "server.log.3"));
        EXPECT_EQ(FileText(data / "server.log").find("earlier line"), std::string::npos);

        const std::string huge(5 * 1024 * 1024, '7');
        // Measured after the start, so the start's own rotation is left out, but before the
        // administrator's login, whose lines count towards the growth.
        const uintmax_t before = LogBytes(data);
        QvClient anonymous(server.baseUrl());
        QvClient admin(server.baseUrl());
        ASSERT_EQ(admin.login(1, 1, "pw").str("myresult"), "0");
        const struct {
            const char* what;
            QvClient* client;
            const char* method;
            const char* member;
        } cases[] = {
            {"no session, long account set", &anonymous, "XT_Warn", "accountid"},
            {"no session, long operator", &anonymous, "AA_GetPackData", "opid"},
            {"session, long value echoed in the answer", &admin, "XT_Refresh", "refreshflag"},
            {"login, long account set", &anonymous, "XT_LoginUser", "accountid"},
        };
        for (const auto& k : cases) {
            SCOPED_TRACE(k.what);
            for (int n = 0; n < 5; ++n) {
                Json b;
                b["loginflag"] = "0";
                b["accountid"] = "1";
                b["opid"] = "1";
                // Set last, so it replaces the short accountid or opid above; refreshflag is added
                // as a further member.
                b[k.member] = huge;
                k.client->post(k.method, b);
            }
        }
        // Four cases of five requests make the 20. The subtraction is unsigned: if the files
        // shrank, it would wrap to a huge number and fail the check.
        const uintmax_t growth = LogBytes(data) - before;
        EXPECT_LT(growth, 20u * 1024) << "bytes the log grew by for 20 requests";
        const std::string log = FileText(data / "server.log");
        // A message that names the value keeps a short prefix of it only.
        const size_t whole = log.find(std::string(256, '7'));
        // On failure the message shows up to 300 characters from the start of the offending line.
        // If that is the first line, rfind gives npos, and adding 1 wraps it to 0.
        EXPECT_EQ(whole, std::string::npos) << log.substr(whole == std::string::npos ? 0 : log.rfind('\n', whole) + 1, 300);
        size_t longest = 0;
        // Measures each line without its newline. For "ab\nc" the lengths are 2 and 1; the last
        // line has no newline, so its end is the end of the text, and the next start lies past it
        // and ends the loop.
        for (size_t at = 0, end; at < log.size(); at = end + 1) {
            end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            longest = std::max(longest, end - at);
        }
        EXPECT_LT(longest, 1024u);
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
