// "XT_Refresh/" (views, key counters, mnemonic codes), "XT_BakMyData/" and the download of a
// backup with "AA_GetFile/" fileflag "0".
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/Base64.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

// Tests the upkeep requests against a server of their own: renewing views, key counters and
// mnemonic codes, writing a backup and downloading it. The pattern is to bring the database into a
// bad state with direct SQL, send the request through the fixture's helpers, and then look at the
// tables or files themselves, not only at the reply. The backup tests compare what the server
// sends with the file in its data folder. The last test starts a separately configured server,
// because it needs its own limit for kept backups.
class MaintenanceTest : public FreshServerTest {
protected:
    Reply refresh(QvClient& c, const std::string& kind) {
        Json b = Envelope(c);
        b["refreshflag"] = kind;
        return c.post("XT_Refresh", b);
    }
    Reply backup(QvClient& c) {
        Json b = Envelope(c);
        b["op"] = "系统管理员";
        return c.post("XT_BakMyData", b);
    }
    Reply getFile(QvClient& c, const std::string& flag, const std::string& uid) {
        Json b = Envelope(c);
        b["fileflag"] = flag;
        b["fileuid"] = uid;
        return c.post("AA_GetFile", b);
    }
    // Opened as binary so that no byte is translated; a file that cannot be opened gives an empty
    // string, which the size check of the caller catches.
    static std::string FileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace

TEST_F(MaintenanceTest, RefreshingTheViewsCreatesThemAgain) {
    exec("DROP VIEW v_oa_sms");
    // Shows that the view is really gone, so the successful read at the end can only come from the
    // refresh.
    EXPECT_EQ(admin->read("v_oa_sms a", "*", "").str("datacontent"), "");
    Reply r = refresh(*admin, "0");
    EXPECT_EQ(r.str("msg").rfind("刷新成功！", 0), 0u) << r.str("msg");
    EXPECT_NE(r.str("msg").find("视图"), std::string::npos);
    MemTable t;
    EXPECT_TRUE(LoadDataset(admin->read("v_oa_sms a", "*", ""), t));
}

TEST_F(MaintenanceTest, RefreshingTheKeysRaisesCountersBehindTheirTable) {
    exec("INSERT INTO aa_phrase(phraseid, name, defaultflag, useflag) VALUES(40, '甲', 0, 0), (41, '乙', 0, 0)");
    // As after a restore by another tool: the counter lags behind the keys in use.
    exec("UPDATE sqlite_sequence SET seq = 3 WHERE name = 'aa_phrase'");
    exec("DELETE FROM sqlite_sequence WHERE name = 'aa_remark'");
    exec("INSERT INTO aa_remark(remarkid, name, defaultflag, useflag, typeflag) VALUES(7, '说明', 0, 0, 0)");
    // Inserting a row with an explicit key writes the counter of an AUTOINCREMENT table again, so
    // it is removed once more to leave a table with rows but no counter.
    exec("DELETE FROM sqlite_sequence WHERE name = 'aa_remark'");
    Reply r = refresh(*admin, "1");
    // Exactly two corrections: aa_phrase from 3 to 41, and aa_remark from no counter to 7.
    EXPECT_NE(r.str("msg").find("修正2个"), std::string::npos) << r.str("msg");
    EXPECT_EQ(scalar("SELECT seq FROM sqlite_sequence WHERE name = 'aa_phrase'"), "41");
    EXPECT_EQ(scalar("SELECT seq FROM sqlite_sequence WHERE name = 'aa_remark'"), "7");
    // A second run finds nothing left to correct.
    EXPECT_NE(refresh(*admin, "1").str("msg").find("修正0个"), std::string::npos);
}

// Every named row gets the initials of its current name wherever its code differs: an empty
// one, a typed one, the old name's after a rename; a row without a name keeps its code. The
// summary counts the codes changed.
TEST_F(MaintenanceTest, RefreshingTheCodesGivesEveryNamedRowTheInitialsOfItsName) {
    exec("INSERT INTO aa_department(departmentid, name, namecode, useflag) VALUES(5, '东方3号楼', '', 0), "
         "(6, '西区', 'CUSTOMCODE', 0), (7, '', 'KEEP', 0), (8, '南区', 'NQ', 0)");
    exec("INSERT INTO aa_house(houseid, name, namecode, tablecode, useflag) VALUES(8, '张三', NULL, 'A-1', 0), "
         "(9, '王小明', 'WXM', 'A-2', 0)");
    exec("UPDATE aa_chargetype SET namecode = NULL WHERE name = '现金'");
    // A rename in the owner editor keeps the code it had.
    exec("UPDATE aa_house SET name = '李大华' WHERE houseid = 9");
    // The letters ldh do not occur in the name 李大华, so the search can find this owner only through
    // a renewed code.
    const std::string search = " (a.name like '%ldh%' or a.namecode like '%ldh%')";
    // Gives 0 both for no rows and for a reply that holds no readable dataset.
    auto found = [&] {
        Reply r = admin->read("v_aa_houseList a", "a.houseid", search);
        EXPECT_EQ(r.str("msg"), "");
        MemTable t;
        return LoadDataset(r, t) ? t.recordCount() : 0;
    };
    // Owner 9 still carries WXM, the initials of the former name.
    EXPECT_EQ(found(), 0);
    // Every code of every table that has them, to count what the refresh changed.
    auto allCodes = [&] {
        std::vector<std::string> out;
        // Finds the tables by their namecode column instead of by a fixed list, so a table added
        // later is counted too. The names come back as one text joined by commas.
        const std::string tables = scalar(
            "SELECT group_concat(name, ',') FROM (SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND "
            "EXISTS (SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = 'namecode') ORDER BY m.name)");
        std::stringstream list(tables);
        for (std::string t; std::getline(list, t, ',');)
            for (int64_t row = 1, rows = count(t); row <= rows; ++row)
                out.push_back(t + ":" + scalar("SELECT ifnull(namecode, 'NULL') FROM (SELECT namecode FROM " + t +
                                                " ORDER BY rowid) LIMIT 1 OFFSET " + std::to_string(row - 1)));
        // Ordering by rowid keeps each row at the same index in both lists, and a NULL code
        // becomes the word NULL so that it differs from an empty one.
        return out;
    };
    // Compared after the refresh to show that rows are changed in place, neither added nor
    // removed.
    const int64_t before = count("aa_department") + count("aa_house") + count("aa_chargetype");
    const std::vector<std::string> codesBefore = allCodes();
    Reply r = refresh(*admin, "2");
    const std::vector<std::string> codesAfter = allCodes();
    ASSERT_EQ(codesAfter.size(), codesBefore.size());
    int changed = 0;
    // Each difference adds 1, giving the number the server's message has to name.
    for (size_t i = 0; i < codesBefore.size(); ++i) changed += codesBefore[i] != codesAfter[i];
    // Five changes are certain from the rows above: departments 5 and 6, owners 8 and 9, and the
    // charge type 现金. Other rows of the database may add to them.
    EXPECT_GE(changed, 5);
    EXPECT_EQ(r.str("msg"), "刷新成功！已更新" + std::to_string(changed) + "条记录的首拼码。");
    // The digit in 东方3号楼 is kept, which gives DF3HL; the typed CUSTOMCODE gives way to XQ, the row
    // without a name keeps KEEP, and NQ was right already.
    EXPECT_EQ(scalar("SELECT group_concat(namecode, ',') FROM (SELECT namecode FROM aa_department ORDER BY departmentid)"),
              "DF3HL,XQ,KEEP,NQ");
    EXPECT_EQ(scalar("SELECT group_concat(namecode, ',') FROM (SELECT namecode FROM aa_house ORDER BY houseid)"),
              "ZS,LDH");
    EXPECT_EQ(scalar("SELECT namecode FROM aa_chargetype WHERE name = '现金'"), "XJ");
    EXPECT_EQ(found(), 1);
    EXPECT_EQ(count("aa_department") + count("aa_house") + count("aa_chargetype"), before);
    // Running it again changes nothing, so the count goes by differing codes and not by rows
    // visited.
    EXPECT_EQ(refresh(*admin, "2").str("msg"), "刷新成功！已更新0条记录的首拼码。");
    EXPECT_NE(refresh(*admin, "7").str("msg").find("刷新类型不正确"), std::string::npos);
}

// The codes are data of their rows: an operator fills them only in the tables whose editor he
// may save with, and one who may edit none of them is refused.
TEST_F(MaintenanceTest, RefreshingTheCodesNeedsTheRightThatEditsTheRows) {
    exec("INSERT INTO aa_department(departmentid, name, namecode, useflag) VALUES(5, '东方', '', 0)");
    exec("INSERT INTO aa_house(houseid, name, namecode, tablecode, useflag) VALUES(8, '张三', '', 'A-1', 0)");
    auto none = LoggedIn(server->baseUrl(), addOperator("rf-0", "pw-rf-0", {}), "pw-rf-0");
    // This right covers the owners in aa_house but not the departments.
    auto owners = LoggedIn(server->baseUrl(), addOperator("rf-h", "pw-rf-h", {"0101004"}), "pw-rf-h");
    // Joins both codes with a bar, so a lone bar means that both are still empty.
    auto codes = [&] {
        return scalar("SELECT namecode FROM aa_department WHERE departmentid = 5") + "|" +
               scalar("SELECT namecode FROM aa_house WHERE houseid = 8");
    };
    EXPECT_EQ(refresh(*none, "2").str("msg"), "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料中添加【修改】权限！");
    EXPECT_EQ(codes(), "|");
    // One row only: the department also lacks its code, but this operator may not edit it. The
    // refresh then fills what it may and does not refuse the whole request.
    EXPECT_EQ(refresh(*owners, "2").str("msg"), "刷新成功！已更新1条记录的首拼码。");
    EXPECT_EQ(codes(), "|ZS");
    EXPECT_EQ(refresh(*admin, "2").str("msg").rfind("刷新成功！", 0), 0u);
    EXPECT_EQ(codes(), "DF|ZS");
}

TEST_F(MaintenanceTest, ABackupDownloadsByteForByte) {
    // A marker row, looked up later inside the copy to show that the backup holds current data.
    exec("INSERT INTO aa_phrase(name, defaultflag, useflag) VALUES('备份前', 0, 0)");
    Reply r = backup(*admin);
    ASSERT_EQ(r.str("msg"), "") << r.raw;
    const std::string name = r.str("backfile");
    // The 1 after the folder is the account set; the pruning and download tests rely on the same
    // form of name.
    ASSERT_EQ(name.rfind("backup/1_", 0), 0u) << name;
    const auto path = server->dataDir() / name;
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    // The copy contains the password hashes, so other users of the machine must not be able to
    // read the file.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
    const std::string onDisk = FileBytes(path);
    // One self-contained file (rollback journal, not WAL) holding the account set.
    ASSERT_GT(onDisk.size(), 100u);
    // The length is given because the header ends in a zero byte, at which a plain C string would
    // stop.
    EXPECT_EQ(onDisk.substr(0, 16), std::string("SQLite format 3\0", 16));
    // Bytes 18 and 19 of an SQLite header are the write and read versions: 1 stands for a rollback
    // journal, 2 for WAL. A WAL file could depend on a second file beside it.
    EXPECT_EQ(static_cast<int>(onDisk[18]), 1);
    EXPECT_EQ(static_cast<int>(onDisk[19]), 1);
    Reply file = getFile(*admin, "0", name);
    ASSERT_EQ(file.str("msg"), "") << file.raw.substr(0, 200);
    auto bytes = Base64Decode(file.str("filecontent"));
    ASSERT_TRUE(bytes.has_value());
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the binary
    // contents.
    EXPECT_TRUE(*bytes == onDisk) << bytes->size() << " bytes downloaded, " << onDisk.size() << " on disk";
    {
        sqlite3* copy = nullptr;
        // Opened read-only, so that looking into the copy cannot change it.
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(copy, "SELECT count(*) FROM aa_phrase WHERE name = '备份前'", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 1);
        sqlite3_finalize(st);
        sqlite3_close_v2(copy);
    }
    // The plain name works as well; a second backup gets a name of its own.
    EXPECT_EQ(getFile(*admin, "0", name.substr(name.find('/') + 1)).str("filecontent"), file.str("filecontent"));
    // The name carries a time stamp, and two backups made one right after the other must still not
    // share a file.
    const std::string second = backup(*admin).str("backfile");
    EXPECT_NE(second, name);
    EXPECT_TRUE(std::filesystem::is_regular_file(server->dataDir() / second));
}

TEST_F(MaintenanceTest, BackupsNeedTheirRightAndDownloadsStayInsideTheBackupFolder) {
    const int none = addOperator("bak-0", "pw-0", {});
    auto plain = LoggedIn(server->baseUrl(), none, "pw-0");
    EXPECT_NE(backup(*plain).str("msg").find("备份数据中添加【新增】权限"), std::string::npos);
    // This right allows making a backup; the refusal below shows that it does not include the
    // download.
    const int backer = addOperator("bak-1", "pw-1", {"0102503"});
    auto c = LoggedIn(server->baseUrl(), backer, "pw-1");
    Reply made = backup(*c);
    ASSERT_EQ(made.str("msg"), "") << made.raw;
    const std::string name = made.str("backfile");
    // The copy holds every password hash: only administrators take it away.
    Reply refused = getFile(*c, "0", name);
    EXPECT_NE(refused.str("msg").find("增加管理员权限"), std::string::npos) << refused.raw;
    // The member is present even in a refusal, so a client can read it without first testing for
    // it.
    EXPECT_TRUE(refused.result.contains("filecontent"));
    EXPECT_EQ(refused.str("filecontent"), "");

    // From backup/1_X this takes X, to build names that differ from a real backup only in the
    // account set or in what follows.
    const std::string stamp = name.substr(name.find('_') + 1);
    for (const std::string& uid : {std::string("../system.db"), std::string("backup/../system.db"),
                                   std::string("/etc/passwd"), std::string("accounts/act_1.db"), std::string("system.db"),
                                   "backup/2_" + stamp, "backup/1_" + stamp + "/../../system.db",
                                   std::string("backup/1_20000101000000.bak"), std::string("")}) {
        // Asked as the administrator, who may download backups, so the refusal comes from the
        // name. The list covers climbing out of the folder, absolute paths, live databases,
        // another account set, a backup that does not exist and an empty name.
        Reply r = getFile(*admin, "0", uid);
        EXPECT_NE(r.str("msg"), "") << uid;
        EXPECT_EQ(r.str("filecontent"), "") << uid;
    }
    // Other file flags with a file that is not there still have to answer with a message and the
    // filecontent member.
    for (const char* flag : {"1", "7"}) {
        Reply r = getFile(*admin, flag, "x.jpg");
        EXPECT_NE(r.str("msg"), "") << flag;
        EXPECT_TRUE(r.result.contains("filecontent")) << flag;
    }
}

// A backup asked for while another one runs is refused at once (not queued behind it).
TEST_F(MaintenanceTest, ASecondBackupWhileOneRunsIsRefused) {
    // Enough rows that copying the file takes a while.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
         "INSERT INTO oa_note(title, content, flag) SELECT 'pad', hex(randomblob(500000)), 0 FROM n");
    // A client of its own for the second request, because the first thread is using admin at the
    // same time.
    auto second = LoggedIn(server->baseUrl(), 1, kAdminPassword);
    const auto dir = server->dataDir() / "backup";
    int conclusive = 0;
    // Whether the two backups overlap depends on timing, so up to five rounds are tried until one
    // is conclusive.
    for (int round = 0; round < 5 && conclusive == 0; ++round) {
        std::atomic<bool> done{false};
        std::string firstMsg;
        std::thread first([&] {
            firstMsg = backup(*admin).str("msg");
            done = true;
        });
        // The first backup is running once its file is being written.
        bool writing = false;
        while (!done && !writing) {
            std::error_code ec;
            // With the error code, a backup folder that does not exist yet gives an empty loop
            // instead of an exception, and the outer loop simply looks again.
            for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                writing = writing || e.path().extension() == ".part";
        }
        if (writing) {
            const std::string msg = backup(*second).str("msg");
            // The answer counts only if the first backup is still unfinished after it arrived,
            // which proves the overlap. Otherwise the second one may rightly have succeeded, and
            // the round says nothing.
            if (!done) {
                ++conclusive;
                EXPECT_EQ(msg, "正在备份数据，请等这次备份完成后再试！");
            }
        }
        // firstMsg is a plain string written by the thread, so it may be read only after the join.
        first.join();
        // The refused request must not disturb the backup that was running.
        EXPECT_EQ(firstMsg, "");
    }
    EXPECT_GT(conclusive, 0) << "no second backup was answered while the first one ran";
}

