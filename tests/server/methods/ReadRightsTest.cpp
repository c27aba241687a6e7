// The reference of which window reads what, against the schema: every table and view a client
// may name is either open to every operator or read by a window listed with the rights that
// open it (else only administrators could read it), and every right named is one of the matrix.
#include <gtest/gtest.h>

#include "common/TextForms.h"
#include "common/protocol/ReadRights.h"
#include "common/protocol/RightCodes.h"
#include "server/methods/ReadRights.h"
#include "server/storage/Catalog.h"

namespace qv::server {

TEST(ReadRightsTableTest, EveryClientTableIsOpenOrReadByAWindow) {
    for (const auto& t : Catalog::Account().all()) {
        if (t.internal) continue;
        const std::string name = ToLowerAscii(t.name);
        const bool open = rights::IsOpenReadTable(name);
        const auto windows = rights::WindowsReading(name);
        EXPECT_NE(open, !windows.empty()) << name << (open ? " is open and read by a window" : " is read by no window");
    }
    for (const auto& name : rights::OpenReadTables()) EXPECT_NE(Catalog::Account().find(name), nullptr) << name;
    auto valid = [](const std::string& code) {
        int module = 0, operation = 0;
        return rights::SplitRightCode(code, &module, &operation);
    };
    for (const auto& w : rights::WindowReadsTable()) {
        for (const auto& code : w.rights) EXPECT_TRUE(valid(code)) << w.window << " " << code;
        for (const auto& name : w.tables) EXPECT_NE(Catalog::Account().find(name), nullptr) << w.window << " " << name;
    }
    for (const auto& log : rights::RecordLogTable())
        for (const auto& code : log.rights) EXPECT_TRUE(valid(code)) << log.window << " " << code;
    for (const auto& code : rights::PrintPreviewRights()) EXPECT_TRUE(valid(code)) << code;
}

// A record's own operation log is the log window's condition and nothing else, told apart in
// one pass over the text however long it is.
TEST(RecordLogShapeTest, OnlyTheWindowsOwnConditionOpensOneRecordsLog) {
    const std::string stretched = "billid=1 and" + std::string(1000000, ' ') + "logflag=2";
    const struct {
        std::string table, condition;
        std::optional<int> kind;
    } cases[] = {
        {"v_xt_log", "billid=71 and logflag=2", 2},
        {"V_XT_LOG", " BillID = 71 AND\ta.LogFlag=1 ", 1},
        {"v_xt_log", "a.billid=123456789012345678 and b.logflag=987654321", 987654321},
        {"v_xt_log", stretched, 2},
        {"xt_log", "billid=71 and logflag=2", std::nullopt},
        {"v_xt_log", "billid=71and logflag=2", std::nullopt},
        {"v_xt_log", "billid=71 and logflag=2 or 1=1", std::nullopt},
        {"v_xt_log", "billid=71 and logflag=2x", std::nullopt},
        {"v_xt_log", "billid=1234567890123456789 and logflag=2", std::nullopt},
        {"v_xt_log", "billid=71 and logflag=1234567890", std::nullopt},
        {"v_xt_log", "billidx=71 and logflag=2", std::nullopt},
        {"v_xt_log", "a.b.billid=71 and logflag=2", std::nullopt},
        {"v_xt_log", "billid=-71 and logflag=2", std::nullopt},
        {"v_xt_log", "billid=71 and logflag=", std::nullopt},
        {"v_xt_log", "", std::nullopt},
        {"v_xt_log", "billid=1 and" + std::string(1000000, ' ') + "logflag=2 or 1=1", std::nullopt},
    };
    for (const auto& k : cases)
        EXPECT_EQ(RecordLogKind(k.table, k.condition), k.kind) << k.table << " " << k.condition.substr(0, 60);
}

}  // namespace qv::server
