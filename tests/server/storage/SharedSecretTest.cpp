// The shared secrets of the settings: keyed hashes under the server's key, and the password
// hashes of older servers converted without losing the value.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "tests/server/support/TempDir.h"
#include "server/storage/PasswordHash.h"
#include "server/storage/Store.h"

using namespace qv;
using namespace qv::server;

namespace {

// Passes an admin password so that none has to be generated. A failed open is only recorded here
// and the function still returns, so callers assert the pointer before they use it.
std::unique_ptr<Store> OpenStore(const std::filesystem::path& dir, const ConfigFile& config = {}) {
    std::unique_ptr<Store> store;
    Status s = Store::Open({dir, config, std::string("pw")}, &store);
    EXPECT_TRUE(s.ok()) << s.message();
    return store;
}

// Reads the row straight from the system file, past the settings, to see the form in which a
// secret is kept. "NO ROW" passes neither as a keyed secret nor as a password hash.
std::string Stored(Store& store, const std::string& key) {
    PooledConnection c;
    EXPECT_TRUE(store.system().acquire(&c).ok());
    Stmt s(*c, "SELECT cfgvalue FROM xt_serverconfig WHERE cfgkey = ?");
    s.bind(1, key);
    return s.scalarText().value_or("NO ROW");
}

// An UPDATE that matches no row still succeeds, so the store must have created the key before; a
// store already open is reopened by the test before the new value is judged.
void StoreRaw(Store& store, const std::string& key, const std::string& value) {
    PooledConnection c;
    ASSERT_TRUE(store.system().acquire(&c).ok());
    Stmt s(*c, "UPDATE xt_serverconfig SET cfgvalue = ? WHERE cfgkey = ?");
    s.bind(1, value).bind(2, key);
    ASSERT_TRUE(s.run().ok());
}

bool Mentions(const std::vector<std::string>& lines, const std::string& word) {
    for (const auto& l : lines)
        if (l.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(SharedSecretTest, SecretsAreKeyedHashesUnderAnOwnerOnlyKeyThatOutlivesARestart) {
    test::TempDir dir;
    ConfigFile config;
    config.values["access_code"] = "8899";
    {
        auto store = OpenStore(dir / "d", config);
        ASSERT_TRUE(store);
        // The access code comes from the configuration and the other secret from its default; both
        // must end up in the same form.
        for (const char* key : {"access_code", "dsauth_password"}) {
            const std::string stored = Stored(*store, key);
            EXPECT_TRUE(IsKeyedSecret(stored)) << key << ": " << stored;
            EXPECT_EQ(stored.find("8899"), std::string::npos);
            EXPECT_EQ(stored.find("Tab_Visit478"), std::string::npos);
        }
        struct stat st {};
        ASSERT_EQ(::stat((dir / "d" / "server.key").c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Opened without the configuration, so "8899" can match only through the stored hash and the
    // same key read back from disk.
    auto again = OpenStore(dir / "d");
    ASSERT_TRUE(again);
    struct Case {
        const char* key;
        const char* candidate;
        bool matches;
    } cases[] = {
        {"access_code", "8899", true},   {"access_code", "8898", false}, {"access_code", "", false},
        {"dsauth_password", "Tab_Visit478", true}, {"dsauth_password", "Tab_Visit47", false},
        {"dsauth_password", "tab_visit478", false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(again->settings().matchesSecret(k.key, k.candidate), k.matches) << k.key << " " << k.candidate;
}

TEST(SharedSecretTest, PasswordHashesOfAnOlderServerKeepWorkingAndAreConverted) {
    test::TempDir dir;
    {
        auto store = OpenStore(dir / "d");
        ASSERT_TRUE(store);
        // Puts the older form in place of the keyed one; the store closes at the end of the block,
        // so the next start finds it.
        StoreRaw(*store, "dsauth_password", HashPassword("Tab_Visit478"));  // the default
        StoreRaw(*store, "access_code", HashPassword("Old-code-1"));        // set once, not known now
    }
    {
        auto store = OpenStore(dir / "d");
        ASSERT_TRUE(store);
        // The default is converted at start.
        EXPECT_TRUE(IsKeyedSecret(Stored(*store, "dsauth_password")));
        EXPECT_TRUE(store->settings().matchesSecret("dsauth_password", "Tab_Visit478"));
        // The other one waits for the first request that presents it.
        EXPECT_TRUE(IsPasswordHash(Stored(*store, "access_code")));
        // A keyed hash needs the plain text, which a password hash does not give back, so the
        // start can only report this one.
        EXPECT_TRUE(Mentions(store->notices(), "access_code"));
        EXPECT_FALSE(store->settings().matchesSecret("access_code", "Old-code-2"));
        EXPECT_TRUE(IsPasswordHash(Stored(*store, "access_code"))) << "a wrong value converts nothing";
        // The matching call itself has the plain text in hand and rewrites the row as a side
        // effect.
        EXPECT_TRUE(store->settings().matchesSecret("access_code", "Old-code-1"));
        EXPECT_TRUE(IsKeyedSecret(Stored(*store, "access_code")));
        EXPECT_FALSE(store->settings().matchesSecret("access_code", "Old-code-2"));
    }
    auto converted = OpenStore(dir / "d");
    ASSERT_TRUE(converted);
    // The conversion was saved, so the next start has nothing left to report.
    EXPECT_FALSE(Mentions(converted->notices(), "access_code"));
    EXPECT_TRUE(converted->settings().matchesSecret("access_code", "Old-code-1"));
}

TEST(SharedSecretTest, ADamagedKeyFileStopsTheStartAndStaysAsItWas) {
    test::TempDir dir;
    { ASSERT_TRUE(OpenStore(dir / "d")); }
    const auto key = dir / "d" / "server.key";
    {
        // The store was closed at once after creating the key, so this replaces the content of a
        // finished file.
        std::ofstream f(key, std::ios::trunc);
        f << "not a key\n";
    }
    std::unique_ptr<Store> store;
    Status s = Store::Open({dir / "d", {}, std::string("pw")}, &store);
    // A new key would leave the keyed hashes already stored without a match, so the start must
    // fail and name the file.
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("server.key"), std::string::npos) << s.message();
    std::ifstream f(key);
    std::string text;
    std::getline(f, text);
    // Reading the line back shows that the failed start did not overwrite the file.
    EXPECT_EQ(text, "not a key");
}
