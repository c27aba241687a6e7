// "AA_GetPackData/": columns of every table and view, paging, the fragment forms the client
// sends and the server's own restrictions.
#include <gtest/gtest.h>

#include "server/storage/Catalog.h"
#include "tests/e2e/server/E2eFixture.h"

using namespace qv;
using namespace qv::test;

namespace {

// Gives the column names the catalogue declares for a table or view, in declared order and without
// those marked secret. The name must be one the catalogue knows, since the result of find is
// dereferenced unchecked.
std::vector<std::string> CatalogueColumns(const std::string& table) {
    std::vector<std::string> out;
    for (const auto& c : server::Catalog::Account().find(table)->columns)
        if (!c.secret) out.push_back(c.name);
    return out;
}

// Collects one field, by zero-based index, as text in record order, so comparing the result with a
// list checks the row order and the row count along with the values.
std::vector<std::string> Column(const MemTable& t, int field) {
    std::vector<std::string> out;
    for (int i = 0; i < t.recordCount(); ++i) out.push_back(t.textAt(i, field));
    return out;
}

}  // namespace

TEST_F(E2eTest, EveryTableAndViewAnswersItsTypedColumnsForNoRow) {
    for (const auto& name : ClientTables()) {
        SCOPED_TRACE(name);
        // The condition 1=0 matches nothing, so whatever the dataset carries about columns comes
        // from the definition and not from data.
        Reply r = admin->read(name + " a", "*", "1=0", "", 1);
        ASSERT_EQ(r.str("msg"), "") << r.raw.substr(0, 300);
        MemTable t;
        ASSERT_TRUE(LoadDataset(r, t));
        EXPECT_TRUE(t.isOpen());
        EXPECT_EQ(t.recordCount(), 0);
        // This compares whole vectors, so a column that is missing, extra or out of order fails,
        // as does a secret one that is delivered.
        EXPECT_EQ(ColumnNames(t), CatalogueColumns(name));
        EXPECT_EQ(r.str("datacount"), "0");
        // No rows means zero pages, not one empty page.
        EXPECT_EQ(r.str("datapage"), "0");
        const auto* def = server::Catalog::Account().find(name);
        for (int i = 0; i < t.fieldCount(); ++i) EXPECT_EQ(t.fieldDef(i).type, def->column(t.fieldDef(i).name)->type);
    }
    // Names are case-insensitive and the password never travels.
    MemTable staff;
    ASSERT_TRUE(LoadDataset(admin->read("V_AA_StaffList a", "*", "staffid=1"), staff));
    EXPECT_FALSE(staff.hasField("pwd"));
    MemTable raw;
    ASSERT_TRUE(LoadDataset(admin->read("aa_staff a", "*", "staffid=1"), raw));
    EXPECT_FALSE(raw.hasField("pwd"));
    EXPECT_EQ(raw.recordCount(), 1);
}

