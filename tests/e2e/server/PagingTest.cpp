// Paged reads ("AA_GetPackData/" flag 1) give exactly the rows of the whole read (flag 0, the
// plain ORDER BY) at the page's place, whatever way the server finds them: pages in key order
// from kept keys, other orders by selecting the page's keys first. Orders with ties, joined
// columns with NULLs, "top N", pages across the kept keys, the last page, pages past the end.
#include <gtest/gtest.h>

#include <limits>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/e2e/server/MethodBodies.h"

using namespace qv;
using namespace qv::test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows AllCells(const MemTable& t) {
    Rows out;
    for (int i = 0; i < t.recordCount(); ++i) {
        std::vector<std::string> row;
        for (int f = 0; f < t.fieldCount(); ++f) row.push_back(t.textAt(i, f));
        out.push_back(std::move(row));
    }
    return out;
}

struct Case {
    const char* table;
    const char* fields;
    const char* condition;
    const char* sort;
};

class PagingTest : public FreshServerTest {
protected:
    void SetUp() override {
        FreshServerTest::SetUp();
        exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(1, '东区', 0), (2, '西区', 0), (3, '南区', 0)");
        exec("INSERT INTO aa_housetype(housetypeid, parentid, name, tablecode, levelcode) VALUES(1, 0, '住宅', 'T1', "
             "'01'), (2, 0, '商铺', 'T2', '02')");
        // Names and areas repeat (ties), some owners have no area (NULL in the joined name).
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
             "INSERT INTO aa_house(name, namecode, tablecode, housetypeid, departmentid, marea, useflag) "
             "SELECT '业主' || (i % 37), 'YZ', 'P' || i, 1 + i % 2, CASE WHEN i % 4 = 0 THEN NULL ELSE 1 + i % 3 END, "
             "(i * 7) % 50, CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END FROM n");
    }

    // The page as the client asks for it; curpage as text, so that any number can be sent.
    Reply page(const std::string& table, const std::string& fields, const std::string& condition,
               const std::string& sort, const std::string& curpage) {
        Json b = Envelope(*admin);
        b["flag"] = "1";
        b["tablename"] = table;
        b["fldname"] = fields;
        b["sort"] = sort;
        b["curpage"] = curpage;
        b["condition"] = condition;
        return admin->post("AA_GetPackData", b);
    }

    // Every page of interest of every case against the whole read.
    void ExpectPagesOfTheWholeRead(const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.table) + " | " + k.fields + " | " + k.condition + " | " + k.sort);
            MemTable whole;
            Reply all = admin->read(k.table, k.fields, k.condition, k.sort, 0);
            ASSERT_TRUE(LoadDataset(all, whole)) << all.raw.substr(0, 300);
            const Rows rows = AllCells(whole);
            const int64_t total = static_cast<int64_t>(rows.size());
            const int64_t pages = (total + 99) / 100;
            std::vector<std::string> asked = {"1", "2", std::to_string(pages / 2 + 1), std::to_string(pages),
                                              std::to_string(pages + 1), "0", "-3",
                                              std::to_string(std::numeric_limits<int64_t>::max())};
            for (const std::string& p : asked) {
                SCOPED_TRACE("page " + p);
                Reply r = page(k.table, k.fields, k.condition, k.sort, p);
                ASSERT_EQ(r.str("msg"), "") << r.raw.substr(0, 300);
                EXPECT_EQ(r.str("datacount"), std::to_string(total));
                EXPECT_EQ(r.str("datapage"), std::to_string(pages));
                MemTable t;
                ASSERT_TRUE(LoadDataset(r, t));
                EXPECT_EQ(ColumnNames(t), ColumnNames(whole));
                const int64_t n = std::stoll(p);
                const int64_t first = n <= 1 ? 0 : (n - 1 > total / 100 + 1 ? total : (n - 1) * 100);
                const Rows expected(rows.begin() + std::min(first, total),
                                    rows.begin() + std::min(first + 100, total));
                EXPECT_EQ(AllCells(t), expected);
            }
        }
    }
};

const std::vector<Case> kCases = {
    {"v_aa_houselist a", "*", " 1=1 and a.useflag=0", "houseid asc"},
    {"v_aa_houselist a", "*", " 1=1 and a.useflag=0", "houseid desc"},
    {"v_aa_houselist a", "houseid,name,by_department", "", ""},
    {"v_aa_houselist a", "houseid,name,levelcode", "a.levelcode like '01%'", "name asc"},
    {"v_aa_houselist a", "*", " 1=1 and a.useflag=0", "a.by_department desc,marea asc"},
    {"v_aa_houselist a", "top 777 houseid,name,marea", "", "name desc"},
    {"aa_house a", "houseid,name,marea", "marea>10", "marea desc"},
    {"aa_house", "top 250 houseid,name", "useflag=0", "houseid desc"},
    {"aa_house", "top 30 houseid,name", "useflag=0", "houseid asc"},
    {"aa_house a", "*", "(a.name like '业主1%' or a.departmentid=2) and not a.useflag=1", "tablecode asc"},
    {"aa_house a", "*", "1=0", "houseid asc"},
};

}  // namespace

TEST_F(PagingTest, PagesAreTheWholeReadsRowsAtTheirPlace) { ExpectPagesOfTheWholeRead(kCases); }

TEST_F(PagingTest, PagesFollowWritesBetweenThem) {
    ExpectPagesOfTheWholeRead(kCases);
    // Rows in the middle of every order come and go (owners are written by the owner editor's
    // method only, which another issue brings: here another program writes them).
    exec("INSERT INTO aa_house(name, namecode, tablecode, departmentid, marea, useflag) VALUES('业主1', 'YZ', 'Q1', 2, "
         "25, 0), ('业主36', 'YZ', 'Q2', NULL, 49, 0)");
    exec("DELETE FROM aa_house WHERE tablecode IN ('P5', 'P6', 'P7', 'P300', 'P129', 'P256')");
    exec("UPDATE aa_house SET useflag = 1 - useflag, name = '业主2' WHERE houseid BETWEEN 400 AND 460");
    ExpectPagesOfTheWholeRead(kCases);
}
