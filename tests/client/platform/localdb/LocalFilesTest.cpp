/*
 * Checks the local database files themselves: that the build produced them with the expected
 * columns, that missing or damaged ones are refused, and that connections can be used from several
 * threads. The first test opens the built files by explicit path. Tests on the fixture work on
 * copies in a temporary folder, so they can delete or overwrite files freely.
 */
#include <QDir>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <thread>
#include <QSqlDatabase>

#include "tests/client/platform/localdb/LocalDbFixture.h"
#include "client/platform/localdb/SrvCfg.h"

using namespace qv;

namespace {

QStringList Columns(LocalDbConnection& conn, const QString& table) {
    QStringList cols;
    QSqlQuery q(conn.database());
    EXPECT_TRUE(q.exec(QStringLiteral("pragma table_info(") + table + QStringLiteral(")")));
    while (q.next())
        cols << q.value(1).toString();
    return cols;
}

}  // namespace

// The build must leave the three databases, with their tables, in bin/.
TEST(BuiltDatabases, ExistInTheProgramFolderWithTheirTables) {
    const QString bin = QStringLiteral(QV_BIN_DIR);
    EXPECT_TRUE(MissingLocalDbFiles(bin).isEmpty());
    const struct {
        LocalDb db;
        const char* file;
        const char* table;
        const char* columns;
    } cases[] = {
        {LocalDb::ConCfg, "cltconcfg.mdb", "srvcfg", "srvflag,srvname,srvport,srvpwd"},
        {LocalDb::GridCfg, "cltgridcfg.mdb", "s_gridcfg",
         "recid,gridname,m_colno,m_showflag,m_colcaption,m_colwidth,d_colcaption,s_truecolname,s_bycolname,"
         "d_colproperties,d_readonly,d_decimalplaces,d_coldisplayformat,d_footer,d_totalfooterkind,"
         "d_totalfooterposition,d_groupfooter,d_groupfooterkind,d_groupfooterposition,d_group,d_popupcontrolflag"},
        {LocalDb::PrintCfg, "cltprintcfg.mdb", "printcfg",
         "RecID,stylename,DefaultName,MydefineName,PrintFile,remark,defaultstyle,curno,flag1,flag2,qty,postop,"
         "postdatetime,postaccountid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalDbFileName(c.db), QString::fromUtf8(c.file));
        // The file path is given outright, so this test needs no fixture and no configured folder.
        LocalDbConnection conn(c.db, bin + QLatin1Char('/') + QString::fromUtf8(c.file), QStringLiteral("check"));
        ASSERT_TRUE(conn.open().ok()) << c.file;
        // The joined names are compared in table order, so a moved column fails as well as a
        // missing one. Inserts without a column list, such as those in the SrvCfg tests, depend on
        // that order.
        EXPECT_EQ(Columns(conn, QString::fromUtf8(c.table)).join(QLatin1Char(',')), QString::fromUtf8(c.columns))
            << c.file;
    }
}

TEST(LocalDbNames, DefinitionNamesFollowTheRunGuid) {
    // A fresh GUID each run shows that the prefix is taken from the argument.
    const QString g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    EXPECT_EQ(LocalDbDefinitionName(LocalDb::ConCfg, g, QStringLiteral("22.2")), g + QStringLiteral("_Pool_Clt_ConCfg_22.2"));
    EXPECT_EQ(LocalDbDefinitionName(LocalDb::GridCfg, g, QStringLiteral("22.2")), g + QStringLiteral("_Pool_Clt_GridCfg_22.2"));
    EXPECT_EQ(LocalDbDefinitionName(LocalDb::PrintCfg, g, QStringLiteral("22.2")), g + QStringLiteral("_Pool_Clt_PrintCfg_22.2"));
}

// The print file is removed before the connection file, yet the connection file is expected first,
// so the order does not depend on which went missing first.
TEST_F(LocalDbFixture, MissingFilesAreReportedInStartUpOrder) {
    EXPECT_TRUE(MissingLocalDbFiles(dir.path()).isEmpty());
    QFile::remove(dir.filePath(QStringLiteral("cltprintcfg.mdb")));
    QFile::remove(dir.filePath(QStringLiteral("cltconcfg.mdb")));
    EXPECT_EQ(MissingLocalDbFiles(dir.path()), (QList<LocalDb>{LocalDb::ConCfg, LocalDb::PrintCfg}));
    // A folder of that name is not the file.
    QDir(dir.path()).mkdir(QStringLiteral("cltconcfg.mdb"));
    EXPECT_EQ(MissingLocalDbFiles(dir.path()).first(), LocalDb::ConCfg);
}

// SQLite by default creates a file that is not there, which would turn a missing database into an
// empty one without tables. Both reading and writing must therefore fail and leave the folder as
// it was.
TEST_F(LocalDbFixture, OpeningNeverCreatesAMissingFile) {
    QFile::remove(dir.filePath(QStringLiteral("cltconcfg.mdb")));
    LocalDbConnection conn(LocalDb::ConCfg);
    std::optional<SrvCfgRow> row;
    const Status st = ReadSrvCfg(conn, row);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("本地数据库文件不存在"), std::string::npos) << st.message();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cltconcfg.mdb"))));
    EXPECT_FALSE(WriteSrvCfg(conn, SrvCfgRow{0, QStringLiteral("127.0.0.1"), 6222, {}}).ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cltconcfg.mdb"))));
}

// SQLite does not look at the file's content until the first real access, so open() has to touch
// the data to notice this. After the refusal the connection must also report itself closed.
TEST_F(LocalDbFixture, AFileThatIsNoDatabaseIsRefused) {
    QFile f(dir.filePath(QStringLiteral("cltconcfg.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(4096, 'x'));
    f.close();
    LocalDbConnection conn(LocalDb::ConCfg);
    const Status st = conn.open();
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("本地数据库文件已损坏"), std::string::npos) << st.message();
    EXPECT_FALSE(conn.isOpen());
}

TEST_F(LocalDbFixture, EachThreadUsesItsOwnConnection) {
    {
        // The block ends the writing connection before the threads start, so they find a finished
        // row.
        LocalDbConnection conn(LocalDb::ConCfg);
        ASSERT_TRUE(WriteSrvCfg(conn, SrvCfgRow{1, QStringLiteral("demo.example"), 6222, QStringLiteral("code")}).ok());
    }
    // The threads only count successes and the main thread does the checking; any failed or wrong
    // read leaves the total short.
    std::atomic<int> good{0};
    auto reader = [&good] {
        for (int i = 0; i < 20; ++i) {
            // Qt allows a database connection to be used only in the thread that created it, so
            // each pass opens its own. Two threads with 20 passes each give the 40 expected below.
            LocalDbConnection conn(LocalDb::ConCfg);
            std::optional<SrvCfgRow> row;
            if (ReadSrvCfg(conn, row).ok() && row && row->srvname == QStringLiteral("demo.example"))
                ++good;
        }
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    EXPECT_EQ(good.load(), 40);
    // Nothing is left behind in Qt's connection list.
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.contains(QStringLiteral("Pool_Clt_ConCfg"))) << name.toStdString();
}