TEST_F(E2eTest, PagesCountTheWholeResult) {
    // The names run from 短语1001 to 短语1230. Starting at 1000 keeps every number four digits wide,
    // so text order equals numeric order. Of the 230 rows, the 115 with an even i get useflag 0
    // and the 115 with an odd i get useflag 1.
    for (int i = 1; i <= 230; ++i)
        exec("INSERT INTO aa_phrase(name, namecode, defaultflag, useflag) VALUES('短语" + std::to_string(1000 + i) +
             "', '', 0, " + std::to_string(i % 2) + ")");
    Reply p1 = admin->read("aa_phrase a", "*", " 1=1 and a.useflag=0", "phraseid asc", 1, 1);
    EXPECT_EQ(p1.str("datacount"), "115");
    // A page holds 100 rows, so 115 rows make two pages: 100 on the first and 15 on the second.
    // The counts describe the whole result, whichever page is asked for.
    EXPECT_EQ(p1.str("datapage"), "2");
    MemTable t;
    ASSERT_TRUE(LoadDataset(p1, t));
    EXPECT_EQ(t.recordCount(), 100);
    Reply p2 = admin->read("aa_phrase a", "*", " 1=1 and a.useflag=0", "phraseid asc", 1, 2);
    MemTable t2;
    ASSERT_TRUE(LoadDataset(p2, t2));
    EXPECT_EQ(t2.recordCount(), 15);
    // The last id of page one must lie below the first id of page two, which shows that the pages
    // neither overlap nor change order. It relies on field 0 being a number, because stoi throws
    // on other text.
    EXPECT_LT(std::stoi(t.textAt(99, 0)), std::stoi(t2.textAt(0, 0)));
    // A page beyond the last: no rows, the right counts.
    Reply p9 = admin->read("aa_phrase a", "*", " 1=1 and a.useflag=0", "phraseid asc", 1, 9);
    MemTable t9;
    ASSERT_TRUE(LoadDataset(p9, t9));
    EXPECT_EQ(t9.recordCount(), 0);
    EXPECT_EQ(p9.str("datacount"), "115");
    // Flag 0 reads every row and counts them.
    Reply all = admin->read("aa_phrase", "name,phraseid", "useflag=1", "name desc", 0);
    MemTable ta;
    ASSERT_TRUE(LoadDataset(all, ta));
    EXPECT_EQ(ta.recordCount(), 115);
    EXPECT_EQ(all.str("datacount"), "115");
    // An unpaged read reports a single page, even though its 115 rows exceed the page size of 100.
    EXPECT_EQ(all.str("datapage"), "1");
    EXPECT_EQ(ColumnNames(ta), (std::vector<std::string>{"name", "phraseid"}));
    // The highest odd i is 229, which gives 1229. 短语1230 has an even i, so useflag=1 leaves it
    // out.
    EXPECT_EQ(ta.textAt(0, 0), "短语1229");
}

TEST_F(E2eTest, FieldListsTopAndSortsAsTheClientSendsThem) {
    exec("INSERT INTO aa_chargetype(name, defaultflag, useflag) VALUES('支票', 1, 0), ('刷卡', 1, 1)");
    // Flag 0 asks for every row, so only the "top 1" inside the field list limits the number of
    // records here.
    Reply top = admin->read("aa_chargetype a", "top 1 name,chargetypeid", "defaultflag=1 and useflag=0",
                            "defaultflag asc,name asc", 0);
    MemTable t;
    ASSERT_TRUE(LoadDataset(top, t));
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(ColumnNames(t), (std::vector<std::string>{"name", "chargetypeid"}));
    // The same name twice is delivered once; qualified names keep their plain name.
    MemTable dup;
    // Both a.name and name resolve to the same column, which keeps its first position, ahead of
    // chargetypeid.
    ASSERT_TRUE(LoadDataset(admin->read("aa_chargetype a", "a.name,name,chargetypeid", "", " name asc"), dup));
    EXPECT_EQ(ColumnNames(dup), (std::vector<std::string>{"name", "chargetypeid"}));
    // Unknown names are refused with a message and no table.
    for (auto [fields, cond, sort] : {std::tuple{"name,nosuch", "", ""}, {"*", "nosuch=1", ""}, {"*", "", "nosuch asc"},
                                      {"*", "b.name='x'", ""}}) {
        // The cases put an unknown name in the field list, the condition and the sort in turn. The
        // last uses the alias b, which the table text never introduces.
        Reply r = admin->read("aa_chargetype a", fields, cond, sort);
        EXPECT_EQ(r.str("datacontent"), "") << fields << cond << sort;
        EXPECT_NE(r.str("msg").find("不存在"), std::string::npos) << r.str("msg");
    }
}

// Names sort in pinyin order, as a Chinese user reads a list; a condition still compares as
// stored.
TEST_F(E2eTest, NamesSortInPinyinOrder) {
    // The house states every new account set starts with, whose code points order them
    // 已入住, 未入住, 空置, 装修中.
    const std::vector<std::string> pinyin = {"空置", "未入住", "已入住", "装修中"};
    // In pinyin the names read kongzhi, weiruzhu, yiruzhu and zhuangxiuzhong. No two are equal, so
    // descending order is the exact reverse.
    const std::vector<std::string> reversed(pinyin.rbegin(), pinyin.rend());
    // The last case sorts by useflag first and still expects plain pinyin order, so the states'
    // useflag values must not disturb the order of the names.
    struct Case {
        const char* table;
        const char* sort;
        std::vector<std::string> expected;
    } cases[] = {
        {"aa_housestatus", "name asc", pinyin},
        {"aa_housestatus a", "a.name desc", reversed},
        {"aa_housestatus", "useflag asc,name", pinyin},
    };
    for (const Case& c : cases) {
        MemTable t;
        ASSERT_TRUE(LoadDataset(admin->read(c.table, "name,housestatusid", "", c.sort), t)) << c.sort;
        EXPECT_EQ(Column(t, 0), c.expected) << c.sort;
    }
    // A condition on a name compares the stored text as it is: 空 (U+7A7A) > 未 (U+672A).
    MemTable after;
    // By code point 空 (U+7A7A) and 装 (U+88C5) lie above 未 (U+672A), while 已 (U+5DF2) lies below.
    // Comparing in pinyin order would return 已入住 and drop 空置. The sort of the same query still
    // uses pinyin.
    ASSERT_TRUE(LoadDataset(admin->read("aa_housestatus", "name", "name > '未入住'", "name asc"), after));
    EXPECT_EQ(Column(after, 0), (std::vector<std::string>{"空置", "装修中"}));
}

