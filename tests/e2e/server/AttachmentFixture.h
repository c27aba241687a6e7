#pragma once
// The running server with owners and staff to attach files to, and the store folder to look at.
#include <filesystem>
#include <string>

#include "tests/e2e/server/AttachmentSupport.h"
#include "tests/e2e/server/E2eFixture.h"

namespace qv::test {

class AttachmentFixture : public E2eTest {
protected:
    // A new owner; its houseid.
    long long addHouse(const std::string& code, const std::string& name, int departmentId = 1) {
        exec("INSERT INTO aa_house(name, tablecode, useflag, departmentid) VALUES(" + Lit(name) + ", " + Lit(code) + ", 0, " +
             std::to_string(departmentId) + ")");
        return std::stoll(scalar("SELECT max(houseid) FROM aa_house"));
    }
    std::filesystem::path storeDir(int account = 1) const {
        return server->dataDir() / "attachments" / std::to_string(account);
    }
    bool stored(const std::string& name) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(storeDir() / name, ec));
    }
    // Adds and expects success; the new picfileid.
    long long add(QvClient& c, const NewFile& f) {
        Reply r = c.post("AA_PostFile", AddBody(c, f));
        EXPECT_EQ(r.str("msg"), "") << r.raw;
        return std::stoll(r.str("tbid").empty() ? "0" : r.str("tbid"));
    }
    std::string postMsg(QvClient& c, const Json& body, const char* method = "AA_PostFile") {
        Reply r = c.post(method, body);
        EXPECT_TRUE(r.ok()) << r.raw;
        return r.str("msg");
    }
};

}  // namespace qv::test
