/*
 * Checks that the server settings live in the first row of srvcfg. Reading an empty table succeeds
 * without a row, the first write adds one, and later writes change it in place. Any further rows
 * are neither read nor altered.
 */
#include "tests/client/platform/localdb/LocalDbFixture.h"
#include "client/platform/localdb/SrvCfg.h"

using namespace qv;

TEST_F(LocalDbFixture, SrvCfgStartsEmptyThenKeepsOneRow) {
    LocalDbConnection conn(LocalDb::ConCfg);
    std::optional<SrvCfgRow> row;
    ASSERT_TRUE(ReadSrvCfg(conn, row).ok());
    EXPECT_FALSE(row.has_value());

    const SrvCfgRow first{0, QStringLiteral("192.168.1.20"), 6222, QStringLiteral("")};
    ASSERT_TRUE(WriteSrvCfg(conn, first).ok());
    ASSERT_TRUE(ReadSrvCfg(conn, row).ok());
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row, first);

    // A second save edits the row instead of adding one.
    const SrvCfgRow second{2, QStringLiteral("物业公司'帐号"), 8080, QStringLiteral("验证码")};
    // All fields change at once, and the apostrophe in the name has to be stored as data.
    ASSERT_TRUE(WriteSrvCfg(conn, second).ok());
    ASSERT_TRUE(ReadSrvCfg(conn, row).ok());
    EXPECT_EQ(*row, second);
    EXPECT_EQ(Scalar(conn, QStringLiteral("select count(*) from srvcfg")).toInt(), 1);
}

TEST_F(LocalDbFixture, SrvCfgReadsAndWritesOnlyTheFirstRow) {
    LocalDbConnection conn(LocalDb::ConCfg);
    // The values follow the table's column order: srvflag, srvname, srvport, srvpwd.
    Exec(conn, QStringLiteral("insert into srvcfg values (0,'first',1,'a')"));
    Exec(conn, QStringLiteral("insert into srvcfg values (1,'second',2,'b')"));
    std::optional<SrvCfgRow> row;
    ASSERT_TRUE(ReadSrvCfg(conn, row).ok());
    EXPECT_EQ(row->srvname, QStringLiteral("first"));
    ASSERT_TRUE(WriteSrvCfg(conn, SrvCfgRow{1, QStringLiteral("changed"), 3, QStringLiteral("c")}).ok());
    // Sorting by rowid shows which row was changed: the first, with the second left untouched.
    EXPECT_EQ(Scalar(conn, QStringLiteral("select group_concat(srvname) from (select srvname from srvcfg order by rowid)")).toString(),
              QStringLiteral("changed,second"));
}
