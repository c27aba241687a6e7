#pragma once
// The home page's text: the template the window carries, the notice list
// and the reminder counts filled into its placeholders, and the page file
// written in the page's own code page. No widgets: the window calls these
// from its load job's synchronised step.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

class MemTable;

// A notice valid today, as the home page reads it from "v_oa_callboard".
struct HomeNotice {
    int64_t id = 0;      // callboardid
    QString title;
    QString author;      // by_op
    QDateTime issued;    // opdate
};

// The one row of "XT_Warn/".
struct HomeWarnCounts {
    double arrears = 0;    // t_qkamt
    double deposits = 0;   // t_yjamt
    double prepaid = 0;    // t_ysamt
    int64_t owners = 0;    // yzcnt
    int64_t charges = 0;   // sfcnt
    int64_t contracts = 0; // htcnt
    int64_t birthdays = 0; // srcnt
};

// The page template (HTML, declared gb2312) with the placeholders "$nbgg$"
// and "$xt_warn1$" to "$xt_warn8$". Compiled into the program; never changed.
const QString& HomePageTemplate();

// The names of the pictures under "images" that the template shows.
std::vector<QString> HomePagePictures();

// Text for an HTML element or attribute: & < > " ' as character references,
// and every character that the page's code page cannot hold as a numeric
// reference, so nothing is lost when the page is written in GBK.
QString HtmlText(const QString& text);

// The notice rows in the order read; a closed table gives none.
std::vector<HomeNotice> NoticesFromTable(const MemTable& table);
// The counts of the first row; nothing for a closed table or one without rows.
std::optional<HomeWarnCounts> WarnCountsFromTable(const MemTable& table);

// The list items that replace "$nbgg$": one "暂无内部公告！" item (link
// "ShowForm_NBGG0") without notices, else one numbered link per notice.
QString NoticeListHtml(const std::vector<HomeNotice>& notices);

// The general decimal form with up to 15 significant digits: 1234.5, 0, -20.
QString GeneralNumber(double value);

// The template with every placeholder replaced (case-sensitive, every occurrence).
QString FillHomePage(const QString& pageTemplate, const QString& noticeHtml, int styleUpdateCount,
                     const HomeWarnCounts& counts);

// Every link whose target cannot open anything yet (isLive false for its
// link name) gets the class "off": the page shows it greyed, it takes no
// clicks and the keyboard passes it by.
QString MarkUnavailableLinks(const QString& page, const std::function<bool(const QString& linkName)>& isLive);

// The page as GBK bytes, without a byte-order mark.
QByteArray HomePageBytes(const QString& page);
// Writes the page file anew (its folder is made when missing); false with the
// reason when it could not be written, and the old file is then left as it was.
bool WriteHomePageFile(const QString& path, const QString& page, QString* error = nullptr);

}  // namespace qv
