// The reads of one record the client sends to the large tables, planned by SQLite in a file of
// 20 000 owners opened by the real server (which keeps the planner's statistics): each finds
// its rows through a key or an index that leads with a selective column, never by walking a
// large table or through an index of a yes/no column. A table of a few rows (staff, the
// dictionaries) may be walked: with statistics that is what the planner rightly prefers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "common/protocol/RightCodes.h"
#include "server/methods/ReadQuery.h"
#include "server/methods/Rights.h"
#include "server/storage/Catalog.h"
#include "server/storage/Database.h"
#include "tests/support/e2e/ClientLookUps.h"
#include "tests/support/e2e/LookUpData.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {
namespace {

using server::Catalog;
using server::Connection;
using server::Stmt;

// The index a plan line names ("… USING [COVERING] INDEX ix_a (x=?)"), "" for none.
std::string IndexOf(const std::string& detail) {
    const size_t at = detail.find("INDEX ");
    if (at == std::string::npos) return {};
    const size_t from = at + 6, to = detail.find(' ', from);
    return detail.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Whether every column of the index is a yes/no column of its table.
bool OneBitIndex(Connection& db, const std::string& index) {
    Stmt t(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?");
    t.bind(1, index);
    if (!t.step()) return false;
    const server::TableDef* table = Catalog::Account().find(t.text(0));
    if (!table) return false;
    Stmt cols(db, "SELECT name FROM pragma_index_info(?)");
    cols.bind(1, index);
    bool any = false;
    while (cols.step()) {
        const server::ColumnDef* c = table->column(cols.text(0));
        if (!c || !c->flag) return false;
        any = true;
    }
    return any;
}

// The tables of a file and what its statements and views call them, to tell which plan lines
// walk a large table.
class Tables {
public:
    explicit Tables(Connection& db) : db_(db) {
        Stmt views(db, "SELECT name, sql FROM sqlite_master WHERE type = 'view'");
        while (views.step()) {
            const std::string sql = views.text(1);
            learn(sql);
            std::smatch m;
            if (std::regex_search(sql, m, std::regex(R"(\bFROM\s+(\w+))", std::regex::icase))) viewBase_[Lower(views.text(0))] = Lower(m[1]);
        }
    }
    // Learns the "FROM/JOIN table alias" of a statement.
    void learn(const std::string& sql) {
        static const std::regex named(R"(\b(?:FROM|JOIN)\s+(\w+)(?:\s+(?:AS\s+)?(\w+))?)", std::regex::icase);
        for (auto it = std::sregex_iterator(sql.begin(), sql.end(), named); it != std::sregex_iterator(); ++it) {
            const std::string table = Lower((*it)[1]);
            names_[table].insert(table);
            if ((*it)[2].matched) names_[Lower((*it)[2])].insert(table);
        }
    }
    // Whether the name (an alias or a table) stands for a table of at least 1 000 rows.
    bool large(const std::string& name) {
        for (const std::string& t : names_[Lower(name)])
            if (rows(t) >= 1000) return true;
        return false;
    }

private:
    static std::string Lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    int64_t rows(const std::string& table) {
        if (auto v = viewBase_.find(table); v != viewBase_.end()) return v->second == table ? 0 : rows(v->second);
        if (auto it = counts_.find(table); it != counts_.end()) return it->second;
        Stmt s(db_, "SELECT count(*) FROM \"" + table + "\"");
        return counts_[table] = s.step() ? s.int64(0) : 0;
    }
    Connection& db_;
    std::map<std::string, std::set<std::string>> names_;
    std::map<std::string, std::string> viewBase_;
    std::map<std::string, int64_t> counts_;
};

TEST(LookUpPlans, EveryClientLookUpFindsItsRowsThroughASelectiveIndex) {
    constexpr int kOwners = 20000;
    std::filesystem::path dir, file;
    auto first = std::make_unique<RealServer>();
    ASSERT_TRUE(first->running());
    ASSERT_EQ(first->exec(LargeOfficeSql(kOwners)), "");
    dir = first->dataDir();
    file = first->accountFile();
    first->stop();
    // The server opens the office's file as it does every morning.
    ServerProcess again({"--admin-password", kAdminPassword}, dir);
    ASSERT_TRUE(again.running()) << again.output();

    Connection db;
    ASSERT_TRUE(Connection::Open(file, false, &db).ok());
    auto scalar = [&](const std::string& sql) {
        Stmt s(db, sql);
        return s.step() ? s.int64(0) : int64_t{0};
    };
    LookUpKeys keys;
    keys.houseCode = "B-012345";
    keys.houseId = static_cast<int>(scalar("SELECT houseid FROM aa_house WHERE tablecode = 'B-012345'"));
    keys.saleId = static_cast<int>(scalar("SELECT max(saleid) FROM ss_sale WHERE houseid = " + std::to_string(keys.houseId)));
    keys.houseChargeItemId = static_cast<int>(
        scalar("SELECT max(housechargeitemid) FROM aa_housechargeitem WHERE houseid = " + std::to_string(keys.houseId)));
    keys.logFlag = kLargeOfficeLogFlag;
    ASSERT_GT(keys.houseId, 0);
    ASSERT_GT(keys.saleId, 0);
    ASSERT_GT(keys.houseChargeItemId, 0);
    ASSERT_GT(scalar("SELECT count(*) FROM xt_log"), kOwners);

    // An operator with every right but kept to the owner's residential area: the server adds
    // its own restrictions (through the server's own builder), the windows their condition.
    server::OperatorInfo limited;
    limited.staffId = 9001;
    // His area: the owner's, or another one where the office keeps every owner in its first (0).
    limited.departmentId = scalar("SELECT departmentid FROM aa_house WHERE houseid = " + std::to_string(keys.houseId));
    if (limited.departmentId <= 0) limited.departmentId = std::max<int64_t>(1, scalar("SELECT max(departmentid) FROM aa_department"));
    for (int m = rights::kFirstModule; m <= rights::kLastModule; ++m)
        for (int o = rights::kFirstOperation; o <= rights::kLastOperation; ++o) limited.rights.insert(rights::RightCode(m, o));
    ASSERT_GT(limited.departmentId, 0);
    ASSERT_TRUE(limited.limitedToOwnArea());
    const RightsSession limitedSession{QString::fromStdString(limited.roleName()),
                                       QString::fromStdString(limited.rightDetail()),
                                       static_cast<int>(limited.departmentId)};

    Tables tables(db);
    for (const bool restricted : {false, true}) {
        const std::vector<ClientLookUp> lookUps = ClientLookUps(keys, restricted ? limitedSession : RightsSession{});
        ASSERT_FALSE(lookUps.empty());
        for (const ClientLookUp& l : lookUps) {
            SCOPED_TRACE(l.what + (restricted ? "（小区限制）" : "") + ": " + l.table + " where " + l.condition);
            server::ReadRequest req;
            const Status built = server::BuildReadRequest(Catalog::Account(), l.table, l.fields, l.sort, l.condition, &req);
            ASSERT_TRUE(built.ok()) << built.message();
            if (restricted) {
                server::AddReadRestrictions(limited, &req);
                EXPECT_FALSE(req.restrictions.empty()) << "every table looked up here belongs to an area";
            }
            // The statements the server runs for this read: a paged list's count, its walk over
            // the keys and its pages, or the one statement of an unpaged read.
            std::vector<std::pair<std::string, std::string>> statements;
            if (l.paged) {
                req.paged = true;
                const server::PagedReadStatements st = server::PagedReadSql(req);
                statements = {{"count", st.count}, {"first page", st.firstPage}, {"page by keys", st.byKeys},
                              {"key walk", st.keyWalk}, {"page from a kept key", st.fromAnchor}};
                EXPECT_FALSE(st.keyWalk.empty()) << "a paged list reads in key order";
            } else {
                statements = {{"read", server::UnpagedReadSql(req)}};
            }
            for (const auto& [form, sql] : statements) {
                if (sql.empty()) continue;
                SCOPED_TRACE(form);
                Stmt plan(db, "EXPLAIN QUERY PLAN " + sql);
                ASSERT_TRUE(plan.ok()) << plan.error() << "\n" << sql;
                tables.learn(sql);
                std::string lines;
                bool bad = false;
                while (plan.step()) {
                    const std::string detail = plan.text(3);
                    lines += detail + "\n";
                    std::smatch walked;
                    const bool scan =
                        std::regex_search(detail, walked, std::regex(R"(^SCAN (\w+))")) && tables.large(walked[1]);
                    const std::string index = IndexOf(detail);
                    if (scan || (!index.empty() && OneBitIndex(db, index))) bad = true;
                }
                EXPECT_FALSE(bad) << lines << sql;
            }
        }
    }
}

}  // namespace
}  // namespace qv::test
