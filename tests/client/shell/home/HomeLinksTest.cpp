// The home page's link dispatcher: which navigation loads, which link runs what.
#include <gtest/gtest.h>

#include "client/shell/home/HomeLinks.h"

using namespace qv;

namespace {

// Checks how a link of the home page becomes an action, without a window or a web view.
// HomeLinkName cuts the name out of a path, HomeLinkActionOf maps the name to an action, and
// DecideHomeNavigation decides for a whole address whether the page loads or a link runs. Describe
// turns an action into one short text, so the tables below compare its kind and its argument at
// once.
QString Describe(const HomeLinkAction& a) {
    switch (a.kind) {
        case HomeLinkKind::Load: return QStringLiteral("load");
        case HomeLinkKind::Nothing: return QStringLiteral("nothing");
        case HomeLinkKind::RibbonCommand: return QStringLiteral("ribbon ") + a.component;
        case HomeLinkKind::WarnList: return QStringLiteral("warn %1").arg(a.warnKind);
        case HomeLinkKind::Notice: return QStringLiteral("notice ") + a.noticeKey;
        case HomeLinkKind::SyncStyles: return QStringLiteral("sync");
    }
    return {};
}

}  // namespace

TEST(HomeLinks, EveryLinkNameRunsItsCommand) {
    // Notice links are found by the part "ShowForm_NBGG" with digits up to the end of the name,
    // and the key comes out as a number: 007 gives 7, while 0 gives nothing. The other names must
    // match whole, so an added X makes ShowForm_SFXM unknown.
    const std::pair<const char*, const char*> cases[] = {
        {"ShowForm_SFXM", "ribbon B_B_ChargeList"},
        {"ShowForm_YZML", "ribbon B_B_HouseList"},
        {"ShowForm_SJKD", "ribbon B_Y_NewYmx"},
        {"ShowForm_PLDRSJ", "ribbon B_Y_Input_Bill"},
        {"ShowForm_SJCX", "ribbon dxBarLargeButton17"},
        {"ShowForm_SJMXTJ", "ribbon B_Y_BillMxTj"},
        {"ShowForm_SJHZTJ", "ribbon B_Y_BillHzTj"},
        {"ShowForm_XTSZ", "ribbon B_S_SysSet"},
        {"ShowForm_WDSZ", "ribbon B_T_Wdsz"},
        {"ShowForm_DYPZ", "ribbon B_T_Dypz"},
        {"ShowForm_SFTX", "warn 5"},
        {"ShowForm_HTTX", "warn 6"},
        {"ShowForm_SRTX", "warn 7"},
        {"ShowForm_YZTX", "warn 8"},
        {"ShowForm_NBGG9", "notice 9"},
        {"ShowForm_NBGG007", "notice 7"},
        {"xShowForm_NBGG12", "notice 12"},  // "contains", as the page's names are read
        {"ShowForm_NBGG0", "nothing"},      // the "暂无内部公告！" item
        {"ShowForm_NBGG", "nothing"},
        {"ShowForm_NBGG5 or 1=1", "nothing"},  // the key goes into a condition: digits only
        {"ShowForm_NBGG-3", "nothing"},
        {"ShowForm_DYYS", "sync"},
        {"ShowForm_DQQK", "nothing"},
        {"ShowForm_YJYE", "nothing"},
        {"ShowForm_YSYE", "nothing"},
        {"showform_sfxm", "nothing"},  // case-sensitive
        {"ShowForm_SFXMX", "nothing"},  // whole names
        {"", "nothing"},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(Describe(HomeLinkActionOf(QString::fromUtf8(name))), QString::fromUtf8(expected)) << name;
}

TEST(HomeLinks, LinkNameIsTheLastSegment) {
    EXPECT_EQ(HomeLinkName(QStringLiteral("/opt/q/Navigator/ShowForm_SJKD")), QStringLiteral("ShowForm_SJKD"));
    // Backslashes separate segments on every platform, and in the next case a colon does too:
    // "D:ShowForm_HTTX" gives the part after the drive letter.
    EXPECT_EQ(HomeLinkName(QStringLiteral("C:\\q\\Navigator\\ShowForm_SRTX")), QStringLiteral("ShowForm_SRTX"));
    EXPECT_EQ(HomeLinkName(QStringLiteral("D:ShowForm_HTTX")), QStringLiteral("ShowForm_HTTX"));
    EXPECT_EQ(HomeLinkName(QStringLiteral("ShowForm_YZTX")), QStringLiteral("ShowForm_YZTX"));
}

TEST(HomeLinks, OnlyThePageFileLoads) {
    const QString folder = QStringLiteral("/opt/q/Navigator");
    // A page loads only as a local file in the given folder itself; "..", and a folder whose name
    // merely begins the same, are turned down. For a link name the host plays no part: the https
    // address ending in ShowForm_SJKD still gives its ribbon command, and nothing is fetched from
    // there.
    const std::pair<QUrl, const char*> cases[] = {
        {QUrl::fromLocalFile(folder + QStringLiteral("/index.html")), "load"},
        {QUrl::fromLocalFile(folder + QStringLiteral("/ShowForm_SJKD")), "ribbon B_Y_NewYmx"},
        {QUrl::fromLocalFile(folder + QStringLiteral("/ShowForm_NBGG7")), "notice 7"},
        {QUrl(QStringLiteral("about:blank")), "nothing"},
        // A name with "html" loads only from the page's own folder.
        {QUrl(QStringLiteral("http://example.com/index.html")), "nothing"},
        {QUrl(QStringLiteral("https://example.com/ShowForm_SJKD")), "ribbon B_Y_NewYmx"},
        {QUrl::fromLocalFile(QStringLiteral("/etc/index.html")), "nothing"},
        {QUrl::fromLocalFile(folder + QStringLiteral("/../secret.html")), "nothing"},
        {QUrl::fromLocalFile(QStringLiteral("/opt/q/NavigatorX/index.html")), "nothing"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(Describe(DecideHomeNavigation(url, folder)), QString::fromUtf8(expected)) << url.toString().toStdString();
    EXPECT_EQ(HomeLinkComponent(QStringLiteral("ShowForm_DYPZ")), QStringLiteral("B_T_Dypz"));
    // A reminder link opens a list and has no ribbon command, so its component is empty.
    EXPECT_EQ(HomeLinkComponent(QStringLiteral("ShowForm_SRTX")), QString());
}
