// What the home page reads: "XT_Warn/" (balances and the counts of the four reminder lists),
// "PR_Warn/" (the print styles on the server) and their templates with "AA_GetFile/" fileflag
// "2", uploaded with "PR_File/".
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "common/Base64.h"
#include "common/DateTime.h"
#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"
#include "common/TextForms.h"

using namespace qv;
using namespace qv::test;

namespace {

// The count tests plant rows dated relative to today, ask the server for its figures and compare
// them with values worked out by hand, so they give the same result on whatever day they run. The
// upload tests send a template and then check two things that must agree: the row in the style
// list and the bytes served under the same file name. They also cover the ways the two could drift
// apart, such as simultaneous uploads, a file that cannot be replaced and names that are refused.
// Since styles and settings stay on the server, each test has one of its own.
std::string Day(int offset) { return FormatDate(DateTime::today().addDays(offset)); }

// Balances are kept as the text received. The counts start at -1 so that an answer without its one
// row can never equal an expected set of zeros.
struct Counts {
    std::string qk, yj, ys;
    int64_t yz = -1, sf = -1, ht = -1, sr = -1;
    bool operator==(const Counts&) const = default;
};

// Lets a failed comparison print the seven figures by name. It must stand in the namespace of
// Counts, where googletest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "qk=" << c.qk << " yj=" << c.yj << " ys=" << c.ys << " yz=" << c.yz << " sf=" << c.sf << " ht=" << c.ht
             << " sr=" << c.sr;
}

