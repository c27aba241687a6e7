// The fragment kinds other than conditions: table names, field lists, sorts, column, value and
// SET lists, and the total report's select and group lists, each run where it can be.
#include <gtest/gtest.h>

#include "tests/server/sql/SqlTestDb.h"

namespace qv::sql::test {
namespace {

// Feeds pieces of the client's SQL text to the parsers and translators and checks what comes back:
// lower-cased names, rewritten SQL text, parsed items and typed values. Where a test holds an
// SqlTestDb, it also joins the pieces into a whole statement and runs it, so a piece that reads
// well but does not work in SQLite fails too. Values are matched with question marks by position,
// so column lists, value lists and marks must keep one order and one length. Result objects are
// often used again within a test, which shows that a call replaces what the last one left.
TEST(TableRefTest, NameAndAliasLowerCased) {
    struct Case {
        const char* text;
        const char* table;
        const char* alias;
    } cases[] = {{"v_ss_sale a", "v_ss_sale", "a"},
                 {"v_aa_houseList a", "v_aa_houselist", "a"},
                 {"aa_house", "aa_house", ""},
                 {"  AA_House   as  H ", "aa_house", "h"},
                 {"[aa_house] [x]", "aa_house", "x"}};
    for (const Case& c : cases) {
        TableRef ref;
        ASSERT_TRUE(ParseTableRef(c.text, &ref).ok()) << c.text;
        EXPECT_EQ(ref.table, c.table);
        EXPECT_EQ(ref.alias, c.alias);
    }
}

TEST(FieldListTest, StarNamesDuplicatesAndTop) {
    FieldList f;
    ASSERT_TRUE(TranslateFieldList("*", &f).ok());
    EXPECT_TRUE(f.star);
    EXPECT_EQ(f.selectList, "*");
    EXPECT_FALSE(f.limit);

    ASSERT_TRUE(TranslateFieldList("saleid,phone,linkman,dj_smsqty", &f).ok());
    EXPECT_EQ(f.columns.size(), 4u);
    EXPECT_EQ(f.selectList, "saleid, phone, linkman, dj_smsqty");

    // The same name twice is delivered once.
    ASSERT_TRUE(TranslateFieldList("saleid,billtype,saleid,a.billtype,BillCode", &f).ok());
    // Repeats are judged by the lower-cased column name without its qualifier: a.billtype counts
    // as billtype again, so five entries leave three, in the order they first appeared.
    EXPECT_EQ(f.selectList, "saleid, billtype, billcode");

    ASSERT_TRUE(TranslateFieldList("TOP 10 *", &f).ok());
    EXPECT_TRUE(f.star);
    // TOP 10 is taken out of the text into limit, and the star behind it is still recognised. The
    // fallback of -1 makes a missing limit a plain mismatch.
    EXPECT_EQ(f.limit.value_or(-1), 10);
}

// SQLite has no TOP, so the count has to come back as LIMIT behind ORDER BY. There it cuts the
// sorted rows, and the one row left is the first by the sort.
TEST(FieldListTest, TopOneAfterSortReadsTheDefaultEntry) {
    SqlTestDb db;
    FieldList f;
    Condition c;
    Sort s;
    ASSERT_TRUE(TranslateFieldList("top 1 name,chargetypeid", &f).ok());
    ASSERT_TRUE(TranslateCondition("defaultflag=1 and useflag=0", {}, &c).ok());
    ASSERT_TRUE(TranslateSort("defaultflag asc,name asc", &s).ok());
    ASSERT_TRUE(f.limit);
    const std::string sql = "SELECT " + f.selectList + " FROM aa_chargetype a WHERE " + c.sql + " ORDER BY " +
                            s.sql + " LIMIT " + std::to_string(*f.limit);
    // The last argument picks the result column counted from 0, so 1 reads chargetypeid.
    EXPECT_EQ(db.Query(sql, SqlTestDb::ReadConfig(), 1), "2");  // 微信 sorts before 现金
}

TEST(SortTest, DirectionsQualifiersAndDefaults) {
    Sort s;
    ASSERT_TRUE(TranslateSort(" name asc", &s).ok());
    EXPECT_EQ(s.sql, "name ASC");
    ASSERT_TRUE(TranslateSort("b.billcode,a.by_chargeitemno DESC", &s).ok());
    // Stops the test before items is indexed below if a key was lost.
    ASSERT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.items[0].column, (ColumnRef{"b", "billcode"}));
    // b.billcode came without a direction; it counts as ascending and is written out with ASC.
    EXPECT_FALSE(s.items[0].descending);
    EXPECT_TRUE(s.items[1].descending);
    EXPECT_EQ(s.sql, "b.billcode ASC, a.by_chargeitemno DESC");
    // An empty sort succeeds and clears the text of the call before. A caller has to leave out
    // ORDER BY itself in that case.
    ASSERT_TRUE(TranslateSort("", &s).ok());
    EXPECT_TRUE(s.sql.empty());
    // A column that is an SQLite keyword goes out in brackets.
    ASSERT_TRUE(TranslateSort("[order] desc", &s).ok());
    EXPECT_EQ(s.sql, "[order] DESC");
}

// Text sort keys go by pinyin; numbers, and texts the caller does not name as text, by their
// own order (the binary one keeps an index usable for the sort).
TEST(SortTest, TextKeysSortInPinyinOrder) {
    SqlTestDb db;
    // The rows go in by an order that is neither the pinyin nor the code-point one, so a query
    // that did not sort would match none of the cases.
    db.exec("CREATE TABLE aa_housestatus (housestatusid INTEGER PRIMARY KEY, name TEXT, useflag INTEGER);"
            "INSERT INTO aa_housestatus VALUES (1,'已入住',0),(2,'未入住',0),(3,'装修中',0),(4,'空置',0)");
    AuthConfig cfg = AuthConfig::ForRead({"aa_housestatus"});
    SortOptions text;
    // Only the bare name is compared, so a.name is treated as text just like name.
    text.isText = [](const ColumnRef& r) { return r.name == "name"; };
    struct Case {
        const char* sort;
        bool collate;
        const char* sql;
        const char* names;
    } cases[] = {
        {"name asc", true, "name COLLATE qv_zh ASC", "空置,未入住,已入住,装修中"},
        {"a.name desc", true, "a.name COLLATE qv_zh DESC", "装修中,已入住,未入住,空置"},
        {"useflag,name", true, "useflag ASC, name COLLATE qv_zh ASC", "空置,未入住,已入住,装修中"},
        {"name asc", false, "name ASC", "已入住,未入住,空置,装修中"},  // code-point order
    };
    // With useflag 0 in every row, the third case is decided by name alone; its first key shows
    // that a column not named as text gets no COLLATE. The last case passes empty options and
    // falls back to code-point order.
    for (const Case& c : cases) {
        Sort s;
        ASSERT_TRUE(TranslateSort(c.sort, &s, c.collate ? text : SortOptions{}).ok()) << c.sort;
        EXPECT_EQ(s.sql, c.sql);
        // SQLite refuses a statement that names an unknown collation, so this also proves that the
        // connection has qv_zh.
        EXPECT_EQ(db.Query("SELECT a.name FROM aa_housestatus a ORDER BY " + s.sql, cfg), c.names) << c.sort;
    }
}

// The detail statistics: lines joined with their headers, unqualified names resolved against b.
TEST(StatisticsTest, DetailJoinResolvesUnqualifiedNamesAgainstHeader) {
    SqlTestDb db;
    ConditionOptions options;
    options.subqueryTables = {"v_ss_saledetail"};
    options.defaultQualifier = "b";
    Condition c;
    Sort s;
    // departmentid and saleid carry no qualifier here and are the two names that defaultQualifier
    // has to complete.
    ASSERT_TRUE(TranslateCondition(" b.billdate>='2024-12-01' and b.billdate<='2024-12-20' and b.billstate=1 and "
                                   "departmentid=1 and saleid=1",
                                   options, &c)
                    .ok());
    ASSERT_TRUE(TranslateSort("b.billcode,a.by_chargeitemno asc", &s).ok());
    // "saleid" exists in both views: without the header qualifier it would be ambiguous.
    const std::string sql = "SELECT a.saledetailid FROM v_ss_saledetail a JOIN v_ss_sale b ON a.saleid=b.saleid "
                            "WHERE " + c.sql + " ORDER BY " + s.sql;
    EXPECT_EQ(db.Query(sql, SqlTestDb::ReadConfig()), "1,2");
    // The last column met is the saleid at the end of the condition, now recorded with the
    // qualifier b.
    EXPECT_EQ(c.columns.back(), (ColumnRef{"b", "saleid"}));
}

TEST(StatisticsTest, TotalGroupsByMonthAndName) {
    SqlTestDb db;
    SelectList select;
    GroupList group;
    Condition c;
    Sort s;
    ASSERT_TRUE(TranslateSelectList("convert(nvarchar(7),b.billdate,120) as by_date,b.by_skr", &select).ok());
    ASSERT_EQ(select.items.size(), 2u);
    EXPECT_EQ(select.items[0].alias, "by_date");
    // The last item has no alias, which lets the statement below append AS by_name straight after
    // the select list.
    EXPECT_EQ(select.items[1].alias, "");
    // The grouping repeats the select expression. Seven characters of a style 120 date keep year
    // and month, as in 2024-12.
    ASSERT_TRUE(TranslateGroupList("convert(nvarchar(7),b.billdate,120),b.by_skr", &group).ok());
    ASSERT_TRUE(TranslateCondition("1=1", {}, &c).ok());
    ASSERT_TRUE(TranslateSort("by_date desc,by_name asc", &s).ok());
    const std::string sql = "SELECT " + select.sql + " AS by_name, count(*) AS billcnt FROM v_ss_sale b WHERE " +
                            c.sql + " GROUP BY " + group.sql + " ORDER BY " + s.sql;
    // The three queries read one column each of the same four rows. Read across, the first row is
    // 2024-12, 收款员, 2: months run downwards, and names upwards within a month.
    EXPECT_EQ(db.Query(sql, SqlTestDb::ReadConfig(), 0), "2024-12,2024-12,2024-11,2023-12");
    EXPECT_EQ(db.Query(sql, SqlTestDb::ReadConfig(), 1), "收款员,管理员,管理员,收款员");
    EXPECT_EQ(db.Query(sql, SqlTestDb::ReadConfig(), 2), "2,2,1,1");
}

TEST(ColumnListTest, PlainNamesLowerCased) {
    std::vector<std::string> cols;
    ASSERT_TRUE(ParseColumnList("name,NameCode, [defaultflag] ,useflag", &cols).ok());
    EXPECT_EQ(cols, (std::vector<std::string>{"name", "namecode", "defaultflag", "useflag"}));
}

TEST(ValueListTest, LiteralsOfTheClient) {
    // The type of a value counts as well as its size: +7 stays an integer, 12.50 is a double, and
    // 99999999999999999999 does not fit 64 bits and becomes the double 1e20. Inside quotes, commas
    // and comment marks are plain text and a doubled quote is one quote. Blank text gives an empty
    // list, not one NULL.
    struct Case {
        const char* text;
        std::vector<SqlValue> values;
    } cases[] = {
        {"'东区','','','','',0", {"东区", "", "", "", "", std::int64_t{0}}},
        {"'{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg'", {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg"}},
        {"-1", {std::int64_t{-1}}},
        {"null,NULL", {std::monostate{}, std::monostate{}}},
        {"1.5E-5,-2.5e+3,12.50,+7", {1.5e-5, -2500.0, 12.5, std::int64_t{7}}},
        {"N'宽字符','it''s'", {"宽字符", "it's"}},
        {"'a,b','--x;/*'", {"a,b", "--x;/*"}},
        {" 1 , 2 ", {std::int64_t{1}, std::int64_t{2}}},
        {"99999999999999999999", {1e20}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        std::vector<SqlValue> values;
        ASSERT_TRUE(ParseValueList(c.text, false, &values).ok()) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
    SqlValue v;
    ASSERT_TRUE(ParseLiteral(" 'A01' ", &v).ok());
    EXPECT_EQ(v, SqlValue("A01"));
}

TEST(ValueListTest, InsertBindsEveryValue) {
    SqlTestDb db;
    std::vector<std::string> cols;
    std::vector<SqlValue> values;
    ASSERT_TRUE(ParseColumnList("name,namecode,controller,billmark,remark,useflag", &cols).ok());
    ASSERT_TRUE(ParseValueList("'南区''s','nq','','','',0", false, &values).ok());
    ASSERT_EQ(cols.size(), values.size());
    std::string sql = "INSERT INTO aa_department (";
    // A column name cannot be bound as a parameter, so it is written into the text through
    // SqlIdent; the values go in as marks only.
    for (std::size_t i = 0; i < cols.size(); ++i) sql += (i ? ", " : "") + SqlIdent(cols[i]);
    sql += ") VALUES (?, ?, ?, ?, ?, ?)";
    EXPECT_EQ(db.Write(sql, values, AuthConfig::ForWrite(AuthConfig::Action::Insert, "aa_department", {})), "");
    // The INSERT gives no departmentid, so the 4 rests on the departments already in the test
    // database.
    EXPECT_EQ(db.Query("SELECT name FROM aa_department WHERE departmentid = 4", SqlTestDb::ReadConfig()), "南区's");
}

TEST(ValueListTest, LayoutRowWithEmptyValueStoresNull) {
    SqlTestDb db;
    std::vector<std::string> cols;
    std::vector<SqlValue> values;
    ASSERT_TRUE(ParseColumnList("staffid,gridname,m_showflag,m_colno,m_caption,m_width,m_label,m_fieldname,"
                                "m_format,m_align,m_sum,d_decimalplaces,m_mask,f1,f2,f3,f4,f5,f6,f7,f8",
                                &cols)
                    .ok());
    // The twelfth of the 21 values, the one for d_decimalplaces, is missing between two commas.
    const char* row = "7,'业主目录主项',1,1,'门牌号',100,'门牌号','tablecode','',0,0,,'',0,5,0,0,4,0,0,0";
    std::vector<SqlValue> strict;
    // Without the flag a missing value refuses the whole list.
    EXPECT_FALSE(ParseValueList(row, false, &strict).ok());
    // With the flag the gap becomes NULL and keeps its place, so the nine values after it still
    // meet their own columns.
    ASSERT_TRUE(ParseValueList(row, true, &values).ok());
    ASSERT_EQ(values.size(), cols.size());
    std::string sql = "INSERT INTO aa_stafflvcfg (";
    std::string marks;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        sql += (i ? ", " : "") + cols[i];
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    EXPECT_EQ(db.Write(sql, values, AuthConfig::ForWrite(AuthConfig::Action::Insert, "aa_stafflvcfg", {})), "");
    // NULL and the empty string must stay apart: the missing value reads back as NULL, while
    // m_mask, given as two quotes, reads back empty.
    EXPECT_EQ(db.Query("SELECT d_decimalplaces, m_mask, f2 FROM aa_stafflvcfg WHERE staffid = 7",
                       SqlTestDb::ReadConfig(), 0),
              "NULL");
    EXPECT_EQ(db.Query("SELECT d_decimalplaces, m_mask, f2 FROM aa_stafflvcfg WHERE staffid = 7",
                       SqlTestDb::ReadConfig(), 1),
              "");
    // Empty values at both ends too.
    ASSERT_TRUE(ParseValueList(",1,", true, &values).ok());
    EXPECT_EQ(values, (std::vector<SqlValue>{std::monostate{}, std::int64_t{1}, std::monostate{}}));
}

TEST(SetListTest, ValuesNullsAndTheCounter) {
    SqlTestDb db;
    SetList set;
    ASSERT_TRUE(ParseSetList("viewcnt=viewcnt+1", &set).ok());
    // The number added becomes a parameter; the column name on the right side stays in the text.
    EXPECT_EQ(set.sql, "viewcnt = viewcnt + ?");
    Condition where;
    ASSERT_TRUE(TranslateCondition("callboardid=1", {}, &where).ok());
    const AuthConfig update = AuthConfig::ForWrite(AuthConfig::Action::Update, "oa_callboard", {});
    // The condition's text holds its number itself. Marks of its own would need more values than
    // set.params brings.
    const std::string sql = "UPDATE oa_callboard SET " + set.sql + " WHERE " + where.sql;
    EXPECT_EQ(db.Write(sql, set.params, update), "");
    EXPECT_EQ(db.Write(sql, set.params, update), "");
    // Two runs of +1 have gone before, so the counter goes from 0 to 2 and this step leaves 1.5.
    ASSERT_TRUE(ParseSetList("viewcnt=viewcnt-0.5,title='一''号'", &set).ok());
    EXPECT_EQ(db.Write("UPDATE oa_callboard SET " + set.sql + " WHERE " + where.sql, set.params, update), "");
    EXPECT_EQ(db.Query("SELECT viewcnt, title FROM oa_callboard WHERE callboardid = 1", SqlTestDb::ReadConfig()),
              "1.5");
    EXPECT_EQ(db.Query("SELECT viewcnt, title FROM oa_callboard WHERE callboardid = 1", SqlTestDb::ReadConfig(), 1),
              "一'号");

    ASSERT_TRUE(ParseSetList("zgid=NULL,billdate='2024-12-01',m_remark=null", &set).ok());
    ASSERT_EQ(set.items.size(), 3u);
    // NULL is recognised in either case of letters and arrives as a null value, not as text.
    EXPECT_TRUE(IsNull(set.items[0].value));
    EXPECT_TRUE(IsNull(set.items[2].value));
    EXPECT_EQ(db.Write("UPDATE ss_sale SET " + set.sql + " WHERE saleid = 1", set.params,
                       AuthConfig::ForWrite(AuthConfig::Action::Update, "ss_sale", {})),
              "");
    EXPECT_EQ(db.Query("SELECT zgid, billdate FROM ss_sale WHERE saleid = 1", SqlTestDb::ReadConfig()), "NULL");
    EXPECT_EQ(db.Query("SELECT zgid, billdate FROM ss_sale WHERE saleid = 1", SqlTestDb::ReadConfig(), 1),
              "2024-12-01");
}

}  // namespace
}  // namespace qv::sql::test
