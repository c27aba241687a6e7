// The reference of which window reads what, against the schema: every table and view a client
// may name is either open to every operator or read by a window listed with the rights that
// open it (else only administrators could read it), and every right named is one of the matrix.
#include <gtest/gtest.h>

#include "common/TextForms.h"
#include "common/protocol/ReadRights.h"
#include "common/protocol/RightCodes.h"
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

}  // namespace qv::server
