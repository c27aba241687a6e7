// The home page's text: notices, counts, escaping, the page file in GBK and
// the pictures the template shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/text/GbkText.h"
#include "client/shell/home/HomePageBuilder.h"
#include "tests/client/shell/home/HomeTestSupport.h"

using namespace qv;
using hometest::Fill;
using hometest::TableSpec;

namespace {

// Checks the text of the home page from the tables to the bytes of its file, with no server or
// window. Notice rows become list items and the count row becomes a struct, FillHomePage puts both
// into the template, and WriteHomePageFile stores the result in GBK. MarkUnavailableLinks then
// works on the finished page text. The two sample tables here feed most of the tests through the
// local Fill, which needs a row of counts.
const TableSpec kNotices{hometest::kNoticeFields,
                         {{"物业费调整通知", "张会计", "2024-03-01 09:05:30", "9"},
                          {"停水<今晚>&明早", "李\"主管\"", "2024-02-27 18:00:00", "7"}}};

// The values follow the order of kWarnCountFields: three amounts, then yzcnt 3, sfcnt 12, htcnt 0
// and srcnt 1. A mixed-up column therefore shows as a wrong number beside a caption.
const TableSpec kCounts{hometest::kWarnCountFields, {{"1234.5", "0", "-20", "3", "12", "0", "1"}}};

// Takes the tables through the whole chain to a finished page. The counts are dereferenced
// unchecked, so the counts table must have a row; the notices may be empty.
QString Fill(const TableSpec& notices, const TableSpec& counts, int styles) {
    MemTable n, c;
    hometest::Fill(n, notices);
    hometest::Fill(c, counts);
    return FillHomePage(HomePageTemplate(), NoticeListHtml(NoticesFromTable(n)), styles, *WarnCountsFromTable(c));
}

// The text of the eight reminder links as the page shows them: caption and value.
QStringList ReminderTexts(const QString& page) {
    // Captures the link name, the caption, the colour class and the bracketed value, in that
    // order. Menu and notice links have no such span and are passed over.
    static const QRegularExpression re(
        QString::fromUtf8(R"re(<li><a href="(ShowForm_[A-Z]+)">([^<]+)<span class="(\w+)"><b>([^<]*)</b></span></a></li>)re"));
    QStringList out;
    for (auto it = re.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        // Puts the value before the colour, for example "ShowForm_SFTX 收费提醒(12) green".
        out << m.captured(1) + u' ' + m.captured(2) + m.captured(4) + u' ' + m.captured(3);
    }
    return out;
}

}  // namespace

TEST(HomePageBuilder, NoticesNewestFirstNumberedAndLinkedByKey) {
    const QString page = Fill(kNotices, kCounts, 0);
    // The number before the title is the place in the list, the one in the link is callboardid:
    // item 1 links to key 9. The time loses its seconds, 09:05:30 becoming 09:05.
    const int nine = page.indexOf(QStringLiteral(
        "<a href=\"ShowForm_NBGG9\" title=\"点击查看详细内容\">1、物业费调整通知(张会计 发布于 2024-03-01 09:05)</a>"));
    const int seven = page.indexOf(QStringLiteral("<a href=\"ShowForm_NBGG7\" title=\"点击查看详细内容\">2、"));
    ASSERT_GE(nine, 0) << page.toStdString();
    // Also fails when the second item is missing, since -1 is not greater than an index of at
    // least 0.
    ASSERT_GT(seven, nine);
    // Titles and authors are text, never markup.
    EXPECT_TRUE(page.contains(QStringLiteral("2、停水&lt;今晚&gt;&amp;明早(李&quot;主管&quot; 发布于 2024-02-27 18:00)")));
    EXPECT_FALSE(page.contains(QStringLiteral("<今晚>")));
    EXPECT_FALSE(page.contains(QStringLiteral("暂无内部公告")));
}

TEST(HomePageBuilder, NoNoticeGivesTheOneItemThatOpensNothing) {
    // A table never filled stays closed and stands for a failed read; a filled one without rows is
    // open but empty. Both must give the same single item, whose key 0 the link dispatcher turns
    // into nothing.
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "read failed" : "nothing valid today");
        MemTable n;
        if (!closed) Fill(n, TableSpec{kNotices.fields, {}});
        EXPECT_EQ(NoticeListHtml(NoticesFromTable(n)),
                  QStringLiteral("<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>"));
    }
}

