// What the server keeps between requests (prepared statements, counts of paged reads, the
// operator of a session) never outlives the data it came from: every write, through any method
// or by another program, shows in the next read and count; a right given or taken counts from
// the operator's next request; rules and refusals hold on statements used again.
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

std::vector<std::string> Column(const MemTable& t, int field) {
    std::vector<std::string> out;
    for (int i = 0; i < t.recordCount(); ++i) out.push_back(t.textAt(i, field));
    return out;
}

// The names of one page of the test's phrases and the count the server gives for all of them.
struct Page {
    std::vector<std::string> names;
    std::string count;
};
Page PhrasesInUse(QvClient& c, const std::string& prefix) {
    Reply r = c.read("aa_phrase a", "name", " 1=1 and a.useflag=0 and a.name like '" + prefix + "%'", "name asc", 1, 1);
    Page p;
    p.count = r.str("datacount");
    MemTable t;
    if (LoadDataset(r, t)) p.names = Column(t, 0);
    return p;
}

}  // namespace

TEST_F(E2eTest, EveryWriteShowsInTheNextPagedReadAndItsCount) {
    struct Step {
        const char* what;
        std::function<std::string()> write;  // the reply's "msg"
        std::vector<std::string> names;      // in use afterwards
    };
    const std::vector<Step> steps = {
        {"AA_Insert1",
         [&] { return admin->insert("aa_phrase", "name,namecode,defaultflag,useflag", "'cw-b','',0,0", "", "短语",
                                    "phraseid").str("msg"); },
         {"cw-b"}},
        {"AA_Insert1 again",
         [&] { return admin->insert("aa_phrase", "name,namecode,defaultflag,useflag", "'cw-a','',0,0", "", "短语",
                                    "phraseid").str("msg"); },
         {"cw-a", "cw-b"}},
        {"AA_Update1 of a name", [&] { return admin->update("aa_phrase", "name='cw-c'", "", "", "name='cw-a'").str("msg"); },
         {"cw-b", "cw-c"}},
        {"AA_Update1 out of use", [&] { return admin->update("aa_phrase", "useflag=1", "", "", "name='cw-b'").str("msg"); },
         {"cw-c"}},
        {"AA_Delete1", [&] { return admin->remove("aa_phrase", "name='cw-c'").str("msg"); }, {}},
        {"another program",
         [&] {
             exec("INSERT INTO aa_phrase(name, namecode, defaultflag, useflag) VALUES('cw-d', '', 0, 0)");
             return std::string();
         },
         {"cw-d"}},
        {"XT_Refresh of the views (a schema change)",
         [&] {
             Json b = Envelope(*admin);
             b["refreshflag"] = "0";
             const std::string msg = admin->post("XT_Refresh", b).str("msg");
             return msg.rfind("刷新成功！", 0) == 0 ? std::string() : msg;
         },
         {"cw-d"}},
        {"another program after the refresh",
         [&] {
             exec("UPDATE aa_phrase SET name = 'cw-e' WHERE name = 'cw-d'");
             return std::string();
         },
         {"cw-e"}},
    };
    // Read before every write, so that whatever the server keeps of the read is there to go stale.
    EXPECT_EQ(PhrasesInUse(*admin, "cw-").count, "0");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        PhrasesInUse(*admin, "cw-");
        ASSERT_EQ(s.write(), "");
        const Page p = PhrasesInUse(*admin, "cw-");
        EXPECT_EQ(p.names, s.names);
        EXPECT_EQ(p.count, std::to_string(s.names.size()));
    }
    // The views read the same after their refresh.
    MemTable houses;
    EXPECT_TRUE(LoadDataset(admin->read("v_aa_houselist a", "*", "1=0", "", 1), houses));
}

TEST_F(E2eTest, RightsAndLeavingCountFromTheOperatorsNextRequest) {
    exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(31, 'cr-北', 0), (32, 'cr-南', 0)");
    const int op = addOperator("cache-r", "pw-r", {"0101002"}, false, 32);
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, op, "pw-r").str("myresult"), "0");
    auto areas = [&] {
        MemTable t;
        Reply r = c.read("aa_department a", "name", "a.name like 'cr-%'", "name asc", 1, 1);
        if (!LoadDataset(r, t)) return std::vector<std::string>{r.str("msg")};
        return Column(t, 0);
    };
    const std::vector<std::string> both = {"cr-北", "cr-南"}, own = {"cr-南"};
    EXPECT_EQ(areas(), both);
    // The residential-area restriction given by another program, then taken away again.
    exec("INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(" + std::to_string(op) + ", '0102902')");
    EXPECT_EQ(areas(), own);
    EXPECT_EQ(areas(), own);
    exec("DELETE FROM xt_authoritydetail WHERE staffid = " + std::to_string(op) + " AND tablecode = '0102902'");
    EXPECT_EQ(areas(), both);
    // Moved to the other area while restricted.
    exec("INSERT INTO xt_authoritydetail(staffid, tablecode) VALUES(" + std::to_string(op) + ", '0102902')");
    EXPECT_EQ(areas(), own);
    exec("UPDATE aa_staff SET departmentid = 31 WHERE staffid = " + std::to_string(op));
    EXPECT_EQ(areas(), (std::vector<std::string>{"cr-北"}));
    // Leaving: the very next request is refused.
    exec("UPDATE aa_staff SET useflag = 1 WHERE staffid = " + std::to_string(op));
    Reply refused = c.read("aa_department a", "name", "a.name like 'cr-%'", "name asc", 1, 1);
    EXPECT_NE(refused.str("msg").find("离职"), std::string::npos) << refused.raw;
}

TEST_F(E2eTest, StatementsUsedAgainKeepTheirRulesAndRefusals) {
    // The gateway password, written by the one method allowed to, never reads back, however
    // often the same read runs.
    ASSERT_EQ(admin->update("oa_smsconfig", "webpwd='gw-secret-1'", "", "", "1=1").str("msg"), "");
    for (int i = 0; i < 3; ++i) {
        Reply r = admin->read("oa_smsconfig a", "smsconfigid,webpwd", "", "smsconfigid desc", 0);
        EXPECT_EQ(r.raw.find("gw-secret-1"), std::string::npos);
        MemTable t;
        ASSERT_TRUE(LoadDataset(r, t)) << r.raw.substr(0, 300);
        ASSERT_GE(t.recordCount(), 1);
        EXPECT_EQ(t.textAt(0, 1), "");
    }
    // A refused fragment stays refused after the same table's accepted read was kept, and the
    // accepted one still answers the same.
    const std::string accepted = admin->read("aa_house a", "houseid,name", "a.useflag=0", "houseid asc", 1, 1).raw;
    for (const char* hostile : {"1=1) union select pwd from aa_staff --", "a.useflag=0; drop table aa_house",
                                "pwd='x'", "exists (select 1 from aa_staff x where x.pwd like 'a%')"}) {
        SCOPED_TRACE(hostile);
        Reply r = admin->read("aa_house a", "houseid,name", hostile, "houseid asc", 1, 1);
        EXPECT_EQ(r.str("datacontent"), "");
        EXPECT_NE(r.str("msg"), "");
    }
    EXPECT_EQ(admin->read("aa_house a", "houseid,name", "a.useflag=0", "houseid asc", 1, 1).raw, accepted);
}
