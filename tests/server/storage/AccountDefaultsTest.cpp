// The settings and rules every account set carries, also one made by an older server, and
// the online backup of an account-set file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/server/support/TempDir.h"
#include "server/storage/AccountSetup.h"
#include "server/storage/Backup.h"
#include "server/storage/BillNumbers.h"
#include "server/storage/Store.h"

using namespace qv;
using namespace qv::server;

namespace {

// Every key the client reads or shows after login.
const char* const kClientKeys[] = {"printpreview", "softname", "useaccountname", "amtminus", "amtunit",
                                   "amtpoint", "printfixed", "lower2upper", "editbillcode", "editbilldate",
                                   "defaultprint", "sfahead", "htahead", "srahead", "limit_department",
                                   "limit_chargetype", "limit_section", "autoadd_enddays", "pagesize_p",
                                   "printpicflag", "repeatprint"};

// Borrows a connection to account set 1 from the store's pool. It checks with EXPECT because the
// ASSERT macros of GoogleTest work only in functions returning void. Callers declare the result
// after their Store, so it is destroyed before the store is.
PooledConnection Account(Store& store) {
    ConnectionPool* pool = nullptr;
    EXPECT_TRUE(store.account(1, &pool).ok());
    PooledConnection c;
    EXPECT_TRUE(pool->acquire(&c).ok());
    return c;
}

// Gives -1 when there is no number to read, so a failed query cannot pass for a count of 0.
int64_t Count(Connection& c, const std::string& sql) { return Stmt(c, sql).scalarInt().value_or(-1); }

}  // namespace

TEST(AccountDefaultsTest, EveryClientKeyAndOneRulePerBillType) {
    test::TempDir dir;
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Open({dir.path(), {}, std::string("pw")}, &store).ok());
    PooledConnection c = Account(*store);
    for (const char* key : kClientKeys) {
        // Asks for exactly one row per key, and one whose name and remark are both filled in.
        Stmt s(*c, "SELECT count(*) FROM xt_accountset WHERE typeflag = 0 AND cfgkey = ? AND name <> '' AND remark <> ''");
        s.bind(1, key);
        EXPECT_EQ(s.scalarInt().value_or(0), 1) << key;
        const AccountSettingDef* def = FindAccountSetting(key);
        // Has to stop the test, since def is dereferenced in the next check.
        ASSERT_NE(def, nullptr) << key;
        EXPECT_TRUE(CheckSettingValue(*def, def->value).ok()) << "the default of " << key << " passes its own check";
    }
    // Each key was found once above, so an equal total means that the table holds no setting
    // beyond the list.
    EXPECT_EQ(Count(*c, "SELECT count(*) FROM xt_accountset"), static_cast<int64_t>(std::size(kClientKeys)));
    for (const char* type : {kRuleReceipt, kRuleHouse, kRuleStaff, kRuleChargeItem}) {
        Stmt s(*c, "SELECT count(*) FROM xt_billconfig WHERE billtype = ? AND example <> ''");
        s.bind(1, type);
        EXPECT_EQ(s.scalarInt().value_or(0), 1) << type;
    }
}

TEST(AccountDefaultsTest, AnOlderAccountSetGainsWhatItLacksAtStart) {
    test::TempDir dir;
    {
        // The inner scope gives back the connection and closes this store before the same
        // directory is opened again.
        std::unique_ptr<Store> store;
        ASSERT_TRUE(Store::Open({dir.path(), {}, std::string("pw")}, &store).ok());
        PooledConnection c = Account(*store);
        // Makes the account set look older: two settings and the rule for 员工 are gone and one
        // remark is blank. Two values are changed as well, to show later that the start fills gaps
        // but does not reset what is there.
        ASSERT_TRUE(c->exec("DELETE FROM xt_accountset WHERE cfgkey IN ('repeatprint', 'srahead'); "
                            "UPDATE xt_accountset SET remark = '', cfgvalues = '3' WHERE cfgkey = 'amtpoint'; "
                            "UPDATE xt_accountset SET cfgvalues = '我的物业' WHERE cfgkey = 'softname'; "
                            "DELETE FROM xt_billconfig WHERE billtype = '员工'")
                        .ok());
    }
    std::unique_ptr<Store> again;
    // The second start passes no password; the directory was set up by the first one.
    ASSERT_TRUE(Store::Open({dir.path(), {}, std::nullopt}, &again).ok());
    PooledConnection c = Account(*again);
    EXPECT_EQ(Count(*c, "SELECT count(*) FROM xt_accountset WHERE cfgkey IN ('repeatprint', 'srahead')"), 2);
    // A setting that was missing comes back with its default value.
    EXPECT_EQ(Stmt(*c, "SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'srahead'").scalarText().value_or(""), "30");
    EXPECT_EQ(Count(*c, "SELECT count(*) FROM xt_accountset WHERE cfgkey = 'amtpoint' AND remark <> ''"), 1);
    // Values the account set has are its own.
    EXPECT_EQ(Stmt(*c, "SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'amtpoint'").scalarText().value_or(""), "3");
    EXPECT_EQ(Stmt(*c, "SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'softname'").scalarText().value_or(""), "我的物业");
    EXPECT_EQ(Count(*c, "SELECT count(*) FROM xt_billconfig WHERE billtype = '员工'"), 1);
    // The total shows that filling the gaps did not add a second row for a setting already there.
    EXPECT_EQ(Count(*c, "SELECT count(*) FROM xt_accountset"), static_cast<int64_t>(std::size(kClientKeys)));
    // Starts at -1 so that the 0 below must have been written by the call.
    int added = -1;
    // The start has already filled the gaps, so a further run finds nothing to add.
    ASSERT_TRUE(EnsureAccountDefaults(*c, &added).ok());
    EXPECT_EQ(added, 0);
}