TEST(HomePageBuilder, CountsAndBalancesInTheirPlaces) {
    const QString page = Fill(TableSpec{kNotices.fields, {}}, kCounts, 2);
    // Comparing the whole list fixes the order, the colours and the number of reminders together.
    // A zero is shown as (0) and a negative balance keeps its sign.
    EXPECT_EQ(ReminderTexts(page), (QStringList{
                                       "ShowForm_DYYS 需更新打印样式(2) dark",
                                       "ShowForm_DQQK 当前欠款(1234.5) red",
                                       "ShowForm_YJYE 押金余额(0) red",
                                       "ShowForm_YSYE 预收余额(-20) red",
                                       "ShowForm_YZTX 业主提醒(3) green",
                                       "ShowForm_SFTX 收费提醒(12) green",
                                       "ShowForm_HTTX 合同提醒(0) green",
                                       "ShowForm_SRTX 生日提醒(1) deeppink",
                                   }));
    // No placeholder of the template may be left in a finished page.
    EXPECT_FALSE(page.contains(QStringLiteral("$xt_warn")));
    EXPECT_FALSE(page.contains(QStringLiteral("$nbgg$")));
}

TEST(HomePageBuilder, GeneralNumberForm) {
    // The sum 0.1 + 0.2 is slightly more than 0.3 as a double and must not show its tail, yet the
    // 14 digits of 123456789012.34 must all stay. A large value takes a capital E without a plus
    // sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {1234.5, "1234.5"}, {-20, "-20"}, {0.1 + 0.2, "0.3"}, {123456789012.34, "123456789012.34"},
        {1e20, "1E20"}};
    for (auto [v, text] : cases) EXPECT_EQ(GeneralNumber(v), QString::fromLatin1(text)) << v;
}

TEST(HomePageBuilder, TitlesAreShownAsTyped) {
    // The first title looks like the template's own placeholders. It stays as typed only if text
    // already put into the page is not searched for placeholders again.
    const TableSpec odd{kNotices.fields,
                        {{"$xt_warn2$ 与 $nbgg$", "王五", "2024-03-01 08:00:00", "3"},
                         {"表情😀与'引号'", "A&B", "2024-03-01 08:00:00", "2"}}};
    const QString page = Fill(odd, kCounts, 0);
    EXPECT_TRUE(page.contains(QStringLiteral("1、$xt_warn2$ 与 $nbgg$(王五")));
    // A character GBK cannot hold stays a character reference, so the GBK file loses nothing.
    EXPECT_TRUE(page.contains(QStringLiteral("2、表情&#128512;与&#39;引号&#39;(A&amp;B")));
}

TEST(HomePageBuilder, WarnCountsNeedTheirRow) {
    // The first table is left closed, the second is open without a row; both give no counts, which
    // differs from a row of zeros.
    MemTable closed, empty, one;
    Fill(empty, TableSpec{kCounts.fields, {}});
    Fill(one, kCounts);
    EXPECT_FALSE(WarnCountsFromTable(closed));
    EXPECT_FALSE(WarnCountsFromTable(empty));
    const auto c = WarnCountsFromTable(one);
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->arrears, 1234.5);
    // charges comes from sfcnt and birthdays from srcnt.
    EXPECT_EQ(c->charges, 12);
    EXPECT_EQ(c->birthdays, 1);
}

TEST(HomePageBuilder, PageFileIsGbkWithoutMarkAndWrittenAnew) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Navigator/index.html"));
    const QString page = Fill(kNotices, kCounts, 1);
    ASSERT_TRUE(WriteHomePageFile(path, page));  // the folder is made
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // QFile refuses to open a file that is already open, so it is closed here for the second read
    // below.
    f.close();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("charset=gb2312"));
    // Decoding the bytes gives back the very same text, so no character was lost on the way into
    // GBK.
    EXPECT_EQ(QString::fromStdString(GbkToUtf8(bytes.toStdString())), page);
    EXPECT_EQ(bytes, HomePageBytes(page));
    EXPECT_GE(bytes.indexOf("\xd2\xb5\xd6\xf7"), 0);  // 业主 in GBK
    EXPECT_EQ(bytes.indexOf("业主"), -1);                // and not in UTF-8

    // This page is shorter than the first, so bytes left over from the old file would break the
    // comparison.
    const QString second = Fill(TableSpec{kNotices.fields, {}}, kCounts, 0);
    ASSERT_TRUE(WriteHomePageFile(path, second));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), HomePageBytes(second));
}

