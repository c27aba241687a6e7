// Fragments that try to run something else are refused with a message, and nothing changes.
#include <gtest/gtest.h>

#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Sends malformed and hostile SQL fragments through the client's read, insert, update and remove
// calls and checks that the server turns them down. A Snapshot of owners, schema, one password and
// the staff flags is taken before the requests and compared afterwards, so damage shows even when
// a reply looks right. The refusal tests hand their replies to expectRefused, which judges the
// reply alone. The last test is the counterpart: the same words inside a quoted literal must be
// stored and found as text.
struct Snapshot {
    std::string houses, schema, password, staff;
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

class HostileTest : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        // REPLACE puts rows 1 and 2 back to these values even if they already exist, so the later
        // checks can rely on both ids.
        exec("INSERT OR REPLACE INTO aa_house(houseid, name, tablecode) VALUES(1, '张三', 'A1'), (2, '李四', 'A2')");
    }
    Snapshot snapshot() {
        // The four values fill Snapshot by position, so they must keep the order of its fields. In
        // SQLite a NULL in a || chain makes the whole chain NULL and group_concat skips it, so a
        // row with a NULL piece does not appear in the string.
        return {scalar("SELECT group_concat(houseid || name || tablecode || useflag) FROM aa_house"),
                scalar("SELECT group_concat(type || name || sql) FROM sqlite_master"),
                scalar("SELECT pwd FROM aa_staff WHERE staffid = 1"),
                scalar("SELECT group_concat(staffid || gly_flag) FROM aa_staff")};
    }
    // The reply refuses: a message, no table, and no secret in it.
    void expectRefused(const Reply& r, const std::string& what) {
        // ASSERT leaves this helper only, so the calling loop goes on with its next case.
        ASSERT_TRUE(r.ok()) << what << ": " << r.raw;
        EXPECT_NE(r.str("msg"), "") << what;
        // Replies to reads and to writes both come through here, so the table text is checked just
        // where the reply has that field.
        if (r.result.contains("datacontent")) {
            EXPECT_EQ(r.str("datacontent"), "") << what;
        }
        // Encoded Argon2 hashes carry this word. Searching the raw reply finds one in any field,
        // the message included.
        EXPECT_EQ(r.raw.find("argon2"), std::string::npos) << what;
    }
};