TEST(AccountDefaultsTest, ValuesAreCheckedTheWayTheClientReadsThem) {
    // The limits differ by key: amtpoint takes -1 and 6 but neither 7 nor 2.5; sfahead takes 0 but
    // not -1, which autoadd_enddays does take. An empty value is fine for amtunit and refused for
    // printpreview, which on the other hand accepts a leading blank.
    struct Case {
        const char* key;
        const char* value;
        bool ok;
    } cases[] = {
        {"printpreview", "1", true}, {"printpreview", "-1", true}, {"printpreview", "2", true},
        {"printpreview", "yes", false}, {"printpreview", "", false}, {"printpreview", " 1", true},
        {"amtpoint", "-1", true},    {"amtpoint", "6", true},      {"amtpoint", "7", false},
        {"amtpoint", "2.5", false},  {"sfahead", "0", true},       {"sfahead", "-1", false},
        {"softname", "任意文字", true}, {"amtunit", "", true},        {"autoadd_enddays", "-1", true},
    };
    for (const auto& k : cases) {
        const AccountSettingDef* def = FindAccountSetting(k.key);
        ASSERT_NE(def, nullptr);
        const Status s = CheckSettingValue(*def, k.value);
        EXPECT_EQ(s.ok(), k.ok) << k.key << "=" << k.value;
        // The message is empty exactly when the value is accepted, so a refusal always has a text
        // to show.
        EXPECT_EQ(s.message().empty(), k.ok) << k.key << "=" << k.value;
    }
}

TEST(BackupTest, TheCopyStandsAloneAndNeverReplacesAnother) {
    test::TempDir dir;
    Connection src;
    ASSERT_TRUE(Connection::Open(dir / "src.db", true, &src).ok());
    ASSERT_TRUE(src.exec("CREATE TABLE t(x); INSERT INTO t VALUES(1), (2)").ok());
    // Rows of an open write transaction of another connection do not reach the copy.
    Connection writer;
    ASSERT_TRUE(Connection::Open(dir / "src.db", false, &writer).ok());
    ASSERT_TRUE(writer.exec("BEGIN; INSERT INTO t VALUES(3)").ok());
    // The copy is made while the writer's transaction is still open; the commit follows only
    // afterwards, so row 3 ends up in the source alone.
    ASSERT_TRUE(BackupDatabase(src, dir / "copy.bak").ok());
    ASSERT_TRUE(writer.exec("COMMIT").ok());
    // A -wal file beside the copy would mean that the one file might not hold everything.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.bak-wal"));
    std::ifstream in(dir / "copy.bak", std::ios::binary);
    std::string head(20, '\0');
    in.read(head.data(), 20);
    // Byte 18 of an SQLite header, counted from 0, is the write version: 1 for a rollback journal,
    // 2 for WAL. It is read before the copy is opened as a database, so opening cannot influence
    // it.
    EXPECT_EQ(static_cast<int>(head[18]), 1) << "rollback journal, not WAL";
    {
        Connection copy;
        ASSERT_TRUE(Connection::Open(dir / "copy.bak", false, &copy).ok());
        EXPECT_EQ(Stmt(copy, "SELECT count(*) FROM t").scalarInt().value_or(0), 2);
    }
    // The target exists by now, so a second backup to it must fail, and without leaving its .part
    // file behind.
    EXPECT_FALSE(BackupDatabase(src, dir / "copy.bak").ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.bak.part"));
}
