// The catalogue's numbering, file names and order, and the editor's saves:
// names within a type, a missing sample, a copy that fails, the edit's columns.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleSave.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/platform/localdb/PrintCfg.h"
#include "tests/client/charging/printstyles/StyleFolder.h"

using namespace qv;

namespace {

// Tests the style catalogue without a window: file names, numbering, saving, editing and sort
// order, and finally the catalogue and templates in the build's program folder. The fixture adds
// short helpers to StyleFolder, whose connection and folders they use. A save touches two places,
// a catalogue row and a template in "Print", so the tests look at both, above all when a save is
// refused. Samples come from "Print_bak" unless a file to import is named.
class StyleCatalogueTest : public StyleFolder {
protected:
    // Saves without an import path, so the template comes from the type's sample. The outcome is
    // returned rather than asserted, which lets the refusal test read its message.
    StyleSaveOutcome add(int flag2, const QString& name, bool def = false, PrintCfgRow* row = nullptr) {
        return SaveNewStyle(conn(), 0, flag2, QString(), {name, QStringLiteral("抬头"), QString(), def}, row);
    }
    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. A failed
    // read is recorded as a failure and the rows are returned as they are.
    std::vector<PrintCfgRow> ofType(int flag2) {
        std::vector<PrintCfgRow> rows;
        EXPECT_TRUE(ReadPrintCfgByType(conn(), 0, flag2, rows));
        return rows;
    }
};

// File and sample names depend on both flags, the type's name on the second alone. With flags 1
// and 0 the names are empty but the type is still 收据; an unknown type 3 gives three empty texts.
TEST_F(StyleCatalogueTest, FileNamesAndSamplesOfTheThreeTypes) {
    struct Case {
        int flag1, flag2, curno;
        const char *file, *sample, *type;
    } cases[] = {
        {0, 0, 1, "ss_receipt1.fr3", "Sample_Receipt.fr3", "收据"},
        {0, 1, 12, "ss_deposit_s12.fr3", "Sample_Deposit_S.fr3", "收押金"},
        {0, 2, 3, "ss_deposit_t3.fr3", "Sample_Deposit_T.fr3", "退押金"},
        {0, 3, 1, "", "", ""},
        {1, 0, 1, "", "", "收据"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(StyleFileName(k.flag1, k.flag2, k.curno), QString::fromUtf8(k.file));
        EXPECT_EQ(SampleFileName(k.flag1, k.flag2), QString::fromUtf8(k.sample));
        EXPECT_EQ(StyleTypeName(k.flag2), QString::fromUtf8(k.type));
    }
    // A file name that is not a plain name never becomes a path.
    for (const char* bad : {"../cltprintcfg.mdb", "/etc/passwd", "a/b.fr3", "", ".hidden"})
        EXPECT_FALSE(TemplatePath(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(*TemplatePath(QStringLiteral("ss_receipt1.fr3")), path("Print/ss_receipt1.fr3"));
}

// The next number is one above the highest left in the type. After number 2 is deleted the highest
// is 1, so the new style gets 2 again, and with it the file name ss_receipt2.fr3.
TEST_F(StyleCatalogueTest, NumberingPerTypeReusesTheHighestAfterItsDelete) {
    PrintCfgRow r1, r2, d1;
    ASSERT_TRUE(add(0, QStringLiteral("甲"), false, &r1).ok());
    ASSERT_TRUE(add(0, QStringLiteral("乙"), false, &r2).ok());
    ASSERT_TRUE(add(1, QStringLiteral("甲"), false, &d1).ok()) << "the same name under another type";
    EXPECT_EQ(r1.curno, 1);
    EXPECT_EQ(r1.printFile, QStringLiteral("ss_receipt1.fr3"));
    EXPECT_EQ(r2.printFile, QStringLiteral("ss_receipt2.fr3"));
    EXPECT_EQ(d1.printFile, QStringLiteral("ss_deposit_s1.fr3"));
    EXPECT_EQ(r1.qty, 2);
    // A style that has just been added has no posting time, operator or account.
    EXPECT_FALSE(r1.postdatetime || r1.postop || r1.postaccountid);
    EXPECT_TRUE(QFileInfo::exists(path("Print/ss_receipt2.fr3")));
    ASSERT_TRUE(DeletePrintCfg(conn(), r2.recId));
    PrintCfgRow again;
    ASSERT_TRUE(add(0, QStringLiteral("丙"), false, &again).ok());
    EXPECT_EQ(again.curno, 2);
    EXPECT_EQ(again.printFile, QStringLiteral("ss_receipt2.fr3"));
}

// The cases share one folder and run in order. Removing the sample and blocking the target are
// done under types 2 and 1, so neither disturbs the name cases under type 0.
TEST_F(StyleCatalogueTest, NewStyleRefusals) {
    ASSERT_TRUE(add(0, QStringLiteral("O'Neil 的收据")).ok());
    struct Case {
        const char* what;
        int flag2;
        QString name;
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"empty name", 0, QString(), {}, QStringLiteral("样式名称不能为空！")},
        {"same name and type, with a quote", 0, QStringLiteral("O'Neil 的收据"), {}, QStringLiteral("样式名称重复！")},
        {"sample missing", 2, QStringLiteral("退"), [&] { QFile::remove(path("Print_bak/Sample_Deposit_T.fr3")); },
         QStringLiteral("模板报表文件不存在或丢失！")},
        // A folder where the template should go: the copy cannot replace it (even for root).
        {"copy fails", 1, QStringLiteral("押"), [&] { QDir().mkpath(path("Print/ss_deposit_s1.fr3/x")); },
         QStringLiteral("保存失败！")},
    };
    for (auto& k : cases) {
        // The first two cases have nothing to arrange. Calling an empty std::function would throw,
        // hence the test.
        if (k.arrange) k.arrange();
        // Counted before the save and again after it: a refused save must leave no row behind,
        // even when it fails as late as the copy.
        const int before = static_cast<int>(ofType(k.flag2).size());
        StyleSaveOutcome out = add(k.flag2, k.name);
        EXPECT_EQ(out.message, k.message) << k.what;
        EXPECT_EQ(static_cast<int>(ofType(k.flag2).size()), before) << k.what << ": no row";
    }
    EXPECT_TRUE(QFileInfo(path("Print/ss_deposit_s1.fr3")).isDir()) << "left as it was";
}

TEST_F(StyleCatalogueTest, ImportOverwritesALeftoverFileAndEditWritesFourColumns) {
    // Takes the name that the first receipt style will get. The save must still use number 1 and
    // replace the content, so numbering follows the catalogue and not the files in the folder.
    QFile leftover(path("Print/ss_receipt1.fr3"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();
    const QString imported = path("我的.FR3");
    // The imported file is a copy of a deposit sample although the style is saved as a receipt.
    // The content must therefore come from the import path and not from the sample of the type.
    ASSERT_TRUE(QFile::copy(path("Print_bak/Sample_Deposit_S.fr3"), imported));
    PrintCfgRow row;
    ASSERT_TRUE(SaveNewStyle(conn(), 0, 0, imported, {QStringLiteral("我的"), {}, {}, true}, &row).ok());
    QFile copied(path("Print/ss_receipt1.fr3")), source(imported);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), source.readAll());
    // Renaming to its own name skips the check; a name of its type is refused.
    ASSERT_TRUE(add(0, QStringLiteral("别的")).ok());
    // Copied before the edits, so the expected row does not depend on what SaveEditedStyle may do
    // to row.
    PrintCfgRow before = row;
    EXPECT_TRUE(SaveEditedStyle(conn(), row, {QStringLiteral("我的"), QStringLiteral("新抬头"), QStringLiteral("说明"), false}).ok());
    EXPECT_EQ(SaveEditedStyle(conn(), row, {QStringLiteral("别的"), {}, {}, false}).message, QStringLiteral("样式名称重复！"));
    std::optional<PrintCfgRow> stored;
    // Read after both edits. The refused one carried an empty header and remark, so finding the
    // values of the first edit shows that the refusal wrote nothing.
    ASSERT_TRUE(ReadPrintCfgById(conn(), row.recId, stored));
    ASSERT_TRUE(stored);
    // Compares the whole row: apart from the header, the remark and the default flag, every column
    // must be as it was. The name is written too, but with the same value.
    PrintCfgRow expected = before;
    expected.mydefineName = QStringLiteral("新抬头");
    expected.remark = QStringLiteral("说明");
    expected.defaultStyle = false;
    EXPECT_EQ(*stored, expected);
}

TEST_F(StyleCatalogueTest, DefaultStylesComeFirstByNumber) {
    // The first element spells out std::pair so that the type of the list can be deduced; the
    // others follow it. The styles get the numbers 1 to 4 in this order, with 2 and 4 as defaults.
    for (auto [name, def] : {std::pair{"一", false}, {"二", true}, {"三", false}, {"四", true}})
        ASSERT_TRUE(add(0, QString::fromUtf8(name), def).ok());
    QStringList order;
    for (const auto& r : ofType(0)) order << r.stylename;
    EXPECT_EQ(order, (QStringList{"二", "四", "一", "三"}));
}

// The program folder the build makes: one default style of each type in the catalogue, its
// template the sample of its type in "Print", so a new installation prints a receipt at once.
TEST(ShippedStylesTest, OneDefaultStyleOfEachTypeWithItsSampleInPrint) {
    // Opens the catalogue in the build's output folder under its own connection name, not the
    // temporary one of the fixture.
    LocalDbConnection conn(LocalDb::PrintCfg, QStringLiteral(QV_BIN_DIR "/cltprintcfg.mdb"), QStringLiteral("shipped"));
    ASSERT_TRUE(conn.open());
    std::vector<PrintCfgRow> rows;
    ASSERT_TRUE(ReadPrintCfgPickList(conn, rows));
    // Stops here on any other count, because the loop reads rows 0 to 2 by index. The pick list
    // must also come in type order, as row t is expected to be of type t.
    ASSERT_EQ(rows.size(), 3u);
    for (int t = 0; t < 3; ++t) {
        const PrintCfgRow& r = rows[static_cast<size_t>(t)];
        EXPECT_EQ(r.flag1, 0);
        EXPECT_EQ(r.flag2, t);
        EXPECT_EQ(r.curno, 1);
        EXPECT_EQ(r.qty, 2);
        EXPECT_TRUE(r.defaultStyle);
        EXPECT_EQ(r.defaultName, StyleTypeName(t));
        EXPECT_EQ(r.printFile, StyleFileName(0, t, 1));
        EXPECT_FALSE(r.postdatetime) << "never uploaded: the home page offers the server's copy";
        std::vector<PrintCfgRow> ofType;
        ASSERT_TRUE(ReadPrintCfgByType(conn, 0, t, ofType));
        // Asks for the type by itself as well, so that a second, non-default style of the same
        // type would be noticed.
        EXPECT_EQ(ofType.size(), 1u);
        QFile shipped(QStringLiteral(QV_BIN_DIR "/Print/") + r.printFile);
        QFile sample(QStringLiteral(QV_BIN_DIR "/Print_bak/") + SampleFileName(0, t));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << r.printFile.toStdString();
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        // Compares the bytes and not just the sizes, so the template in "Print" has to be an exact
        // copy of its type's sample.
        EXPECT_EQ(shipped.readAll(), sample.readAll()) << r.printFile.toStdString();
    }
}

}  // namespace
