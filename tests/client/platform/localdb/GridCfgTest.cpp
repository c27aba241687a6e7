/*
 * Checks how the column layout of a grid is read from the s_gridcfg table, once as a list of row
 * structs and once as a MemTable. Each test gets its own copy of the database, from which the
 * fixture deletes the shipped layouts before inserting a few known rows. The boolean passed to
 * both readers chooses between the visible columns and all of them.
 */
#include "client/platform/localdb/GridCfg.h"
#include "tests/client/platform/localdb/LocalDbFixture.h"

using namespace qv;

namespace {

// conn is constructed before SetUp points the local databases at the temporary folder, so it must
// not be opened until the base SetUp has run.
struct GridCfgFixture : LocalDbFixture {
    LocalDbConnection conn{LocalDb::GridCfg};
    void SetUp() override {
        LocalDbFixture::SetUp();
        // gridname, colno, shown, caption, field
        const char* rows[] = {
            "('业主目录主项',3,1,'联系电话','联系电话','tel','',0)",
            "('业主目录主项',1,1,'门牌号','门牌号','housecode','houseid',0)",
            "('业主目录主项',2,0,'助记码','助记码','namecode','',0)",
            "('业主目录主项',4,0,'备注','备注','remark','',0)",
            "('业主目录主项',0,1,'业主姓名','业主姓名','name','',4)",
            "('收据查询主项',0,1,'单号','单号','billcode','',0)",
        };
        // The shipped file carries the default layouts; this fixture wants only its own rows.
        Exec(conn, QStringLiteral("delete from s_gridcfg"));
        // The rows go in out of column order, so a correct order in the results has to come from
        // the reader.
        for (const char* r : rows)
            Exec(conn, QStringLiteral("insert into s_gridcfg (gridname,m_colno,m_showflag,m_colcaption,d_colcaption,"
                                      "s_truecolname,s_bycolname,d_colproperties) values ") + QString::fromUtf8(r));
    }
    static QString Fields(const std::vector<GridCfgRow>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.s_truecolname;
        return out.join(QLatin1Char(','));
    }
};

}  // namespace

// Columns 0, 1 and 3 are shown, 2 and 4 are hidden, and the row of the other grid must not appear.
TEST_F(GridCfgFixture, VisibleRowsByColumnNumber) {
    std::vector<GridCfgRow> rows;
    ASSERT_TRUE(ReadGridCfg(conn, QStringLiteral("业主目录主项"), true, rows).ok());
    EXPECT_EQ(Fields(rows), QStringLiteral("name,housecode,tel"));
    EXPECT_EQ(rows.at(1).s_bycolname, QStringLiteral("houseid"));
    EXPECT_EQ(rows.at(0).d_colproperties, 4);
    EXPECT_TRUE(rows.at(0).m_showflag);
}

// Hidden columns 2 and 4 come first, then the visible 0, 1 and 3, each group by column number.
TEST_F(GridCfgFixture, FullReadListsHiddenRowsFirst) {
    std::vector<GridCfgRow> rows;
    ASSERT_TRUE(ReadGridCfg(conn, QStringLiteral("业主目录主项"), false, rows).ok());
    EXPECT_EQ(Fields(rows), QStringLiteral("namecode,remark,name,housecode,tel"));
    EXPECT_FALSE(rows.front().m_showflag);
}

// The name with the quote would match every row if it were pasted into the SQL, so it has to be
// compared as plain text. Finding nothing is a success with no rows.
TEST_F(GridCfgFixture, UnknownOrHostileGridNamesMatchNothing) {
    std::vector<GridCfgRow> rows;
    for (const char* name : {"没有这个表格", "业主目录主项' or '1'='1", ""}) {
        ASSERT_TRUE(ReadGridCfg(conn, QString::fromUtf8(name), false, rows).ok()) << name;
        EXPECT_TRUE(rows.empty()) << name;
    }
}

TEST_F(GridCfgFixture, TableCopyTakesTheColumnsAndStaysOpen) {
    MemTable t;
    ASSERT_TRUE(ReadGridCfgTable(conn, QStringLiteral("业主目录主项"), true, t).ok());
    ASSERT_TRUE(t.isOpen());
    EXPECT_EQ(t.fieldCount(), 21);
    EXPECT_EQ(t.fieldDef(0).name, "recid");
    // The fixture never sets m_colwidth, yet the field must still come out as an integer.
    EXPECT_EQ(t.fieldDef(t.fieldIndex("m_colwidth")).type, FieldType::Int32);
    EXPECT_EQ(t.fieldDef(t.fieldIndex("m_colcaption")).type, FieldType::WideString);
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.textAt(0, t.fieldIndex("m_colcaption")), "业主姓名");
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_FALSE(t.hasChanges());

    // The same table is reused, so the three earlier records must be gone while the table remains
    // open.
    ASSERT_TRUE(ReadGridCfgTable(conn, QStringLiteral("没有这个表格"), true, t).ok());
    EXPECT_TRUE(t.isOpen());
    EXPECT_TRUE(t.isEmpty());

    // A failed read leaves the table closed.
    QFile::remove(dir.filePath(QStringLiteral("cltgridcfg.mdb")));
    LocalDbConnection gone(LocalDb::GridCfg);
    EXPECT_FALSE(ReadGridCfgTable(gone, QStringLiteral("业主目录主项"), true, t).ok());
    EXPECT_FALSE(t.isOpen());
}