TEST_F(E2eTest, ConditionFormsOfTheClientRun) {
    // Fixed ids tie the rows together: sale 701 belongs to house 501 and its detail row names
    // charge item 601. The name holds a quote so that the doubled quote in the first condition has
    // something to match.
    exec("INSERT INTO aa_house(houseid, name, namecode, tablecode, useflag, birthday, departmentid) "
         "VALUES(501, 'O''Neil', 'ON', 'A-501', 0, '1980-03-04', 3)");
    exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, chargeflag) VALUES(601, '水费', 'W01', 1)");
    // The bill is dated today in local time, so the day difference to getdate() is 0 and the month
    // difference cannot be 1.
    exec("INSERT INTO ss_sale(saleid, billcode, houseid, billdate, billstate, departmentid) "
         "VALUES(701, 'SK-701', 501, date('now','localtime'), 1, 3)");
    exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt, d_remark) VALUES(701, 601, 12.5, '三月')");
    // The first case finds A-501 with '%a-5%', so like must ignore case. The second expects no row
    // although house 501 has useflag 0, which holds only if the view gives it a newchargedate
    // later than 2000-01-01.
    struct Case {
        const char* table;
        const char* condition;
        int rows;
    } cases[] = {
        {"v_aa_houseList a", " (a.tablecode like '%a-5%' or  (a.name like '%O''Neil%' or a.namecode like '%x%'))", 1},
        {"v_aa_houselist a", " a.useflag=0 and (a.newchargedate<='2000-01-01' or a.newchargedate is null)", 0},
        {"v_aa_houselist a", "a.useflag=0 and a.birthday is not null and houseid=501", 1},
        {"v_ss_sale a", " exists (select 1 from v_ss_saledetail x where a.saleid=x.saleid and x.by_chargeitemno like '%W0%')", 1},
        {"v_ss_sale a", " exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.d_remark like '%三%')", 1},
        {"v_ss_sale a", "datediff(day,billdate,getdate())=0 and billstate=1", 1},
        {"v_ss_sale a", "datediff(month,billdate,getdate())=1", 0},
        {"v_ss_sale a", "convert(nvarchar,billdate,23)>='2000-01-01' and departmentid=3", 1},
    };
    for (const auto& k : cases) {
        Reply r = admin->read(k.table, "*", k.condition, "", 0);
        // Checked before the count, so a refused condition shows the server's message instead of a
        // mere wrong number.
        ASSERT_EQ(r.str("msg"), "") << k.condition;
        EXPECT_EQ(r.str("datacount"), std::to_string(k.rows)) << k.condition;
    }
}

