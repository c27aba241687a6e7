/*
 * Checks how the client's settings file is read and written, and how single values are taken from
 * it. The tests that need a file make it in a temporary folder of their own. WriteAll lays down a
 * known text, the code under test loads or changes it, and the result is compared as whole text,
 * through a second reader or as loaded settings.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "client/shell/startup/ClientSettings.h"
#include "client/shell/startup/IniFile.h"

using namespace qv;

namespace {
// A file that cannot be opened reads as empty text, so it shows up as a failed comparison.
QString ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
// The file is flushed and closed when f goes out of scope, so a caller can load it right away.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

TEST(IniFile, ChangingAValueKeepsCommentsOrderAndOtherSections) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    WriteAll(path, "; 客户端设置\n[Other]\n; 记住的登陆\ndbid=0\nmakerweburl=\n\n[Extra]\nkey=1\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // Three cases: a known key changes where it stands, a new key joins the end of its section
    // before the blank line, whatever the case of the section's name, and a new section goes last.
    ini.setValue(QStringLiteral("Other"), QStringLiteral("dbid"), QStringLiteral("7"));
    ini.setValue(QStringLiteral("other"), QStringLiteral("dbname"), QStringLiteral("演示账套"));
    ini.setValue(QStringLiteral("New"), QStringLiteral("a"), QStringLiteral("b"));
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(ReadAll(path), QStringLiteral("; 客户端设置\n[Other]\n; 记住的登陆\ndbid=7\nmakerweburl=\ndbname=演示账套\n\n"
                                            "[Extra]\nkey=1\n\n[New]\na=b\n"));
}

TEST(IniFile, ValuesWithSpecialCharactersReadBackHereAndInQSettings) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    const QStringList values = {QStringLiteral("  两端有空格 "), QStringLiteral("a\"b\\c"), QStringLiteral("x;y#z"),
                                QStringLiteral("k=v"), QStringLiteral("QV1:ab+/c=="), QString()};
    IniFile ini;
    for (int i = 0; i < values.size(); ++i) ini.setValue(QStringLiteral("Other"), QStringLiteral("k%1").arg(i), values[i]);
    // A value has to fit on one line, so carriage return and line feed each become a space, which
    // gives the two spaces expected below.
    ini.setValue(QStringLiteral("Other"), QStringLiteral("multi"), QStringLiteral("行一\r\n行二"));
    ASSERT_TRUE(ini.save(path));
    IniFile back;
    ASSERT_TRUE(back.load(path));
    // Qt's own reader is the second opinion on the quoting and escaping. It opens the file after
    // the save, so it sees the finished text.
    QSettings qs(path, QSettings::IniFormat);
    for (int i = 0; i < values.size(); ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        EXPECT_EQ(back.value(QStringLiteral("OTHER"), key), values[i]) << i;
        EXPECT_EQ(qs.value(QStringLiteral("Other/") + key).toString(), values[i]) << i;
    }
    EXPECT_EQ(back.value(QStringLiteral("Other"), QStringLiteral("multi")), QStringLiteral("行一  行二"));
    EXPECT_EQ(back.value(QStringLiteral("Other"), QStringLiteral("missing"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(IniFile, WholeNumbers) {
    int v = 99;
    EXPECT_TRUE(ParseWholeNumber(QStringLiteral(" -1 "), &v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(ParseWholeNumber(QStringLiteral("+12"), &v));
    EXPECT_EQ(v, 12);
    for (const char* bad : {"", "yes", "1.5", "0x10", "2e3", "12abc"}) {
        // 99 is a marker: a refused text must leave the caller's number untouched.
        v = 99;
        EXPECT_FALSE(ParseWholeNumber(QString::fromLatin1(bad), &v)) << bad;
        EXPECT_EQ(v, 99);
    }
}

TEST(ClientSettings, ConnectCredentialsAreSettingsWithTheShippedDefaults) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    // No file exists yet, so both values are the defaults.
    ConnectCredentials none = LoadConnectCredentials(path);
    EXPECT_EQ(none.user, QStringLiteral("Iftcbt_Jqtdw"));
    EXPECT_EQ(none.password, QStringLiteral("Tab_Visit478"));
    // The defaults apply value by value: the user name is taken from the file, while the empty
    // password falls back.
    WriteAll(path, "[Other]\ndsauthuser=office\ndsauthpassword=\n");
    ConnectCredentials set = LoadConnectCredentials(path);
    EXPECT_EQ(set.user, QStringLiteral("office"));
    EXPECT_EQ(set.password, QStringLiteral("Tab_Visit478"));
}
