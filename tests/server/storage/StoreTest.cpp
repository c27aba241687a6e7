/*
 * Opens stores in temporary directories and checks what a first start leaves behind, how a
 * configuration file is read and takes effect, and how bill codes are built and numbered. Results
 * are read back through pooled connections to the account or system file, or from the files on
 * disk. The numbering tests skip the store and work on a bare migrated account file into which
 * each test puts its own rules; the format test needs no database.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/server/support/TempDir.h"
#include "server/storage/BillNumbers.h"
#include "server/storage/Catalog.h"
#include "server/storage/Migrations.h"
#include "server/storage/PasswordHash.h"
#include "server/storage/Store.h"

using namespace qv;
using namespace qv::server;

namespace {

// A file that cannot be opened gives an empty text, which then fails the caller's search for the
// password.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The conditions of the query are part of the check: an admin row with other flags is not found
// and gives "", which fails the callers' checks of the hash.
std::string AdminHash(Store& store) {
    ConnectionPool* pool = nullptr;
    EXPECT_TRUE(store.account(1, &pool).ok());
    PooledConnection c;
    EXPECT_TRUE(pool->acquire(&c).ok());
    Stmt s(*c, "SELECT pwd FROM aa_staff WHERE tablecode = 'admin' AND gly_flag = 1 AND loginflag_p = 1 AND useflag = 0");
    return s.scalarText().value_or("");
}

}  // namespace

TEST(StoreTest, FirstStartWritesTheGeneratedPasswordToAnOwnerOnlyFileOnce) {
    test::TempDir dir;
    std::string password;
    {
        std::unique_ptr<Store> store;
        // No password is given, which makes the first start generate one.
        Status s = Store::Open({dir.path() / "data", {}, std::nullopt}, &store);
        ASSERT_TRUE(s.ok()) << s.message();
        const auto file = dir.path() / "data" / "admin-password.txt";
        ASSERT_TRUE(std::filesystem::exists(file));
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::smatch m;
        const std::string text = ReadFile(file);
        // The password is the run of characters other than white space after the label; the group
        // in the pattern captures it for the checks below.
        ASSERT_TRUE(std::regex_search(text, m, std::regex("初始密码：(\\S+)")));
        password = m[1];
        EXPECT_EQ(password.size(), 12u);
        // The notice names the file, never the password.
        ASSERT_EQ(store->notices().size(), 1u);
        EXPECT_NE(store->notices()[0].find(file.string()), std::string::npos);
        EXPECT_EQ(store->notices()[0].find(password), std::string::npos);
        const std::string hash = AdminHash(*store);
        // rfind with position 0 looks at the beginning alone, so this asks whether the hash starts
        // with the prefix.
        EXPECT_EQ(hash.rfind("$argon2", 0), 0u) << "stored only as a password hash";
        EXPECT_TRUE(VerifyPassword(hash, password));
        // One character more must fail, so the whole input counts and not just its first 12
        // characters.
        EXPECT_FALSE(VerifyPassword(hash, password + "x"));
    }
    std::unique_ptr<Store> again;
    // Again no password is given, but the admin exists by now: no notice, no further file, and the
    // first password stays valid.
    ASSERT_TRUE(Store::Open({dir.path() / "data", {}, std::nullopt}, &again).ok());
    EXPECT_TRUE(again->notices().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "admin-password_2.txt"));
    EXPECT_TRUE(VerifyPassword(AdminHash(*again), password));
}

TEST(StoreTest, GivenAdminPasswordIsUsedAndNoFileIsWritten) {
    test::TempDir dir;
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Open({dir.path(), {}, std::string("s3cret")}, &store).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "admin-password.txt"));
    EXPECT_TRUE(VerifyPassword(AdminHash(*store), "s3cret"));
    ConnectionPool* pool = nullptr;
    // A fresh store has account set 1 and no second one; asking for it is an error and does not
    // create it.
    EXPECT_FALSE(store->account(2, &pool).ok());

    // The initial rows the client cannot create itself.
    ASSERT_TRUE(store->account(1, &pool).ok());
    PooledConnection c;
    ASSERT_TRUE(pool->acquire(&c).ok());
    for (const char* key : {"printpreview", "amtpoint", "autoadd_enddays", "sfahead", "pagesize_p"}) {
        // A NULL name or remark fails the <> comparison as well, so the count is 1 only if both
        // hold text.
        Stmt s(*c, "SELECT count(*) FROM xt_accountset WHERE typeflag = 0 AND cfgkey = ? AND name <> '' AND remark <> ''");
        s.bind(1, key);
        EXPECT_EQ(s.scalarInt().value_or(0), 1) << key;
    }
    EXPECT_EQ(Stmt(*c, "SELECT count(*) FROM xt_billconfig WHERE billtype = '收据'").scalarInt().value_or(0), 1);
    EXPECT_EQ(Stmt(*c, "SELECT count(*) FROM oa_smsconfig").scalarInt().value_or(0), 1);
    // The fallback is -1 here because 0 is the expected count: a failed query must not pass for an
    // empty table.
    EXPECT_EQ(Stmt(*c, "SELECT count(*) FROM sm_smstmp").scalarInt().value_or(-1), 0);
}

TEST(StoreTest, ConfigurationOverridesSettingsAndKeepsSecretsHashed) {
    test::TempDir dir;
    {
        std::ofstream cfg(dir / "server.conf");
        // Mixes a comment, a section header, blanks around the equals sign and a value in UTF-8.
        // The block closes the stream, so the text is on disk before it is read.
        cfg << "# test\n[server]\npage_size = 25\naccess_code = 8899\nreg_name = 测试物业\n";
    }
    ConfigFile config;
    ASSERT_TRUE(ConfigFile::Read(dir / "server.conf", &config).ok());
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Open({dir.path() / "d", config, std::string("pw")}, &store).ok());
    EXPECT_EQ(store->settings().number("page_size"), 25);
    // Not set in the file, so the built-in value must still be there beside the overridden ones.
    EXPECT_EQ(store->settings().text("dsauth_user"), "Iftcbt_Jqtdw");
    EXPECT_TRUE(store->settings().matchesSecret("access_code", "8899"));
    EXPECT_FALSE(store->settings().matchesSecret("access_code", ""));
    // For a secret, text() gives the stored form, so a comparison has to go through matchesSecret.
    EXPECT_NE(store->settings().text("access_code"), "8899");
    EXPECT_TRUE(store->settings().matchesSecret("dsauth_password", "Tab_Visit478"));

    PooledConnection sys;
    ASSERT_TRUE(store->system().acquire(&sys).ok());
    // This key also reaches the company row of the system file, not just the settings.
    EXPECT_EQ(Stmt(*sys, "SELECT reg_name FROM xt_company").scalarText().value_or(""), "测试物业");
}

TEST(StoreTest, BadConfigurationLinesAreRefusedWithTheirLine) {
    test::TempDir dir;
    // An unknown key on the second line, a line without an equals sign and a word where a whole
    // number is due; lines are counted from 1 in the message.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"page_size = 10\nno_such_key = 1\n", "第2行"},
        {"page_size\n", "第1行"},
        {"page_size = ten\n", "整数"},
    };
    for (const auto& c : cases) {
        {
            // Opening truncates the file, so nothing of the case before is left in it.
            std::ofstream cfg(dir / "bad.conf");
            cfg << c.text;
        }
        ConfigFile config;
        Status s = ConfigFile::Read(dir / "bad.conf", &config);
        EXPECT_FALSE(s.ok()) << c.text;
        EXPECT_NE(s.message().find(c.expected), std::string::npos) << s.message();
    }
}

class BillNumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Connection::Open(dir / "b.db", true, &db).ok());
        ASSERT_TRUE(CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations()).ok());
    }
    // Draws a code for aa_chargeitem.tablecode, the column searched for codes already in use. It
    // inserts no row, so successive calls differ through the stored sequence alone.
    std::string next(const std::string& rule, DateTime date, int64_t area = 0) {
        std::string code;
        Status s = NextBillCode(db, rule, date, area, "aa_chargeitem", "tablecode", &code);
        EXPECT_TRUE(s.ok()) << s.message();
        return code;
    }
    test::TempDir dir;
    Connection db;
};

TEST_F(BillNumberTest, CodesFollowTheRuleSkipTypedCodesAndAreNeverReused) {
    ASSERT_TRUE(db.exec("INSERT INTO xt_billconfig(billtype, billmark, codetype, separator, startno) "
                        "VALUES('收费项目', 'SF', '自定义', '', '001')").ok());
    const DateTime d = DateTime::fromParts(2021, 6, 26);
    EXPECT_EQ(next("收费项目", d), "SF001");
    ASSERT_TRUE(db.exec("INSERT INTO aa_chargeitem(name, tablecode) VALUES('typed', 'SF002')").ok());
    // The sequence stands at 1 and SF002 was typed in by hand, so the next free number is 3.
    EXPECT_EQ(next("收费项目", d), "SF003");
    // Even when the row that carried SF003 is gone, the number is not handed out again.
    EXPECT_EQ(next("收费项目", d), "SF004");
    std::string code;
    // A rule name without a row is an error; no default rule steps in.
    EXPECT_FALSE(NextBillCode(db, "没有的规则", d, 0, "aa_chargeitem", "tablecode", &code).ok());
}

TEST_F(BillNumberTest, DatePartsRestartTheSequenceUnlessRunningOn) {
    // Rule A has notype 0 and starts again for a new date, rule B has notype 1 and runs on. The
    // length of startno sets the digits: '0001' gives four, '01' two.
    ASSERT_TRUE(db.exec("INSERT INTO xt_billconfig(billtype, billmark, codetype, separator, startno, dateseparator, notype) "
                        "VALUES('A', 'SK', '年月日', '-', '0001', 1, 0), ('B', 'X', '年月', '', '01', 0, 1)").ok());
    const DateTime d1 = DateTime::fromParts(2021, 6, 26), d2 = DateTime::fromParts(2021, 6, 27);
    EXPECT_EQ(next("A", d1), "SK-2021-06-26-0001");
    EXPECT_EQ(next("A", d1), "SK-2021-06-26-0002");
    EXPECT_EQ(next("A", d2), "SK-2021-06-27-0001");
    // Without separators the parts run together: X, 202106, 01.
    EXPECT_EQ(next("B", d1), "X20210601");
    // A new month, yet the number goes on to 02; a restart would have given X20210701.
    EXPECT_EQ(next("B", DateTime::fromParts(2021, 7, 1)), "X20210702");
}

// Formats a given number without touching a sequence. The cases leave startno unset, and 7 comes
// out as 0007, so four digits are the default.
TEST(BillFormatTest, DateForms) {
    struct Case {
        const char* codetype;
        bool dateseparator;
        const char* expected;
    } cases[] = {
        {"年", false, "SK-2021-0007"},      {"年月", true, "SK-2021-06-0007"}, {"月年", false, "SK-062021-0007"},
        {"年月日", false, "SK-20210626-0007"}, {"月日年", true, "SK-06-26-2021-0007"}, {"自定义", false, "SK-0007"},
    };
    for (const auto& c : cases) {
        BillRule r;
        r.billmark = "SK";
        r.separator = "-";
        r.codetype = c.codetype;
        r.dateseparator = c.dateseparator;
        EXPECT_EQ(FormatBillCode(r, DateTime::fromParts(2021, 6, 26), "", 7), c.expected) << c.codetype;
    }
    BillRule noMark;
    noMark.codetype = "自定义";
    noMark.separator = "-";
    noMark.startno = "001";
    // An empty mark takes its separator with it, so this is 012 and not -012. The three digits
    // come from startno "001", while the 12 is printed as given and not added to it.
    EXPECT_EQ(FormatBillCode(noMark, DateTime::fromParts(2021, 6, 26), "", 12), "012");
}
