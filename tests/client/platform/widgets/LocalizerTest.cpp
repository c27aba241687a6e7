/*
 * Checks how texts from an ini file replace the built-in English ones in widgets and in Qt's own
 * dialogs, and how Windows font names resolve to installed fonts. The parser is tried alone first,
 * then through the Localizer, which looks for the file in a folder and switches the whole process
 * over. Because that state is shared, the fixture switches it off after each of its tests.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "client/platform/widgets/FontSubstitutes.h"
#include "client/platform/widgets/IniTexts.h"
#include "client/platform/widgets/Localizer.h"
#include "client/platform/widgets/PopupEdit.h"

using namespace qv;

namespace {

// A failed ASSERT leaves only this helper, and the calling test goes on. The file is closed, and
// so fully written, when f goes out of scope, before the caller activates it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The test files written here give no text for Cancel, so the result shows whether Qt's own
// translations are in use.
QString QtCancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

struct LocalizerFixture : ::testing::Test {
    QTemporaryDir dir;
    // TearDown runs even when an ASSERT has ended the test early, so Chinese texts cannot leak
    // into the next test.
    void TearDown() override { Localizer::instance().deactivate(); }
    QString ini() const { return dir.path() + QStringLiteral("/Res_DevChs.ini"); }
};

}  // namespace

TEST(IniTexts, ReadsSectionsKeysAndTexts) {
    IniTexts t;
    const QByteArray text =
        "\xEF\xBB\xBF; comment\r\n"
        "# another\r\n"
        "[Widgets]\r\n"
        "  PageStrip.Close =  关闭  \r\n"
        "Quoted=\"  留空  \"\r\n"
        "Escapes=第一行\\n第二行\\t制表\\\\尾\r\n"
        "Dup=旧\r\nDup=新\r\n"
        "\r\n"
        "[Qt/QPlatformTheme]\n"
        "&Yes=是(&Y)\n"
        "a\\=b=等号\n"
        "Empty=\n";
    // The file holds a\=b=等号: the backslash keeps the first equals sign in the key, and the second
    // divides key from value. Of the two Dup lines the later one wins.
    ASSERT_TRUE(t.parse(text).ok());
    EXPECT_EQ(t.sections(), QStringList({QStringLiteral("Widgets"), QStringLiteral("Qt/QPlatformTheme")}));
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Widgets", "PageStrip.Close", "关闭"},
        {"Widgets", "Quoted", "  留空  "},
        {"Widgets", "Escapes", "第一行\n第二行\t制表\\尾"},
        {"Widgets", "Dup", "新"},
        {"Qt/QPlatformTheme", "&Yes", "是(&Y)"},
        {"Qt/QPlatformTheme", "a=b", "等号"},
        {"Qt/QPlatformTheme", "Empty", ""},
    };
    // QString treats null and empty as equal, so the value alone could not tell the Empty key from
    // a missing one; contains settles that.
    for (const auto& c : cases) {
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.section), QString::fromUtf8(c.key))) << c.key;
        EXPECT_EQ(t.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
    }
    EXPECT_FALSE(t.contains(QStringLiteral("Widgets"), QStringLiteral("&Yes")));
    EXPECT_TRUE(t.value(QStringLiteral("Nope"), QStringLiteral("x")).isNull());
}

TEST(IniTexts, NamesTheFirstBadLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"key=value\n", "第1行：键值不在任何节中"},
        {"[Widgets]\nno equals sign\n", "第2行：缺少“=”"},
        {"[Widgets\n", "第1行：节名缺少“]”"},
        {"[ ]\n", "第1行：节名为空"},
        {"[Widgets]\n\n; fine\n =value\n", "第4行：键名为空"},
    };
    for (const auto& c : cases) {
        IniTexts t;
        const Status st = t.parse(QByteArray(c.text));
        EXPECT_FALSE(st.ok()) << c.text;
        EXPECT_EQ(st.message(), std::string(c.message)) << c.text;
        EXPECT_TRUE(t.isEmpty());
    }
}

TEST(IniTexts, ReadsGbkFiles) {
    // "[Widgets]\nPageStrip.Close=关闭" as a Windows editor would save it.
    IniTexts t;
    // The bytes B9 D8 and B1 D5 are the two characters in GBK. B9 cannot begin a character in
    // UTF-8, so the text has to be recognised as another encoding without a mark to tell it.
    ASSERT_TRUE(t.parse(QByteArray("[Widgets]\r\nPageStrip.Close=\xB9\xD8\xB1\xD5\r\n")).ok());
    EXPECT_EQ(t.value(QStringLiteral("Widgets"), QStringLiteral("PageStrip.Close")), QStringLiteral("关闭"));
}

TEST_F(LocalizerFixture, WithoutTheFileTheBuiltInTextsStay) {
    EXPECT_FALSE(Localizer::instance().activate(dir.path()));
    EXPECT_FALSE(Localizer::instance().isActive());
    EXPECT_EQ(Localizer::instance().localeId(), 0);
    EXPECT_EQ(WidgetText("PageStrip.Close", "Close"), QStringLiteral("Close"));
    EXPECT_EQ(QtCancel(), QStringLiteral("Cancel"));
}

TEST_F(LocalizerFixture, WithTheFileWidgetsAndQtDialogsSpeakChinese) {
    WriteFile(ini(), "[Widgets]\nPopupEdit.DropDown=打开下拉列表\n[Qt/QPlatformTheme]\nOK=好的\n");
    // Made before the switch on purpose: its tooltip starts in English and has to be changed in
    // place.
    PopupEdit edit;
    EXPECT_EQ(edit.dropDownAction()->toolTip(), QStringLiteral("Open the drop-down list"));

    ASSERT_TRUE(Localizer::instance().activate(dir.path()));
    EXPECT_EQ(Localizer::instance().localeId(), 2052);
    EXPECT_EQ(WidgetText("PopupEdit.DropDown", "Open the drop-down list"), QStringLiteral("打开下拉列表"));
    // A key the file lacks keeps its built-in text.
    EXPECT_EQ(WidgetText("PageStrip.Close", "Close"), QStringLiteral("Close"));
    // Qt's texts: the file first, then Qt's own Chinese translations.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("好的"));
    ASSERT_TRUE(Localizer::instance().qtTranslationsLoaded()) << "qt6-translations-l10n missing";
    EXPECT_EQ(QtCancel(), QStringLiteral("取消"));
    // Widgets that are already shown follow the switch.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(edit.dropDownAction()->toolTip(), QStringLiteral("打开下拉列表"));

    Localizer::instance().deactivate();
    // No event loop runs here, so the waiting LanguageChange events are delivered by hand; until
    // then the tooltip could still be the Chinese one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(QtCancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(edit.dropDownAction()->toolTip(), QStringLiteral("Open the drop-down list"));
}

TEST_F(LocalizerFixture, BrokenFileIsIgnored) {
    WriteFile(ini(), "[Widgets]\nPopupEdit.DropDown 打开\n");
    EXPECT_FALSE(Localizer::instance().activate(dir.path()));
    EXPECT_EQ(WidgetText("PopupEdit.DropDown", "Open"), QStringLiteral("Open"));
    EXPECT_EQ(QtCancel(), QStringLiteral("Cancel"));
    // activate gives only a yes or no; activateFile takes the full path and returns the reason.
    const Status st = Localizer::instance().activateFile(ini());
    EXPECT_EQ(st.message(), std::string("第2行：缺少“=”"));
}

TEST_F(LocalizerFixture, ShippedFileCarriesTheWidgetTexts) {
    const QString bin = QStringLiteral(QV_BIN_DIR);
    ASSERT_TRUE(QFile::exists(bin + QStringLiteral("/Res_DevChs.ini")));
    ASSERT_TRUE(Localizer::instance().activate(bin));
    // The fallback is a control character that no real text would equal, so getting it back means
    // the file lacks the key.
    for (const char* key : {"PageStrip.Close", "PopupEdit.DropDown"})
        EXPECT_NE(WidgetText(key, "\x01"), QStringLiteral("\x01")) << key;
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("是(&Y)"));
}

TEST(FontSubstitutes, WindowsNamesResolveToInstalledFonts) {
    const auto applied = InstallFontSubstitutes();
    for (const char* name : {"Tahoma", "宋体", "楷体", "Arial", "Microsoft YaHei UI"}) {
        const QString family = QString::fromUtf8(name);
        ASSERT_TRUE(applied.contains(family)) << name;
        // QFont repeats the name it was asked for, while QFontInfo tells the family really used.
        const QFontInfo info{QFont(family)};
        EXPECT_TRUE(applied.value(family).contains(info.family())) << name << " -> " << info.family().toStdString();
    }
    // The CJK face under whatever name the desktop's language lists it (文泉驿微米黑 in Chinese).
    const QString cjk = QFontInfo(QFont(QString::fromUtf8(kCjkFontFamily))).family();
    ASSERT_TRUE(QFontDatabase::hasFamily(cjk)) << cjk.toStdString();
    // Both sides are resolved names, so the comparison holds in whichever language the family is
    // listed. Tahoma, a Latin name, has to reach the same face.
    for (const char* name : {"宋体", "楷体", "黑体", "微软雅黑", "Microsoft YaHei UI", "Tahoma"})
        EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(name))).family(), cjk) << name;
}
