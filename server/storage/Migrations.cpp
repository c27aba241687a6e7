/*
 * Brings an open database file to the catalogue's schema by comparing the two, so a second run
 * adds no table or column again. CreateOrMigrate drives it: the file's version selects the steps,
 * missing tables, columns and indexes follow, then the views, which may read the new columns, and
 * the version is written last. The helpers only report a failure; undoing their work is left to
 * the Transaction that CreateOrMigrate holds.
 */
#include "server/storage/Migrations.h"

#include <set>

#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

// The head must stand at position 0: "CREATE INDEX a ON t(x)" becomes "CREATE INDEX IF NOT EXISTS
// a ON t(x)". Other text comes back unchanged.
std::string IfNotExists(const std::string& createIndex) {
    for (const char* head : {"CREATE UNIQUE INDEX ", "CREATE INDEX "}) {
        std::string h = head;
        if (createIndex.rfind(h, 0) == 0) return h + "IF NOT EXISTS " + createIndex.substr(h.size());
    }
    return createIndex;
}

// Names come out in lower case because SQLite ignores their ASCII case, so look them up through
// ToLowerAscii. The type is pasted into the SQL and must be a literal.
Status Names(Connection& c, const char* type, std::set<std::string>* out) {
    Stmt s(c, std::string("SELECT lower(name) FROM sqlite_master WHERE type = '") + type + "'");
    if (!s.ok()) return Status::Error(s.error());
    while (s.step()) out->insert(s.text(0));
    return Status::Ok();
}

Status TableColumns(Connection& c, const std::string& table, std::set<std::string>* out) {
    Stmt s(c, "SELECT lower(name) FROM pragma_table_info(?)");
    if (!s.ok()) return Status::Error(s.error());
    s.bind(1, table);
    while (s.step()) out->insert(s.text(0));
    return Status::Ok();
}

Status EnsureTables(Connection& c, const Catalog& catalog) {
    std::set<std::string> tables;
    if (Status s = Names(c, "table", &tables); !s) return s;
    for (const auto& t : catalog.all()) {
        if (t.view) continue;
        if (!tables.count(ToLowerAscii(t.name))) {
            if (Status s = c.exec(t.createSql()); !s) return s;
        } else {
            std::set<std::string> have;
            if (Status s = TableColumns(c, t.name, &have); !s) return s;
            for (const auto& col : t.columns) {
                if (have.count(ToLowerAscii(col.name))) continue;
                // On a table with rows SQLite refuses a new NOT NULL column whose default is null.
                std::string sql = "ALTER TABLE " + t.name + " ADD COLUMN " + sql::SqlIdent(col.name) + " " + col.sqlType;
                if (!col.defaultSql.empty()) sql += " DEFAULT " + col.defaultSql;
                if (Status s = c.exec(sql); !s) return s;
            }
        }
        // Indexes follow the columns, since one may cover a column just added. Drops precede
        // creates, so a name in both lists is rebuilt with its new definition.
        for (const auto& name : t.droppedIndexes)
            if (Status s = c.exec("DROP INDEX IF EXISTS " + sql::SqlIdent(name)); !s) return s;
        for (const auto& ix : t.indexSql)
            if (Status s = c.exec(IfNotExists(ix)); !s) return s;
    }
    return Status::Ok();
}

}  // namespace

Status RecreateViews(Connection& c, const Catalog& catalog, int* count) {
    if (count) *count = 0;
    std::set<std::string> views;
    if (Status s = Names(c, "view", &views); !s) return s;
    for (const auto& v : views)
        if (Status s = c.exec("DROP VIEW IF EXISTS " + sql::SqlIdent(v)); !s) return s;
    for (const auto& t : catalog.all()) {
        if (!t.view) continue;
        if (Status s = c.exec(t.createSql()); !s)
            return Status::Error("视图" + t.name + "无法创建：" + s.message());
        if (count) ++*count;
    }
    return Status::Ok();
}

Status CreateOrMigrate(Connection& c, const Catalog& catalog, int latestVersion,
                       const std::vector<MigrationStep>& steps) {
    Transaction tx(c);
    if (!tx.begun()) return tx.beginStatus();
    // Read inside the transaction: BEGIN IMMEDIATE holds the write lock, so no other writer can
    // change the version before the commit.
    const int version = c.userVersion();
    if (version > latestVersion)
        return Status::Error("数据文件" + c.path().filename().string() + "的版本(" + std::to_string(version) +
                             ")高于本服务器程序支持的版本(" + std::to_string(latestVersion) +
                             ")，请升级服务器程序！");
    // Version 0 means none was ever set, so a new file skips the steps. Going from 2 to 4 runs
    // steps 3 and 4 but not 2 or 5, in list order without sorting.
    if (version > 0) {
        for (const auto& step : steps) {
            if (step.version <= version || step.version > latestVersion) continue;
            if (Status s = step.apply(c); !s)
                return Status::Error("数据文件升级到版本" + std::to_string(step.version) + "失败：" + s.message());
        }
    }
    if (Status s = EnsureTables(c, catalog); !s) return s;
    if (Status s = RecreateViews(c, catalog); !s) return s;
    // The version is part of the file's header and rolls back with the rest.
    if (Status s = c.setUserVersion(latestVersion); !s) return s;
    return tx.commit();
}

const std::vector<MigrationStep>& AccountMigrations() {
    static const std::vector<MigrationStep> steps;
    return steps;
}

const std::vector<MigrationStep>& SystemMigrations() {
    static const std::vector<MigrationStep> steps;
    return steps;
}

}  // namespace qv::server
