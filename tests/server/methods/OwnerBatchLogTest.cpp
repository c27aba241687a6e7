// The log rows of the owner directory's batch updates: which SET texts are logged with which
// wording, and the rows written for the changed owners.
#include <gtest/gtest.h>

#include "server/methods/OwnerBatchLog.h"
#include "server/storage/Store.h"
#include "tests/server/support/TempDir.h"

using namespace qv;
using namespace qv::server;

namespace {

// The wording follows a fixed order, not the order of the SET text: "useflag=1,housestatusid=2"
// names the status first. Column names match in any letter case.
TEST(OwnerBatchLog, TheFourColumnsAreLoggedAndOtherUpdatesAreNot) {
    const std::pair<const char*, const char*> cases[] = {
        {"housetypeid=3,updatetime='2024-01-02 03:04:05',updateopid=1", "批量更新业主类别"},
        {"housestatusid=null,updatetime='2024-01-02 03:04:05',updateopid=1", "批量更新物业状态"},
        {"DepartmentId=7,updateopid=1", "批量更新所属小区"},
        {"useflag=0,updatetime='2024-01-02 03:04:05',updateopid=1", "批量更新业主标志"},
        {"useflag=1,housestatusid=2", "批量更新物业状态、业主标志"},
        {"name='张三',updateopid=1", ""},
        {"remark='useflag=1'", ""},
    };
    for (const auto& [text, wording] : cases) {
        // The text is parsed into assignments first, so "useflag=1" inside the quoted remark is a
        // value and causes no log entry.
        sql::SetList set;
        ASSERT_TRUE(sql::ParseSetList(text, &set).ok()) << text;
        EXPECT_EQ(OwnerBatchLogText(set), wording) << text;
    }
}

TEST(OwnerBatchLog, OneRowPerChangedOwnerWithItsHouseNumber) {
    test::TempDir dir;
    std::unique_ptr<Store> store;
    ASSERT_TRUE(Store::Open({dir.path(), {}, std::string("pw")}, &store).ok());
    ConnectionPool* pool = nullptr;
    ASSERT_TRUE(store->account(1, &pool).ok());
    PooledConnection c;
    ASSERT_TRUE(pool->acquire(&c).ok());
    // The second owner has no house number, to show that the row is still logged, with an empty
    // billcode.
    ASSERT_TRUE(c->exec("INSERT INTO aa_house(houseid, name, tablecode) VALUES(10, '张三', 'A101'), (11, '李四', NULL)").ok());
    OperatorInfo op;
    op.staffId = 5;
    ASSERT_TRUE(LogOwnerBatchUpdate(*c, "批量更新物业状态", {10, 11}, op, 0).ok());
    // In SQLite, joining with NULL gives NULL and group_concat skips NULLs, so without ifnull the
    // second row would vanish from the text. The inner query puts the rows in logid order.
    Stmt s(*c, "SELECT group_concat(logflag || '/' || billid || '/' || ifnull(billcode, '') || '/' || opid || '/' || "
               "loginflag || '/' || opcontent, '|') FROM (SELECT * FROM xt_log ORDER BY logid)");
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "1/10/A101/5/0/批量更新物业状态|1/11//5/0/批量更新物业状态");
}

}  // namespace