TEST(HomePageBuilder, AFileThatCannotBeWrittenKeepsTheOldPage) {
    QTemporaryDir dir;
    // "Navigator" is a file here, so nothing can be written below it.
    QFile blocker(dir.filePath(QStringLiteral("Navigator")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    QString error;
    // The folder cannot be made where a file has its name, so the write returns false and the
    // reason comes back through the last argument.
    EXPECT_FALSE(WriteHomePageFile(dir.filePath(QStringLiteral("Navigator/index.html")), QStringLiteral("<html>"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(HomePageBuilder, TemplateShowsOnlyShippedFilesAndEveryLink) {
    const QString t = HomePageTemplate();
    for (const char* must : {"<title>无标题文档</title>", "href=\"navigator.css\"", "src=\"navigator.js\"",
                             "id=\"mainTable\"", "setFullHeight(\"mainTable\")", "scroll=\"no\"",
                             "id=\"noticeScroll\"", "height:260px", "scrollNotices(\"noticeScroll\")", ">内部公告<",
                             ">系统提醒<"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(must))) << must;
    static const QRegularExpression src(QString::fromUtf8(R"re(src="images/([^"]+)")re"));
    QStringList shown;
    for (auto it = src.globalMatch(t); it.hasNext();) shown << it.next().captured(1);
    // A picture may stand in the template several times. Duplicates are dropped only on this side,
    // so HomePagePictures must name each picture once.
    shown.removeDuplicates();
    QStringList listed;
    for (const QString& p : HomePagePictures()) listed << p;
    shown.sort();
    listed.sort();
    EXPECT_EQ(shown, listed);
    const QDir shipped(QStringLiteral(QV_SOURCE_DIR "/resources/Navigator"));
    for (const QString& p : listed) EXPECT_TRUE(shipped.exists(QStringLiteral("images/") + p)) << p.toStdString();
    EXPECT_TRUE(shipped.exists(QStringLiteral("navigator.css")));
    EXPECT_TRUE(shipped.exists(QStringLiteral("navigator.js")));
    EXPECT_FALSE(shipped.exists(QStringLiteral("index.html"))) << "the page is written by the program, not shipped";

    static const QRegularExpression link(QString::fromUtf8(R"re(href="(ShowForm_\w+)")re"));
    QStringList links;
    for (auto it = link.globalMatch(t); it.hasNext();) links << it.next().captured(1);
    // The links are compared in the order they stand in the template. No notice link is among
    // them, as those come in only when the page is filled.
    EXPECT_EQ(links, (QStringList{"ShowForm_SFXM", "ShowForm_PLDRSJ", "ShowForm_XTSZ", "ShowForm_SJKD", "ShowForm_SJCX",
                                  "ShowForm_SJMXTJ", "ShowForm_WDSZ", "ShowForm_YZML", "ShowForm_SJHZTJ", "ShowForm_DYPZ",
                                  "ShowForm_DYYS", "ShowForm_DQQK", "ShowForm_YJYE", "ShowForm_YSYE", "ShowForm_YZTX",
                                  "ShowForm_SFTX", "ShowForm_HTTX", "ShowForm_SRTX"}));
    // The script functions the template calls exist in the shipped script.
    QFile js(shipped.filePath(QStringLiteral("navigator.js")));
    ASSERT_TRUE(js.open(QIODevice::ReadOnly));
    const QByteArray script = js.readAll();
    EXPECT_TRUE(script.contains("function changeImageState("));
    EXPECT_TRUE(script.contains("function setFullHeight("));
    // And the template holds nothing its GBK file could not.
    EXPECT_EQ(QString::fromStdString(GbkToUtf8(HomePageBytes(t).toStdString())), t);
}

TEST(HomePageBuilder, LinksThatOpenNothingYetAreMarkedOff) {
    const QString page = Fill(kNotices, kCounts, 0);
    // The function answers whether a link can be opened; when it says yes to each, the page must
    // come back unchanged.
    EXPECT_EQ(MarkUnavailableLinks(page, [](const QString&) { return true; }), page);
    // Here the menu link ShowForm_SFXM and the notice links are refused. The function is given the
    // bare link name, so notices are matched by their beginning.
    const QString marked = MarkUnavailableLinks(page, [](const QString& name) {
        return name != QLatin1String("ShowForm_SFXM") && !name.startsWith(QLatin1String("ShowForm_NBGG"));
    });
    EXPECT_TRUE(marked.contains(QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\"ShowForm_SFXM\"")));
    EXPECT_TRUE(marked.contains(QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\"ShowForm_NBGG9\"")));
    EXPECT_TRUE(marked.contains(QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\"ShowForm_NBGG7\"")));
    EXPECT_TRUE(marked.contains(QStringLiteral("<a href=\"ShowForm_XTSZ\"")));
    EXPECT_TRUE(marked.contains(QStringLiteral("<a href=\"ShowForm_SRTX\"")));
    // Only the opening tags change; everything else stays as it was.
    QString unmarked = marked;
    unmarked.replace(QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\""), QStringLiteral("<a href=\""));
    // Taking the added attributes out again must give the first page exactly.
    EXPECT_EQ(unmarked, page);
}