// Past backup_keep_files the oldest backups of the account set go; other files stay.
TEST(MaintenanceBackups, OnlyTheNewestBackupsOfTheAccountSetAreKept) {
    ConfiguredServer s("backup_keep_files=2\n");
    ASSERT_TRUE(s.process->running()) << s.process->output();
    const auto dir = s.process->dataDir() / "backup";
    std::filesystem::create_directories(dir);
    // Lies in the same folder with a very old stamp, but its prefix 2_ marks another account set,
    // so it must not be counted or removed.
    std::ofstream(dir / "2_20000101000000.bak") << "another account set";
    std::ofstream(dir / "notes.txt") << "not a backup";
    QvClient c(s.process->baseUrl());
    ASSERT_EQ(c.login(1, 1, "pw").str("myresult"), "0");
    std::vector<std::string> made;
    // Four backups with a limit of two: the first two have to go, and those at index 2 and 3 stay.
    for (int i = 0; i < 4; ++i) {
        Json b = Envelope(c);
        b["op"] = "系统管理员";
        Reply r = c.post("XT_BakMyData", b);
        ASSERT_EQ(r.str("msg"), "") << r.raw;
        made.push_back(r.str("backfile"));
    }
    // Collected only for the failure message, to show what the folder really held.
    std::string listing;
    for (const auto& e : std::filesystem::directory_iterator(dir)) listing += e.path().filename().string() + " ";
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(std::filesystem::exists(s.process->dataDir() / made[i]), i >= 2) << made[i] << " in " << listing;
    EXPECT_TRUE(std::filesystem::exists(dir / "2_20000101000000.bak"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
}
