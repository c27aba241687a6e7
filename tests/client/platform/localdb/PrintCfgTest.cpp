/*
 * Checks how print styles are stored, ordered, numbered and deleted in the printcfg table. A style
 * belongs to a family (flag1) and a type (flag2): names are counted and numbers given within that
 * pair, while the pick list spans several types of family 0. Each test starts from an emptied
 * table, inserts rows built by Style() and reads them back through the access functions.
 */
#include "tests/client/platform/localdb/LocalDbFixture.h"
#include "client/platform/localdb/PrintCfg.h"

using namespace qv;

namespace {

// The file name follows curno, so number 1 gives ss_receipt1.fr3, and styles of different types
// with the same number share it. The record id and the upload columns stay unset.
PrintCfgRow Style(const char* name, int flag1, int flag2, int curno, bool def) {
    PrintCfgRow r;
    r.stylename = QString::fromUtf8(name);
    r.defaultName = flag2 == 0 ? QStringLiteral("收据") : flag2 == 1 ? QStringLiteral("收押金") : QStringLiteral("退押金");
    r.mydefineName = QStringLiteral("收款收据");
    r.printFile = QStringLiteral("ss_receipt%1.fr3").arg(curno);
    r.remark = QStringLiteral("说明");
    r.defaultStyle = def;
    r.curno = curno;
    r.flag1 = flag1;
    r.flag2 = flag2;
    r.qty = 2;
    return r;
}

QStringList Names(const std::vector<PrintCfgRow>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.stylename;
    return out;
}

struct PrintCfgFixture : LocalDbFixture {
    LocalDbConnection conn{LocalDb::PrintCfg};
    // The rules are tried on the test's own rows, without the default styles the file comes with.
    void SetUp() override {
        LocalDbFixture::SetUp();
        Exec(conn, QStringLiteral("DELETE FROM printcfg"));
    }
    // Takes a copy, so the id that the insert assigns is lost to the caller; tests that need it
    // call InsertPrintCfg directly. A failed ASSERT here leaves only this helper, not the test.
    void add(PrintCfgRow r) { ASSERT_TRUE(InsertPrintCfg(conn, r).ok()); }
};

}  // namespace

TEST_F(PrintCfgFixture, DefaultStylesComeFirstAndAreStoredAsMinusOne) {
    add(Style("普通1", 0, 0, 1, false));
    add(Style("默认3", 0, 0, 3, true));
    add(Style("普通2", 0, 0, 2, false));
    add(Style("默认4", 0, 0, 4, true));
    add(Style("押金", 0, 1, 1, true));
    std::vector<PrintCfgRow> rows;
    ASSERT_TRUE(ReadPrintCfgByType(conn, 0, 0, rows).ok());
    // Both defaults move ahead of 普通1, which was inserted first. 押金 is of type 1 and stays out.
    EXPECT_EQ(Names(rows).join(QLatin1Char(',')), QStringLiteral("默认3,默认4,普通1,普通2"));
    EXPECT_TRUE(rows.front().defaultStyle);
    EXPECT_FALSE(rows.back().defaultStyle);
    // The ids follow the order of insertion, so the list reads false, true, false, true, true. The
    // inner select fixes the order in which the values are joined.
    EXPECT_EQ(Scalar(conn, QStringLiteral("select group_concat(defaultstyle) from (select defaultstyle from printcfg order by RecID)")).toString(),
              QStringLiteral("0,-1,0,-1,-1"));
    // Anything but 0 and -1 is refused by the table.
    QSqlQuery q(conn.database());
    EXPECT_FALSE(q.exec(QStringLiteral("update printcfg set defaultstyle=1")));
}

TEST_F(PrintCfgFixture, PickListHoldsReceiptFamilyTypesZeroToTwo) {
    add(Style("收据A", 0, 0, 1, false));
    add(Style("退押金默认", 0, 2, 1, true));
    add(Style("收押金A", 0, 1, 1, false));
    add(Style("收据默认", 0, 0, 2, true));
    add(Style("别的族", 1, 0, 1, true));
    add(Style("别的类型", 0, 3, 1, true));
    std::vector<PrintCfgRow> rows;
    ASSERT_TRUE(ReadPrintCfgPickList(conn, rows).ok());
    // Defaults come first, and within each group the type decides: 收据默认 (type 0, number 2)
    // precedes 退押金默认 (type 2, number 1) although it was inserted later. Family 1 and type 3 are
    // left out.
    EXPECT_EQ(Names(rows).join(QLatin1Char(',')), QStringLiteral("收据默认,退押金默认,收据A,收押金A"));
}