class HomePageTest : public FreshServerTest {
protected:
    // Two areas; houses in use in both, one disabled; receipts for the balances.
    void fixture() {
        const DateTime today = DateTime::today();
        // The last day of the previous month, whatever its length: the 1st of this month minus one
        // day, so 30 April for any day in May.
        const std::string beforeMonth = FormatDate(DateTime::fromParts(today.year(), today.month(), 1).addDays(-1));
        // Keeps month and day of the date 5 days ahead and swaps the year: substr(4) drops the
        // four digits, leaving for example "-03-05", which becomes "1980-03-05". 1980 is a leap
        // year, so 29 February stays a valid date.
        const std::string birthday = "1980" + Day(5).substr(4);
        exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0), (2, '西区', 0)");
        // House 3 would match by its dates, with a contract ending tomorrow and a birthday in 5
        // days, but it is disabled and must not count. House 4 is in use with both dates too far
        // off, 100 and 40 days. House 2's contract ended 3 days ago and still counts.
        exec("INSERT INTO aa_house(houseid, name, tablecode, departmentid, useflag, htenddate, birthday) VALUES "
             "(1, '甲', 'E-1', 1, 0, '" + Day(10) + "', '" + birthday + "'), "
             "(2, '乙', 'W-1', 2, 0, '" + Day(-3) + "', NULL), "
             "(3, '丙', 'E-2', 1, 1, '" + Day(1) + "', '" + birthday + "'), "
             "(4, '丁', 'E-3', 1, 0, '" + Day(100) + "', '1980" + Day(40).substr(4) + "')");
        exec("INSERT INTO aa_chargeitem(chargeitemid, name, chargeflag, useflag) VALUES(5, '物业费', 0, 0), "
             "(6, '押金', 4, 0), (7, '预收款', 3, 0)");
        exec("INSERT INTO aa_housechargeitem(housechargeitemid, houseid, chargeitemid, enddate) VALUES "
             "(1, 1, 5, '" + Day(5) + "'), (2, 2, 5, '" + Day(-10) + "'), (3, 1, 5, '" + Day(60) + "'), "
             "(4, 1, 6, '" + Day(0) + "'), (5, 3, 5, '" + Day(0) + "'), (6, 1, 5, '" + Day(20) + "')");
        // House 1 is charged after the month's first day (a date after it even on the first);
        // house 4 last before it; house 2 never.
        exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, ys_amt, ss_amt, billstate) VALUES "
             "(1, 'S1', '" + Day(1) + "', 1, 1, 100, 60, 1), (2, 'S2', '" + beforeMonth + "', 4, 1, 30, 30, 1), "
             "(3, 'S3', '" + beforeMonth + "', 3, 1, 1000, 0, 1)");
        // The 500 on the item with chargeflag 4 becomes the expected yj, and the 30 on the item
        // with chargeflag 3 the expected ys. The 100 on the ordinary charge goes into neither.
        exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt) VALUES(1, 6, 500), (2, 7, 30), (1, 5, 100)");
        // This lead must match the "between 0 and 7" written out in the charge list's filter
        // further down, because the count and that list are compared.
        exec("UPDATE xt_accountset SET cfgvalues = '7' WHERE cfgkey = 'sfahead'");
    }
    Counts warn(QvClient& c) {
        Reply r = c.post("XT_Warn", Envelope(c));
        MemTable t;
        EXPECT_TRUE(LoadDataset(r, t)) << r.raw.substr(0, 200);
        Counts out;
        // Reading row 0 needs a row, so any other number of rows returns the untouched defaults,
        // which fail the caller's comparison.
        if (t.recordCount() != 1) return out;
        // The values below are fetched by position, so the order of the columns is checked first.
        EXPECT_EQ(ColumnNames(t), (std::vector<std::string>{"t_qkamt", "t_yjamt", "t_ysamt", "yzcnt", "sfcnt", "htcnt", "srcnt"}));
        out.qk = t.textAt(0, 0);
        out.yj = t.textAt(0, 1);
        out.ys = t.textAt(0, 2);
        out.yz = std::stoll(t.textAt(0, 3));
        out.sf = std::stoll(t.textAt(0, 4));
        out.ht = std::stoll(t.textAt(0, 5));
        out.sr = std::stoll(t.textAt(0, 6));
        return out;
    }
    Reply upload(QvClient& c, const std::string& file, const std::string& bytes, const std::string& style = "收据样式一") {
        Json b = Envelope(c);
        b["stylename"] = style;
        b["defaultname"] = "收据";
        b["mydefinename"] = "收款收据";
        b["printfile"] = file;
        b["flag1"] = "0";
        b["flag2"] = "0";
        b["qty"] = "2";
        b["curno"] = "1";
        b["defaultstyle"] = "-1";
        b["remark"] = "两联";
        std::string encoded = Base64Encode(bytes), lines;
        // Cuts the Base64 text into lines of 76 characters with a line break between them and none
        // at the end: 200 characters give lines of 76, 76 and 48. The server has to accept the
        // breaks. Empty content gives an empty field.
        for (size_t i = 0; i < encoded.size(); i += 76) lines += (i ? "\r\n" : "") + encoded.substr(i, 76);
        b["filedata"] = lines;
        // A name that is not the sender's; the row read back must show the logged-in operator
        // instead.
        b["postop"] = "别人的名字";
        return c.post("PR_File", b);
    }
    Reply getFile(QvClient& c, const std::string& uid) {
        Json b = Envelope(c);
        b["fileflag"] = "2";
        // Sent exactly as given, which lets a test ask for paths, unknown names and an empty name.
        b["fileuid"] = uid;
        return c.post("AA_GetFile", b);
    }
};

}  // namespace