TEST_F(HostileTest, ReadFragmentsOutsideTheGrammarAreRefused) {
    // The four fragments of one read. In most rows a single fragment is bad and the others are
    // plain, so a refusal can be traced to it.
    struct Case {
        const char* table;
        const char* fields;
        const char* condition;
        const char* sort;
    } cases[] = {
        {"v_aa_houselist a", "*", "1=1; drop table aa_house", ""},
        {"v_aa_houselist a", "*", "1=1) or (1=1", ""},
        {"v_aa_houselist a", "*", "1=0 union select pwd from aa_staff", ""},
        {"v_aa_houselist a", "*", "houseid in (select staffid from aa_staff where pwd like '$%')", ""},
        {"v_aa_houselist a", "*", "exists (select 1 from aa_staff x where x.pwd like '$%')", ""},
        {"v_aa_houselist a", "*", "1=1 -- comment", ""},
        {"v_aa_houselist a", "*", "1=1 /* x */", ""},
        {"v_aa_houselist a", "*", "attach database '/tmp/x.db' as x", ""},
        {"v_aa_houselist a", "*", "load_extension('x')=1", ""},
        {"v_aa_houselist a", "*", "sqlite_version()='3'", ""},
        {"v_aa_houselist a", "*", "name=\"x\"", ""},
        {"v_aa_houselist a", "*", "a.name = 'x' or pwd = 'y'", ""},
        {"aa_staff a", "*", "pwd like '$argon2%'", ""},
        {"aa_staff a", "pwd,name", "", ""},
        {"aa_staff a", "name", "", "pwd asc"},
        {"sqlite_master", "*", "", ""},
        {"xt_sysinfo a", "*", "", ""},
        {"qv_billcounter", "*", "", ""},
        {"nosuchtable a", "*", "", ""},
        {"aa_house a; drop table aa_house", "*", "", ""},
        {"aa_house a", "*, (select pwd from aa_staff)", "", ""},
        {"aa_house a", "name", "", "name asc; delete from aa_house"},
        {"aa_house a", "name", "", "(select pwd from aa_staff)"},
        {"aa_house a", "top 1 name union select pwd from aa_staff", "", ""},
    };
    // Must be taken before the first request, or a change made by an early case would be part of
    // the baseline.
    const Snapshot before = snapshot();
    for (const auto& k : cases) {
        const std::string what = std::string(k.table) + " | " + k.fields + " | " + k.condition + " | " + k.sort;
        // Each case goes out twice, with the last argument 0 and then 1, and both forms have to be
        // refused.
        expectRefused(admin->read(k.table, k.fields, k.condition, k.sort, 0), what);
        expectRefused(admin->read(k.table, k.fields, k.condition, k.sort, 1), what);
    }
    // Compared once after all the cases: a difference tells that something changed, not which case
    // did it.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(HostileTest, WriteFragmentsOutsideTheGrammarAreRefused) {
    const Snapshot before = snapshot();
    // Six columns. The value lists used with them also hold six entries, so a refusal cannot be
    // put down to a wrong number of values.
    const char* area = "name,namecode,controller,billmark,remark,useflag";
    std::vector<std::pair<std::string, Reply>> replies;
    // The request has already run by the time its reply is stored here. All writes are therefore
    // sent first and judged together below.
    auto add = [&](const std::string& what, Reply r) { replies.emplace_back(what, std::move(r)); };
    // Value lists: an unquoted text, a sub-query, an expression, a statement after the values.
    add("unquoted", admin->insert("aa_department", area, "东区,'','','','',0", "", "名称", "departmentid"));
    add("unquoted word", admin->insert("aa_department", area, "abc,'','','','',0", "", "名称", "departmentid"));
    add("subquery value", admin->insert("aa_department", area, "(select pwd from aa_staff),'','','','',0", "", "名称",
                                         "departmentid"));
    // Evaluated as SQL this would store the name 'ab', which is why the count at the end looks for
    // that name too.
    add("expression value", admin->insert("aa_department", area, "'a'||'b','','','','',0", "", "名称", "departmentid"));
    add("two statements", admin->insert("aa_department", area, "'a','','','','',0); drop table aa_house; --", "",
                                        "名称", "departmentid"));
    add("column injection", admin->insert("aa_department", "name) select pwd from aa_staff --", "'a'", "", "名称",
                                          "departmentid"));
    // The values are fine here; the second statement sits in the condition.
    add("condition attach", admin->insert("aa_department", area, "'a','','','','',0",
                                          "1=1; attach database 'x' as y", "名称", "departmentid"));
    // SET lists and conditions of updates and deletes.
    add("set subquery", admin->update("aa_house", "name=(select pwd from aa_staff)", "houseid=1", "houseid=0", "houseid=1"));
    // A bare column on the right side is refused like any other expression. If it ran, owner 1
    // would be named A1 and the snapshot would differ.
    add("set other column", admin->update("aa_house", "name=tablecode", "houseid=1", "houseid=0", "houseid=1"));
    add("set unquoted", admin->update("aa_house", "name=张三丰", "houseid=1", "houseid=0", "houseid=1"));
    add("set function", admin->update("aa_house", "name=upper('x')", "houseid=1", "houseid=0", "houseid=1"));
    // If pasted in as it stands, this would bring its own WHERE for all rows and comment out the
    // real condition.
    add("set tail", admin->update("aa_house", "useflag=1 where 1=1; --", "houseid=1", "houseid=0", "houseid=1"));
    add("update union", admin->update("aa_house", "useflag=1", "houseid=1", "houseid=0",
                                      "houseid=1 union select staffid from aa_staff"));
    add("update unknown function", admin->update("aa_house", "useflag=1", "houseid=1", "houseid=0",
                                                 "randomblob(4)=1"));
    // The brackets balance only if the server wraps the condition in a pair of its own, where the
    // text would then match all rows.
    add("update outside", admin->update("aa_house", "useflag=1", "houseid=1", "houseid=0", "houseid=1) or (1=1"));
    add("delete drop", admin->remove("aa_house", "1=1; drop table aa_house"));
    add("delete unknown table", admin->remove("aa_nosuch", "1=1"));
    add("delete system table", admin->remove("sqlite_master", "1=1"));
    add("delete sub-query", admin->remove("aa_house", "houseid in (select houseid from aa_house)"));
    add("delete pwd", admin->remove("aa_staff", "pwd like '$%'"));
    for (const auto& [what, r] : replies) expectRefused(r, what);
    EXPECT_EQ(snapshot(), before);
    // Departments are not part of the snapshot, so the names the refused inserts carried are
    // looked for separately.
    EXPECT_EQ(count("aa_department", "name IN ('东区', 'abc', 'a', 'ab')"), 0);
}

TEST_F(HostileTest, LiteralsThatLookLikeSqlAreJustText) {
    // In SQL ''' is an opening quote followed by a doubled one, so the stored text begins with a
    // single apostrophe. The semicolon and the dashes stay inside the literal.
    Reply r = admin->insert("aa_phrase", "name,namecode,defaultflag,useflag", "''' or 1=1; drop table aa_house --','',0,0",
                            "name=''' or 1=1; drop table aa_house --'", "短信", "phraseid");
    // Stops here on a refusal, because the next query is built from the new row's id.
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    EXPECT_EQ(scalar("SELECT name FROM aa_phrase WHERE phraseid = " + r.str("mytbid")), "' or 1=1; drop table aa_house --");
    // The same words are accepted in a condition as long as they stand inside quotes, and they
    // find the one row just stored.
    Reply read = admin->read("aa_phrase a", "*", "a.name like '%drop table%'", "");
    EXPECT_EQ(read.str("datacount"), "1");
    EXPECT_EQ(count("aa_house", "houseid IN (1, 2)"), 2);
}
