// Numbers of the bill-number rules: the examples the settings dialog shows and the periods
// after which the running number starts again.
#include <gtest/gtest.h>

#include "tests/server/support/TempDir.h"
#include "server/storage/BillNumbers.h"
#include "server/storage/Catalog.h"
#include "server/storage/Migrations.h"

using namespace qv;
using namespace qv::server;

// Checks how a bill number is put together and how its running part counts. BillExample builds the
// text from a rule and a date alone, while the fixture draws real numbers from a migrated
// database. There rule() starts from a clean state and next() draws a number and stores it as a
// receipt, so each expected number depends on the calls made since the last rule().
TEST(BillRuleTest, ExamplesOfTheSettingsDialog) {
    struct Case {
        const char* codetype;
        const char* separator;
        bool dateseparator;
        const char* startno;
        const char* expected;
    } cases[] = {
        {"年月日", "-", true, "0001", "SK-2021-06-26-0001"},
        {"年月日", "-", false, "0001", "SK-20210626-0001"},
        {"年月日", "", true, "0001", "SK202106260001"},
        {"月日年", ".", true, "0001", "SK.06.26.2021.0001"},
        {"年", "-", true, "0001", "SK-2021-0001"},
        {"年月", "-", false, "001", "SK-202106-001"},
        {"月年", "-", true, "00000001", "SK-06-2021-00000001"},
        {"自定义", "-", true, "0001", "SK-0001"},
        // Values outside the choices count as the dialog corrects them.
        {"自定义", "-", false, "12", "SK-0001"},
        {"年月日 ", "-", false, "0001", "SK-0001"},
        {"年月日", "/", true, "01", "SK/2021/06/26/01"},
    };
    for (const auto& c : cases) {
        BillRule r;
        r.billmark = "SK";
        r.codetype = c.codetype;
        r.separator = c.separator;
        r.dateseparator = c.dateseparator;
        r.startno = c.startno;
        // The separator stands between mark, date and number, and also inside the date if
        // dateseparator is set. A code type that is not a choice, here one with a trailing blank,
        // gives a number without a date; the start number 12 turns into 0001, while 01 is kept.
        EXPECT_EQ(BillExample(r, DateTime::fromParts(2021, 6, 26)), c.expected)
            << c.codetype << " '" << c.separator << "' " << c.startno;
    }
    EXPECT_TRUE(IsBillStartNumber("00000001"));
    EXPECT_FALSE(IsBillStartNumber("1"));
    EXPECT_FALSE(IsBillCodeType("日"));
}

// Gives each test a fresh account database with two areas, whose marks D and X show up in the
// numbers drawn per area.
class BillSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Connection::Open(dir / "n.db", true, &db).ok());
        // Creates the tables, so it has to come before the first insert.
        ASSERT_TRUE(CreateOrMigrate(db, Catalog::Account(), kAccountDbVersion, AccountMigrations()).ok());
        ASSERT_TRUE(db.exec("INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'D', 0), "
                            "(2, '西区', 'X', 0)")
                        .ok());
    }
    void rule(const std::string& codetype, bool notype = false, bool perArea = false) {
        // Counters and receipts must go along with the old rule: both influence the next number,
        // and leftovers would shift the expected ones.
        ASSERT_TRUE(db.exec("DELETE FROM xt_billconfig; DELETE FROM qv_billcounter; DELETE FROM ss_sale").ok());
        Stmt s(db, "INSERT INTO xt_billconfig(billtype, billmark, codetype, separator, startno, dateseparator, notype, "
                   "departmentlimit) VALUES('收据', 'SK', ?, '', '01', 0, ?, ?)");
        s.bind(1, codetype).bind(2, notype ? 1 : 0).bind(3, perArea ? 1 : 0);
        ASSERT_TRUE(s.run().ok());
    }
    // Draws the next receipt number for a date; area 0 means a receipt without an area.
    std::string next(int y, int m, int d, int64_t area = 0) {
        std::string code;
        Status s = NextBillCode(db, kRuleReceipt, DateTime::fromParts(y, m, d), area, "ss_sale", "billcode", &code);
        EXPECT_TRUE(s.ok()) << s.message();
        // Stored like a receipt, so that a typed number is skipped as well.
        Stmt ins(db, "INSERT INTO ss_sale(billcode) VALUES(?)");
        ins.bind(1, code);
        EXPECT_TRUE(ins.run().ok());
        return code;
    }
    // Members are destroyed in reverse order, so the database is closed before its directory goes.
    // Keep dir above db.
    test::TempDir dir;
    Connection db;
};

TEST_F(BillSequenceTest, TheRunningNumberStartsAgainWithEachDatePart) {
    rule("年月日");
    EXPECT_EQ(next(2021, 6, 26), "SK2021062601");
    EXPECT_EQ(next(2021, 6, 26), "SK2021062602");
    EXPECT_EQ(next(2021, 6, 27), "SK2021062701");
    EXPECT_EQ(next(2021, 6, 26), "SK2021062603") << "an earlier date goes on with its own sequence";
    rule("年月");
    EXPECT_EQ(next(2021, 6, 26), "SK20210601");
    EXPECT_EQ(next(2021, 6, 30), "SK20210602");
    EXPECT_EQ(next(2021, 7, 1), "SK20210701");
    rule("年");
    // Read this as the year 2021 and number 01, not as January; the December draw below gives 02.
    EXPECT_EQ(next(2021, 1, 1), "SK202101");
    EXPECT_EQ(next(2021, 12, 31), "SK202102");
    EXPECT_EQ(next(2022, 1, 1), "SK202201");
    // This type puts no date into the number, so nothing starts it again, not even nine years
    // later.
    rule("自定义");
    EXPECT_EQ(next(2021, 1, 1), "SK01");
    EXPECT_EQ(next(2030, 1, 1), "SK02");
}

TEST_F(BillSequenceTest, RunningOnAndPerAreaSequences) {
    rule("年月日", true);
    EXPECT_EQ(next(2021, 6, 26), "SK2021062601");
    // With notype set the date in the number changes, but the count runs on from 01 to 02.
    EXPECT_EQ(next(2021, 6, 27), "SK2021062702");
    rule("年月日", false, true);
    // The area's mark follows the rule's own: SK and D, then the date and 01. Area 2 counts
    // separately and also begins at 01.
    EXPECT_EQ(next(2021, 6, 26, 1), "SKD2021062601");
    EXPECT_EQ(next(2021, 6, 26, 2), "SKX2021062601");
    EXPECT_EQ(next(2021, 6, 26, 1), "SKD2021062602");
    EXPECT_EQ(next(2021, 6, 26), "SK2021062601") << "a receipt without an area has the plain sequence";
    // A number someone typed is skipped; a number once given is not given again.
    ASSERT_TRUE(db.exec("INSERT INTO ss_sale(billcode) VALUES('SK2021062602')").ok());
    EXPECT_EQ(next(2021, 6, 26), "SK2021062603");
    // Deleting the receipt does not free its number: 03 was given out, so 04 comes next.
    ASSERT_TRUE(db.exec("DELETE FROM ss_sale WHERE billcode = 'SK2021062603'").ok());
    EXPECT_EQ(next(2021, 6, 26), "SK2021062604");
}