TEST_F(HomePageTest, WarnCountsWhatTheRemindersListOnOpeningInTheOperatorsArea) {
    // The expected qk of 40 is house 1's 100 charged minus 60 paid. House 4 adds 30 - 30 = 0, and
    // the 1000 open on house 3 is left out because that house is disabled.
    fixture();
    // Charges: items 1 (due in 5 days) and 2 (past), not 6 (20 days, lead 7), 3, the deposit 4,
    // nor 5 of the disabled house. Contracts: 1 and 2. Birthdays: house 1. Owners not charged
    // since the month's first day: 2 and 4. Balances over the houses in use.
    EXPECT_EQ(warn(*admin), (Counts{"40", "500", "30", 2, 2, 2, 1}));
    // The last argument is the area. East and west hold 0102902 and see only their own area, while
    // the third operator belongs to area 2 without that code and must see the same figures as the
    // administrator.
    const int east = addOperator("warn-e", "pw-e", {"0102902"}, false, 1);
    const int west = addOperator("warn-w", "pw-w", {"0102902"}, false, 2);
    const int free = addOperator("warn-f", "pw-f", {}, false, 2);
    EXPECT_EQ(warn(*LoggedIn(server->baseUrl(), east, "pw-e")), (Counts{"40", "500", "30", 1, 1, 1, 1}));
    // Area 2 holds only house 2. It has no receipts, so its balances are 0 and it counts as not
    // charged; its charge is 10 days past, its contract is over and it has no birthday.
    EXPECT_EQ(warn(*LoggedIn(server->baseUrl(), west, "pw-w")), (Counts{"0", "0", "0", 1, 1, 1, 0}));
    EXPECT_EQ(warn(*LoggedIn(server->baseUrl(), free, "pw-f")), (Counts{"40", "500", "30", 2, 2, 2, 1}))
        << "an area without the restriction right limits nothing";

    // Each count is the number of rows the list itself reads.
    auto eastClient = LoggedIn(server->baseUrl(), east, "pw-e");
    Reply list = eastClient->read("v_aa_houselist a", "*",
                                  " a.useflag=0 and (a.newchargedate<='" +
                                      FormatDate(DateTime::fromParts(DateTime::today().year(), DateTime::today().month(), 1)) +
                                      "' or a.newchargedate is null) and departmentid=1",
                                  "a.tablecode asc", 1);
    // House 4 alone: its last receipt is from the previous month, while house 1 was charged after
    // the 1st. This equals the first count in the eastern operator's figures.
    EXPECT_EQ(list.str("datacount"), "1");
    Reply charges = admin->read("v_xt_warnlist a", "*",
                                "(a.by_chargeflag=0 or a.by_chargeflag=1 or a.by_chargeflag=5) and a.useflag=0 and "
                                "a.enddate is not null and (datediff(d,convert(nvarchar,getdate(),23),a.enddate) between 0 "
                                "and 7 or datediff(d,convert(nvarchar,getdate(),23),a.enddate)<0)",
                                "a.by_chargeflag asc", 1);
    // Item 1 falls in the range from 0 to 7 days and item 2 in the overdue part. The deposit is
    // kept out by its chargeflag of 4, which the filter does not name.
    EXPECT_EQ(charges.str("datacount"), "2");
}

TEST_F(HomePageTest, AnEmptyAccountSetCountsNothing) {
    // A sum over no rows is null in SQL, so this also checks that the balances arrive as "0" and
    // not as null or empty text.
    EXPECT_EQ(warn(*admin), (Counts{"0", "0", "0", 0, 0, 0, 0}));
}

