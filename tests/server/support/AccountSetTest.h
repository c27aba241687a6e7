#pragma once
// A server method's test on an account set of its own: a fresh store in a
// temporary folder, one connection to account set 1 and its administrator,
// and the statements the tests set up and look with.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "server/methods/Rights.h"
#include "server/storage/Store.h"
#include "tests/server/support/TempDir.h"

namespace qv::test {

class AccountSetTest : public ::testing::Test {
protected:
    // Opens the store and the connection and loads the administrator; a test adds its rows after this.
    void SetUp() override {
        ASSERT_TRUE(server::Store::Open({dir.path(), {}, std::string("pw")}, &store).ok());
        ASSERT_TRUE(store->account(1, &pool).ok());
        ASSERT_TRUE(pool->acquire(&c).ok());
        bool found = false;
        ASSERT_TRUE(server::LoadOperator(*c, 1, &admin, &found).ok());
        ASSERT_TRUE(found && admin.admin);
    }

    void exec(const std::string& sql) {
        Status s = c->exec(sql);
        ASSERT_TRUE(s.ok()) << s.message() << " in " << sql;
    }
    // The first column of the first row as text, "NULL" for a null, "NO ROW" when there is none.
    std::string scalar(const std::string& sql) {
        server::Stmt s(*c, sql);
        EXPECT_TRUE(s.ok()) << s.error();
        if (!s.step()) return "NO ROW";
        return s.isNull(0) ? "NULL" : s.text(0);
    }
    int64_t count(const std::string& table, const std::string& where = "1=1") {
        return std::stoll(scalar("SELECT count(*) FROM " + table + " WHERE " + where));
    }

    TempDir dir;
    std::unique_ptr<server::Store> store;
    server::ConnectionPool* pool = nullptr;
    server::PooledConnection c;
    server::OperatorInfo admin;
};

}  // namespace qv::test