TEST_F(E2eTest, AreaLimitedOperatorsSeeTheirAreaOnly) {
    exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(11, '北区', 0), (12, '南区', 0)");
    exec("INSERT INTO aa_house(name, tablecode, departmentid) VALUES('甲', 'N1', 11), ('乙', 'S1', 12), ('丙', 'S2', 12)");
    // The two operators share department 12 and differ only in the right 0102902. The one who
    // holds it is limited to that area.
    const int limited = addOperator("op-area", "a", {"0101002", "0102902"}, false, 12);
    const int free = addOperator("op-free", "a", {"0101002"}, false, 12);
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, limited, "a").str("myresult"), "0");
    MemTable t;
    // The condition 1=1 asks for everything, so the absence of N1, which lies in department 11,
    // comes from the server's restriction.
    ASSERT_TRUE(LoadDataset(c.read("v_aa_houselist a", "tablecode", "1=1", "tablecode asc"), t));
    EXPECT_EQ(Column(t, 0), (std::vector<std::string>{"S1", "S2"}));
    MemTable areas;
    ASSERT_TRUE(LoadDataset(c.read("aa_department", "departmentid,name", "useflag=0"), areas));
    EXPECT_EQ(Column(areas, 1), (std::vector<std::string>{"南区"}));
    QvClient f(server->baseUrl());
    ASSERT_EQ(f.login(1, free, "a").str("myresult"), "0");
    MemTable all;
    // This operator is in department 12 as well, yet gets N1, S1 and S2: the department alone does
    // not limit anyone.
    ASSERT_TRUE(LoadDataset(f.read("v_aa_houselist a", "tablecode", "a.tablecode like 'N%' or a.tablecode like 'S%'"), all));
    EXPECT_EQ(all.recordCount(), 3);
}

TEST_F(E2eTest, PrivateNotesAndConfidentialFilesStayHidden) {
    const int a = addOperator("op-note-a", "a", {"0102202"});
    // b keeps notes and reads owners' attachments.
    const int b = addOperator("op-note-b", "b", {"0102202", "0101102"});
    // Flag 1 marks a private note and flag 0 a shared one. Of the three, only a私人 must stay hidden
    // from b.
    exec("INSERT INTO oa_note(title, flag, opid) VALUES('a私人', 1, " + std::to_string(a) + "), ('a共享', 0, " +
         std::to_string(a) + "), ('b私人', 1, " + std::to_string(b) + ")");
    // The two rows differ, apart from the file name, only in bm: 1 on s.jpg, which b must not see,
    // and 0 on p.jpg.
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, bm, filename) VALUES(0, 1, 1, 1, 's.jpg'), "
         "(0, 1, 1, 0, 'p.jpg')");
    QvClient c(server->baseUrl());
    ASSERT_EQ(c.login(1, b, "b").str("myresult"), "0");
    MemTable notes;
    // Even a condition that asks for everything gets only the own and the shared notes.
    ASSERT_TRUE(LoadDataset(c.read("v_oa_note", "*", "1=1 or flag=1", "noteid asc"), notes));
    // The server's rule must apply to the condition as a whole. Since and binds tighter than or, a
    // rule appended without brackets to "1=1 or flag=1" would let a私人 through.
    EXPECT_EQ(Column(notes, notes.fieldIndex("title")), (std::vector<std::string>{"a共享", "b私人"}));
    MemTable files;
    ASSERT_TRUE(LoadDataset(c.read("v_aa_picfilelist a", "*", "referbilltype=0 and refermasterid=1", "picfileid asc"), files));
    EXPECT_EQ(Column(files, files.fieldIndex("filename")), (std::vector<std::string>{"p.jpg"}));
    MemTable adminFiles;
    // The administrator gets both rows, which proves that s.jpg is stored and that b's shorter
    // list is due to the restriction.
    ASSERT_TRUE(LoadDataset(admin->read("aa_picfile a", "*", "refermasterid=1", ""), adminFiles));
    EXPECT_EQ(adminFiles.recordCount(), 2);
    // The gateway password is the server's alone: no operator reads it back, administrators neither.
    exec("UPDATE oa_smsconfig SET webpwd = 'gateway-secret'");
    MemTable sms;
    ASSERT_TRUE(LoadDataset(c.read("oa_smsconfig a", "*", "", "smsconfigid desc"), sms));
    // Row 0 is read next, so the test stops here unless exactly one configuration row came back.
    ASSERT_EQ(sms.recordCount(), 1);
    // The row itself is delivered and only this value is blanked, unlike pwd in the staff tables,
    // where the whole column is left out.
    EXPECT_TRUE(IsNull(sms.valueAt(0, sms.fieldIndex("webpwd"))));
    MemTable smsAdmin;
    ASSERT_TRUE(LoadDataset(admin->read("oa_smsconfig a", "*", "", "smsconfigid desc"), smsAdmin));
    EXPECT_TRUE(IsNull(smsAdmin.valueAt(0, smsAdmin.fieldIndex("webpwd"))));
    EXPECT_EQ(smsAdmin.textAt(0, smsAdmin.fieldIndex("webname")), "");
}