TEST_F(HomePageTest, UploadedStylesAreListedAndTheirTemplatesServedByPlainName) {
    std::string bytes = "<?xml version=\"1.0\"?>\n<TfrxReport>";
    for (int i = 0; i < 300; ++i) bytes += "<Band n=\"" + std::to_string(i) + "\"/>";
    // The explicit length is needed because the first byte is a zero, at which a plain C string
    // would end. These bytes are not valid text, so the template has to survive as binary data.
    bytes += std::string("\0\x01\xff", 3);
    Reply up = upload(*admin, "ss_receipt1.fr3", bytes);
    ASSERT_EQ(up.str("msg"), "") << up.raw;
    const std::string posted = up.str("postdatetime");
    EXPECT_TRUE(ParseDateTime(posted).has_value()) << posted;

    MemTable styles;
    ASSERT_TRUE(LoadDataset(admin->post("PR_Warn", Envelope(*admin)), styles));
    EXPECT_EQ(ColumnNames(styles), (std::vector<std::string>{"PrintFile", "postdatetime", "stylename", "DefaultName",
                                                             "MydefineName", "curno", "flag1", "flag2", "qty",
                                                             "defaultstyle", "remark", "postop", "postaccountid"}));
    ASSERT_EQ(styles.recordCount(), 1);
    EXPECT_EQ(styles.textAt(0, styles.fieldIndex("PrintFile")), "ss_receipt1.fr3");
    // The time in the upload's reply and the one in the list must be identical.
    EXPECT_EQ(FormatDateTime(styles.field("postdatetime").asDateTime()), posted);
    EXPECT_EQ(styles.textAt(0, styles.fieldIndex("DefaultName")), "收据");
    // The flag was sent as "-1" and has to come back as true.
    EXPECT_TRUE(styles.field("defaultstyle").asBoolean());
    EXPECT_EQ(styles.field("qty").asInteger(), 2);
    EXPECT_EQ(styles.field("postaccountid").asInteger(), 1);
    EXPECT_EQ(styles.textAt(0, styles.fieldIndex("postop")), "系统管理员") << "the uploader is the logged-in operator";

    Reply file = getFile(*admin, "ss_receipt1.fr3");
    ASSERT_EQ(file.str("msg"), "");
    // A reply that cannot be decoded gives an empty optional, which equals no string, so that case
    // fails here as well.
    EXPECT_TRUE(Base64Decode(file.str("filecontent")) == bytes);
    // A second upload replaces the template and its row.
    ASSERT_EQ(upload(*admin, "ss_receipt1.fr3", "v2", "收据样式二").str("msg"), "");
    EXPECT_TRUE(Base64Decode(getFile(*admin, "ss_receipt1.fr3").str("filecontent")) == std::string("v2"));
    MemTable again;
    ASSERT_TRUE(LoadDataset(admin->post("PR_Warn", Envelope(*admin)), again));
    // Still one row although the style name changed: the file name decides what is replaced.
    ASSERT_EQ(again.recordCount(), 1);
    EXPECT_EQ(again.textAt(0, again.fieldIndex("stylename")), "收据样式二");

    // Only plain names, in both directions; every answer carries "filecontent".
    for (const char* uid : {"../system.db", "printstyles/ss_receipt1.fr3", "..\\system.db", "C:ss_receipt1.fr3",
                                   "/etc/passwd", ".ss_receipt1.fr3.part", "nosuch.fr3", ""}) {
        Reply r = getFile(*admin, uid);
        EXPECT_NE(r.str("msg"), "") << uid;
        // A refusal must still contain the field, present but empty, so the reply keeps its shape.
        EXPECT_TRUE(r.result.contains("filecontent")) << uid;
        EXPECT_EQ(r.str("filecontent"), "") << uid;
    }
    EXPECT_NE(upload(*admin, "../evil.fr3", "x").str("msg"), "");
    // Templates lie in the printstyles folder below the data folder, so this is where
    // "../evil.fr3" would have landed.
    EXPECT_FALSE(std::filesystem::exists(server->dataDir() / "evil.fr3"));
    EXPECT_NE(upload(*admin, "empty.fr3", "").str("msg"), "");
    const int plain = addOperator("ps-0", "pw-0", {});
    auto c = LoggedIn(server->baseUrl(), plain, "pw-0");
    EXPECT_NE(upload(*c, "ss_receipt2.fr3", "x").str("msg").find("打印配置中添加【审核】权限"), std::string::npos);
    // Every operator reads the list and the templates (the home page synchronises them).
    EXPECT_TRUE(Base64Decode(getFile(*c, "ss_receipt1.fr3").str("filecontent")) == std::string("v2"));
}

// Every workstation's first receipt style is ss_receipt1.fr3: two uploads of it at once each
// either win whole or lose whole, and the row left is always the row of the bytes left.
TEST_F(HomePageTest, ConcurrentUploadsOfOneNameLeaveTheRowWithItsOwnTemplate) {
    // A second login, so that each thread posts through a client of its own.
    auto other = adminClient();
    for (int round = 0; round < 20; ++round) {
        // The style name is also appended to the template's bytes, which makes it possible to tell
        // later which upload a file came from.
        const std::string mine = "甲" + std::to_string(round), theirs = "乙" + std::to_string(round);
        // Each thread writes only its own reply, and both are read only after the joins.
        Reply a, b;
        std::thread first([&] { a = upload(*admin, "ss_receipt1.fr3", std::string(200000, 'a') + mine, mine); });
        std::thread second([&] { b = upload(*other, "ss_receipt1.fr3", std::string(200000, 'b') + theirs, theirs); });
        first.join();
        second.join();
        // Both uploads must report success. Which of them is stored last is open, so the checks
        // below accept either one as long as row and file agree.
        ASSERT_EQ(a.str("msg"), "") << round;
        ASSERT_EQ(b.str("msg"), "") << round;
        MemTable styles;
        ASSERT_TRUE(LoadDataset(admin->post("PR_Warn", Envelope(*admin)), styles));
        ASSERT_EQ(styles.recordCount(), 1);
        const std::string style = styles.textAt(0, styles.fieldIndex("stylename"));
        const auto bytes = Base64Decode(getFile(*admin, "ss_receipt1.fr3").str("filecontent"));
        ASSERT_TRUE(bytes.has_value());
        // Guards the subtraction below: sizes are unsigned, so a file shorter than the name would
        // wrap round to a huge offset.
        ASSERT_GE(bytes->size(), style.size());
        // Compares the end of the file with the style name in the row. For "甲0" that is the last 4
        // bytes, three for the character in UTF-8 and one for the digit.
        EXPECT_EQ(bytes->substr(bytes->size() - style.size()), style) << "round " << round << ": the row of " << style;
    }
    // No request leaves its temporary file behind.
    for (const auto& entry : std::filesystem::directory_iterator(server->dataDir() / "printstyles"))
        EXPECT_EQ(entry.path().filename(), "ss_receipt1.fr3");
}

