#pragma once
// A small account set in memory: owners, staff (with a password column), receipts with lines,
// notices, logs, layouts. qv_getdate() answers 2024-12-20 10:30:00, a Friday.
#include <string>
#include <vector>

#include <sqlite3.h>

#include "server/sql/FragmentTranslator.h"
#include "server/sql/SqlAuthorizer.h"

namespace qv::sql::test {

inline constexpr const char* kNow = "2024-12-20 10:30:00";

class SqlTestDb {
public:
    explicit SqlTestDb(const std::string& path = ":memory:");
    ~SqlTestDb();
    SqlTestDb(const SqlTestDb&) = delete;
    SqlTestDb& operator=(const SqlTestDb&) = delete;

    sqlite3* db() const { return db_; }
    void exec(const std::string& sql);  // trusted set-up statements; fails the test on error

    // Every table and view of the fixture; aa_staff.pwd and oa_smsconfig.webpwd secret (a
    // statement reading them is refused), or only hidden (read back as NULL).
    static AuthConfig ReadConfig();
    static AuthConfig HidingConfig();
    static std::set<std::string> AllTables();

    // Prepares sql under config, steps it through, and returns column `col` of every row joined
    // with ","; NULL reads "NULL". On refusal returns "ERROR: " + message.
    std::string Query(const std::string& sql, const AuthConfig& config, int col = 0);
    // Runs a write (with bound values) under config; returns "" or the error message.
    std::string Write(const std::string& sql, const std::vector<SqlValue>& params, const AuthConfig& config);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace qv::sql::test
