// The print style window's file operations: export, restore from the sample
// (a failed write keeps the old template), delete (the row first), and the
// upload's body.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleFiles.h"
#include "client/charging/printstyles/StyleSave.h"
#include "tests/client/charging/printstyles/StyleFolder.h"
#include "tests/support/client/LockedFolder.h"

using namespace qv;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with known content also fails
// when the file is missing.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which must therefore be void. The QFile
// closes on return, so the bytes can be read back straight afterwards.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test starts with one saved receipt style named 甲 whose template has been changed since it
// was copied from the sample.
class StyleFilesTest : public StyleFolder {
protected:
    void SetUp() override {
        // The base comes first: conn() needs the data module and path() needs the temporary folder
        // that it prepares.
        StyleFolder::SetUp();
        ASSERT_TRUE(SaveNewStyle(conn(), 0, 0, {}, {QStringLiteral("甲"), {}, {}, true}, &row).ok());
        templ = path("Print/ss_receipt1.fr3");
        // Text unlike the sample's lets a test tell a kept template from a restored one.
        Write(templ, "edited template");
    }
    PrintCfgRow row;
    QString templ;
};

TEST_F(StyleFilesTest, ExportCopiesTheTemplate) {
    EXPECT_EQ(ExportStyleFile(row, path("out.fr3")), QStringLiteral("导出成功！"));
    EXPECT_EQ(ReadAll(path("out.fr3")), QByteArray("edited template"));
    EXPECT_EQ(ExportStyleFile(row, path("nosuch/out.fr3")), QStringLiteral("导出失败！"));
    PrintCfgRow unsafe = row;
    // Seen from "Print" this name leads to the catalogue's database, which does exist in the
    // program folder. The export therefore has to fail because of the name, not because of a
    // missing file.
    unsafe.printFile = QStringLiteral("../cltprintcfg.mdb");
    EXPECT_EQ(ExportStyleFile(unsafe, path("db.fr3")), QStringLiteral("导出失败！"));
    EXPECT_FALSE(QFileInfo::exists(path("db.fr3")));
}

TEST_F(StyleFilesTest, RestoreReplacesTheTemplateOnlyWhenTheSampleArrivedWhole) {
    // Read now, because the sample itself is removed further down.
    const QByteArray sample = ReadAll(path("Print_bak/Sample_Receipt.fr3"));
    {
        // The lock lasts only for this block; the restore that follows it has to be able to write
        // into the same folder.
        test::LockedFolder locked(path("Print"));
        ASSERT_TRUE(locked.locked());
        EXPECT_EQ(RestoreSampleFile(row), QStringLiteral("恢复失败！"));
    }
    EXPECT_EQ(ReadAll(templ), QByteArray("edited template")) << "the old template stays";
    // The template must be the only file in the folder, so a restore that fails may not leave a
    // partly written copy beside it.
    EXPECT_EQ(QDir(path("Print")).entryList(QDir::Files), QStringList{"ss_receipt1.fr3"}) << "no leftover";
    EXPECT_EQ(RestoreSampleFile(row), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ReadAll(templ), sample);
    QFile::remove(path("Print_bak/Sample_Receipt.fr3"));
    // A missing sample and a row without a file name each have their own message, different from
    // that of a failed write.
    EXPECT_EQ(RestoreSampleFile(row), QStringLiteral("报表文件不存在或丢失！"));
    PrintCfgRow noFile = row;
    noFile.printFile.clear();
    EXPECT_EQ(RestoreSampleFile(noFile), QStringLiteral("请选择您要恢复的报表！"));
}

// The same style is deleted twice, first with the catalogue unwritable and then normally. If the
// file went first, the failed attempt would leave a row that names a template no longer there.
TEST_F(StyleFilesTest, DeleteRemovesTheRowFirstAndTheFileOnlyAfterIt) {
    {
        // The catalogue cannot write its journal: the delete fails, the template stays.
        test::LockedFolder locked(dir_.path());
        ASSERT_TRUE(locked.locked());
        // DeleteStyle returns the error text, and an empty text means success.
        EXPECT_FALSE(DeleteStyle(conn(), row).isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(templ));
    std::optional<PrintCfgRow> stored;
    // The return value says only that the query ran; whether the row exists is told by the
    // optional. Both are checked, so a failed read cannot pass for a deleted row.
    ASSERT_TRUE(ReadPrintCfgById(conn(), row.recId, stored));
    EXPECT_TRUE(stored);
    EXPECT_EQ(DeleteStyle(conn(), row), QString());
    EXPECT_FALSE(QFileInfo::exists(templ));
    ASSERT_TRUE(ReadPrintCfgById(conn(), row.recId, stored));
    EXPECT_FALSE(stored);
}

TEST_F(StyleFilesTest, UploadBodyHasTheMembersInOrderAndBase64Lines) {
    // The body's last member, postop, is taken from this global and not from the row.
    gOperatorName = QStringLiteral("张三");
    QByteArray bytes;
    // The values 0 to 199 include a zero byte and bytes above 127, which would be lost or altered
    // if the data were handled as text.
    for (int i = 0; i < 200; ++i) bytes.append(char(i));
    row.mydefineName = QStringLiteral("（存根）");
    row.remark = QStringLiteral("说明");
    const Json body = UploadBody(row, bytes).json();
    std::vector<std::string> names;
    // The names are collected in the order the body yields them. A JSON type that sorts its keys
    // would put accountid before loginflag and fail here.
    for (auto it = body.begin(); it != body.end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, (std::vector<std::string>{"loginflag", "accountid", "opid", "stylename", "defaultname",
                                               "mydefinename", "printfile", "flag1", "flag2", "qty", "curno",
                                               "defaultstyle", "remark", "filedata", "postop"}));
    EXPECT_EQ(body["stylename"], "甲");
    EXPECT_EQ(body["defaultname"], "收据");
    EXPECT_EQ(body["printfile"], "ss_receipt1.fr3");
    EXPECT_EQ(body["qty"], "2");
    EXPECT_EQ(body["curno"], "1");
    // True is sent as "-1" and false as "0", both as texts, like the numbers above.
    EXPECT_EQ(body["defaultstyle"], "-1");
    EXPECT_EQ(body["postop"], "张三");
    const std::string data = body["filedata"];
    // 200 bytes: 268 characters, three full lines of 76 and one of 40.
    const std::string expected = QByteArray(bytes).toBase64().toStdString();
    // 200 bytes are 66 groups of three and a rest of two, so 67 groups of four characters: 67 * 4
    // = 268.
    ASSERT_EQ(expected.size(), 268u);
    // The line break stands between the lines only; none follows the last 40 characters.
    EXPECT_EQ(data, expected.substr(0, 76) + "\r\n" + expected.substr(76, 76) + "\r\n" + expected.substr(152, 76) +
                        "\r\n" + expected.substr(228));
    row.defaultStyle = false;
    EXPECT_EQ(UploadBody(row, bytes).json()["defaultstyle"], "0");
}

}  // namespace