// A template that cannot take its place takes its row back: the old style stays whole.
TEST_F(HomePageTest, AFileThatCannotBeReplacedKeepsTheOldRow) {
    ASSERT_EQ(upload(*admin, "ss_deposit_s1.fr3", "old", "旧押金样式").str("msg"), "");
    const auto dir = server->dataDir() / "printstyles";
    // A folder with content in the template's place: the rename onto it fails.
    std::filesystem::remove(dir / "ss_deposit_s1.fr3");
    // The inner folder matters: it keeps the folder in the template's place from being empty, so
    // that it cannot simply be replaced.
    std::filesystem::create_directories(dir / "ss_deposit_s1.fr3" / "busy");
    EXPECT_EQ(upload(*admin, "ss_deposit_s1.fr3", "new", "新押金样式").str("msg"), "样式文件无法保存到服务器！");
    // Another name in the same folder still works, so the refusal concerns only the blocked file.
    EXPECT_EQ(upload(*admin, "ss_deposit_t1.fr3", "new", "新退押金样式").str("msg"), "");
    std::filesystem::create_directories(dir / "ss_deposit_t2.fr3" / "busy");
    // No earlier row exists for this name, so taking the row back means that none is left. The
    // comparison at the end checks this by the absence of ss_deposit_t2.fr3.
    EXPECT_EQ(upload(*admin, "ss_deposit_t2.fr3", "new", "没有旧样式").str("msg"), "样式文件无法保存到服务器！");
    MemTable styles;
    ASSERT_TRUE(LoadDataset(admin->post("PR_Warn", Envelope(*admin)), styles));
    std::map<std::string, std::string> names;
    for (int r = 0; r < styles.recordCount(); ++r)
        names[styles.textAt(r, styles.fieldIndex("PrintFile"))] = styles.textAt(r, styles.fieldIndex("stylename"));
    // Compares the whole map, so a surplus row fails as well as a wrong style name.
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"ss_deposit_s1.fr3", "旧押金样式"}, {"ss_deposit_t1.fr3", "新退押金样式"}}));
}

// Templates are copied to Windows workstations: names Windows cannot store are refused, by the
// rule attachments go by.
TEST_F(HomePageTest, TemplateNamesWindowsCannotStoreAreRefused) {
    // Three kinds of name: reserved device names in either case, with or without an extension;
    // characters such as ? * | < >; and names ending in a dot or a space.
    for (const char* name : {"CON", "con.fr3", "PRN.fr3", "AUX", "NUL.fr3", "COM1.fr3", "lpt9.fr3", "a?.fr3", "a*.fr3",
                             "a|b.fr3", "a<b>.fr3", "ss_receipt1.fr3.", "ss_receipt1.fr3 "}) {
        Reply r = upload(*admin, name, "x");
        EXPECT_NE(r.str("msg").find("样式文件名不正确"), std::string::npos) << name << ": " << r.raw;
        EXPECT_EQ(r.str("postdatetime"), "") << name;
    }
    MemTable styles;
    ASSERT_TRUE(LoadDataset(admin->post("PR_Warn", Envelope(*admin)), styles));
    // None of the refused names may have left a row in the list.
    EXPECT_EQ(styles.recordCount(), 0);
    // Begins with CON but is no device name, so the rule has to compare the whole part before the
    // dot and not just its start.
    EXPECT_EQ(upload(*admin, "CONTROL.fr3", "x").str("msg"), "");
}