TEST_F(PrintCfgFixture, RowsRoundTripWithTheirEmptyUploadColumns) {
    // The apostrophe must survive as data and not end an SQL string.
    PrintCfgRow r = Style("O'Brien的收据", 0, 0, 1, false);
    ASSERT_TRUE(InsertPrintCfg(conn, r).ok());
    EXPECT_GT(r.recId, 0);
    std::optional<PrintCfgRow> back;
    ASSERT_TRUE(ReadPrintCfgById(conn, r.recId, back).ok());
    ASSERT_TRUE(back.has_value());
    // The insert wrote the new id into r, so whole rows can be compared, id included.
    EXPECT_EQ(*back, r);
    EXPECT_FALSE(back->postop.has_value());
    EXPECT_TRUE(Scalar(conn, QStringLiteral("select postdatetime is null and postaccountid is null from printcfg")).toBool());

    r.postop = QStringLiteral("管理员");
    r.postdatetime = QStringLiteral("2021-06-26 10:11:12");
    r.postaccountid = 3;
    r.remark = QStringLiteral("已上传");
    ASSERT_TRUE(UpdatePrintCfg(conn, r).ok());
    ASSERT_TRUE(ReadPrintCfgByFile(conn, QStringLiteral("ss_receipt1.fr3"), back).ok());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);

    // back still holds the previous row, so a lookup that finds nothing must succeed and also
    // clear it.
    ASSERT_TRUE(ReadPrintCfgByFile(conn, QStringLiteral("none.fr3"), back).ok());
    EXPECT_FALSE(back.has_value());
    ASSERT_TRUE(ReadPrintCfgById(conn, 9999, back).ok());
    EXPECT_FALSE(back.has_value());
}

TEST_F(PrintCfgFixture, NameCountAndNumberingArePerFamilyAndType) {
    // Starting from -1 shows that the 0 for an empty table is really written by the call.
    int n = -1;
    ASSERT_TRUE(MaxPrintCfgCurno(conn, 0, 0, n).ok());
    EXPECT_EQ(n, 0);  // no style yet: the first gets number 1
    add(Style("收据", 0, 0, 1, false));
    add(Style("收据", 0, 1, 5, false));
    add(Style("另一个", 0, 0, 2, false));
    ASSERT_TRUE(MaxPrintCfgCurno(conn, 0, 0, n).ok());
    // Type 0 holds numbers 1 and 2; the 5 of type 1 must not count here.
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(MaxPrintCfgCurno(conn, 0, 1, n).ok());
    EXPECT_EQ(n, 5);
    const struct {
        const char* name;
        int flag2;
        int count;
    } cases[] = {{"收据", 0, 1}, {"收据", 1, 1}, {"收据", 2, 0}, {"另一个", 0, 1}, {"收据 ", 0, 0}, {"' or 1=1 --", 0, 0}};
    // Names must match exactly: a trailing space makes a different name, and the SQL fragment is
    // just a name nobody has.
    for (const auto& c : cases) {
        ASSERT_TRUE(CountPrintCfgName(conn, QString::fromUtf8(c.name), 0, c.flag2, n).ok());
        EXPECT_EQ(n, c.count) << c.name << " / " << c.flag2;
    }
}

TEST_F(PrintCfgFixture, DeleteAndUpdateOfAMissingStyleFailLoudly) {
    PrintCfgRow r = Style("收据", 0, 0, 1, false);
    ASSERT_TRUE(InsertPrintCfg(conn, r).ok());
    ASSERT_TRUE(DeletePrintCfg(conn, r.recId).ok());
    // r keeps its id after the delete, so this call and the update below aim at a row that is
    // gone. Touching no row must be reported as an error, otherwise the caller would believe the
    // change was stored.
    const Status again = DeletePrintCfg(conn, r.recId);
    EXPECT_FALSE(again.ok());
    EXPECT_NE(again.message().find("该打印样式已不存在"), std::string::npos);
    EXPECT_FALSE(UpdatePrintCfg(conn, r).ok());
    // After the highest number is gone, the next style reuses it.
    int n = -1;
    ASSERT_TRUE(MaxPrintCfgCurno(conn, 0, 0, n).ok());
    EXPECT_EQ(n, 0);
}
