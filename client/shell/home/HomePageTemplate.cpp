// The home page template the window carries. The page is written in GBK next
// to its style sheet, script and pictures in "Navigator", so every address in
// it is relative to that folder.
#include "client/shell/home/HomePageBuilder.h"

namespace qv {

namespace {

// One shortcut cell: the icon (it grows while the mouse is over it) and its caption.
QString Shortcut(const char* link, const char* picture, const char* caption) {
    // All three arguments go through one arg call, so the replacement is a single pass: a "%"
    // inside a caption could not be taken for another marker, and %3 fills both the tooltip and
    // the visible caption. Link and picture names must be plain ASCII because they are read as
    // Latin-1; captions are read as UTF-8. The "%" of "11%" is followed by a quote, not a digit,
    // so arg leaves it alone.
    return QStringLiteral("<td width=\"11%\" align=\"center\"><a href=\"%1\" title=\"%3\">"
                          "<img class=\"menuImage\" src=\"images/%2\" onmouseover=\"changeImageState(this,1)\" "
                          "onmouseout=\"changeImageState(this,0)\"><br><span class=\"menuCaption3\">%3</span></a></td>")
        .arg(QString::fromLatin1(link), QString::fromLatin1(picture), QString::fromUtf8(caption));
}

// An arrow has no link and no mouse handlers; it takes up a whole cell of the same width as a
// shortcut, which keeps the columns lined up.
QString Arrow(const char* picture) {
    return QStringLiteral("<td width=\"11%\" align=\"center\"><img class=\"menuArrow\" src=\"images/%1\"></td>")
        .arg(QString::fromLatin1(picture));
}

// The non-breaking space gives the cell content, so an unused column still holds its 11% of the
// width.
QString Empty() { return QStringLiteral("<td width=\"11%\">&nbsp;</td>"); }

// The colspan has to equal the nine columns that Row writes; change both together.
QString Spacer() { return QStringLiteral("<tr><td colspan=\"9\" class=\"menuSpacer\"></td></tr>\n"); }

// A row of nine cells; cells not given stay empty.
QString Row(std::initializer_list<std::pair<int, QString>> cells) {
    // Cells are given as (column, html) with columns counted from 1. {{5, down}} yields four empty
    // cells, the arrow, then four empty cells. A column outside 1 to 9 is dropped without notice.
    QString out = QStringLiteral("<tr>");
    for (int column = 1; column <= 9; ++column) {
        QString cell = Empty();
        // The list is searched for each column, so its order does not matter; if a column is given
        // twice, the later entry wins.
        for (const auto& [at, html] : cells)
            if (at == column) cell = html;
        out += cell;
    }
    return out + QStringLiteral("</tr>\n");
}

// The number becomes part of a placeholder, not a value: n = 2 leaves "$xt_warn2$" in the page,
// which FillHomePage replaces later. The final "$" must stay directly after the number, or the
// placeholder no longer matches.
QString Reminder(const char* link, const char* caption, const char* colour, int n) {
    return QStringLiteral("<li><a href=\"%1\">%2<span class=\"%3\"><b>$xt_warn%4$</b></span></a></li>\n")
        .arg(QString::fromLatin1(link), QString::fromUtf8(caption), QString::fromLatin1(colour), QString::number(n));
}

// Joins the page from top to bottom: head, the shortcut grid on the left, then notices and
// reminders on the right. The long literals are appended without arg, so percentages such as "70%"
// need no care there.
QString BuildTemplate() {
    const QString down = Arrow("b_arrow_bottom.png");
    const QString right = Arrow("b_arrow_right.png");
    QString t;
    t += QStringLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
        "<html>\n<head>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
        "<title>无标题文档</title>\n"
        "<link href=\"navigator.css\" rel=\"stylesheet\" type=\"text/css\">\n"
        "<script type=\"text/javascript\" src=\"navigator.js\"></script>\n"
        "</head>\n"
        "<body scroll=\"no\" style=\"border:0px;overflow:hidden;\">\n"
        "<table id=\"mainTable\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n"
        "<td width=\"70%\" align=\"center\" valign=\"top\" style=\"padding-top:40px;\">\n"
        "<table class=\"menuTable\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n");
    // Columns 1 and 9 hold shortcuts outside the flow; column 5 starts the vertical chain that the
    // down arrows carry through the next two shortcut rows.
    t += Row({{1, Shortcut("ShowForm_SFXM", "sfxm.ico", "收费项目")},
              {5, Shortcut("ShowForm_PLDRSJ", "pldrsj.ico", "批量导入收据")},
              {9, Shortcut("ShowForm_XTSZ", "xtsz.ico", "系统设置")}});
    t += Spacer();
    t += Row({{5, down}});
    t += Spacer();
    // The horizontal chain runs through columns 3, 5 and 7 with arrows in 4 and 6, crossing the
    // vertical one in column 5. Moving a shortcut here means moving its arrows too.
    t += Row({{3, Shortcut("ShowForm_SJKD", "sjkd.ico", "收据开单")},
              {4, right},
              {5, Shortcut("ShowForm_SJCX", "sjcx.ico", "收据查询")},
              {6, right},
              {7, Shortcut("ShowForm_SJMXTJ", "sjmxtj.ico", "收据明细统计")},
              {9, Shortcut("ShowForm_WDSZ", "wdsz.ico", "我的设置")}});
    t += Spacer();
    t += Row({{5, down}});
    t += Spacer();
    t += Row({{1, Shortcut("ShowForm_YZML", "yzml.ico", "业主目录")},
              {5, Shortcut("ShowForm_SJHZTJ", "sjhztj.ico", "收据汇总统计")},
              {9, Shortcut("ShowForm_DYPZ", "dypz.ico", "打印配置")}});
    // "$nbgg$" stands directly inside the list element, so its replacement has to consist of list
    // items. The id "noticeScroll" is repeated in the script call at the end of the page.
    t += QStringLiteral(
        "</table>\n</td>\n"
        "<td class=\"TD_Report_Border\" valign=\"top\">\n"
        "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n"
        "<tr><td class=\"TD_Report_Title\">内部公告</td></tr>\n"
        "<tr><td>\n"
        // The notices scroll upwards as a marquee would, a line at a time (navigator.js).
        "<div id=\"noticeScroll\" class=\"noticeScroll\" style=\"height:260px;\">\n"
        "<ul style=\"list-style:none;margin:10px;padding:0;\">$nbgg$</ul>\n"
        "</div>\n"
        "</td></tr>\n"
        "<tr><td class=\"TD_Report_Title\">系统提醒</td></tr>\n"
        "<tr><td>&nbsp;</td></tr>\n"
        "<tr><td>\n<ul class=\"warnList\">\n");
    // The last argument is the placeholder number, and it differs from the kinds in WarnListLogic:
    // placeholder 5 is 业主提醒, while kind 5 there is 收费提醒.
    t += Reminder("ShowForm_DYYS", "需更新打印样式", "dark", 1);
    t += Reminder("ShowForm_DQQK", "当前欠款", "red", 2);
    t += Reminder("ShowForm_YJYE", "押金余额", "red", 3);
    t += Reminder("ShowForm_YSYE", "预收余额", "red", 4);
    t += Reminder("ShowForm_YZTX", "业主提醒", "green", 5);
    t += Reminder("ShowForm_SFTX", "收费提醒", "green", 6);
    t += Reminder("ShowForm_HTTX", "合同提醒", "green", 7);
    t += Reminder("ShowForm_SRTX", "生日提醒", "deeppink", 8);
    // The script call stands at the end of the body because both functions are given ids of
    // elements that must already have been parsed.
    t += QStringLiteral(
        "</ul>\n</td></tr>\n</table>\n"
        "</td>\n</tr>\n</table>\n"
        "<script type=\"text/javascript\">setFullHeight(\"mainTable\");scrollNotices(\"noticeScroll\");</script>\n"
        "</body>\n</html>\n");
    return t;
}

}  // namespace

// The text is built on the first call and kept until the program ends, so callers may hold the
// reference. Initialising a local static is thread-safe in C++.
const QString& HomePageTemplate() {
    static const QString text = BuildTemplate();
    return text;
}

// Kept by hand beside BuildTemplate: ten shortcut icons and two arrows. A picture added to or
// renamed in the template has to be changed here as well.
std::vector<QString> HomePagePictures() {
    return {QStringLiteral("sfxm.ico"),   QStringLiteral("pldrsj.ico"), QStringLiteral("xtsz.ico"),
            QStringLiteral("sjkd.ico"),   QStringLiteral("sjcx.ico"),   QStringLiteral("sjmxtj.ico"),
            QStringLiteral("wdsz.ico"),   QStringLiteral("yzml.ico"),   QStringLiteral("sjhztj.ico"),
            QStringLiteral("dypz.ico"),   QStringLiteral("b_arrow_bottom.png"), QStringLiteral("b_arrow_right.png")};
}

}  // namespace qv
