/*
 * Builds the home page from a template and database rows and writes it as a GBK file. Table rows
 * become notices and counts, NoticeListHtml renders the notices, FillHomePage puts both into the
 * template, and MarkUnavailableLinks greys links without a live command. Marking has to follow
 * filling if the notice links are to be covered. Titles and authors pass through HtmlText, which
 * also writes characters that GBK lacks as numeric references, so they survive the final encoding.
 */
#include "client/shell/home/HomePageBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "client/platform/model/CellRead.h"
#include "client/platform/system/WholeFile.h"
#include "common/text/GbkText.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

bool FitsGbk(char32_t c) {
    // ASCII returns early because the test below takes "?" as the sign of a failed conversion, and
    // a real question mark would look the same.
    if (c < 0x80) return true;
    const QString one = QString::fromUcs4(&c, 1);
    return Utf8ToGbk(one.toStdString()) != "?";
}

}  // namespace

QString HtmlText(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    // Going by code points keeps a surrogate pair together, so U+1F600, which GBK lacks, becomes
    // one reference with the number 128512.
    for (char32_t c : text.toUcs4()) {
        switch (c) {
            case '&': out += QStringLiteral("&amp;"); break;
            case '<': out += QStringLiteral("&lt;"); break;
            case '>': out += QStringLiteral("&gt;"); break;
            case '"': out += QStringLiteral("&quot;"); break;
            case '\'': out += QStringLiteral("&#39;"); break;
            default:
                if (c < 0x20 && c != '\t') out += u' ';  // a line break inside a title stays on its line
                else if (FitsGbk(c)) out += QString::fromUcs4(&c, 1);
                else out += QStringLiteral("&#%1;").arg(static_cast<uint>(c));
        }
    }
    return out;
}

// A closed table gives an empty list. A missing "opdate" column, or a value that is neither a date
// nor text that parses as one, leaves the issue time invalid, and the notice is still listed.
std::vector<HomeNotice> NoticesFromTable(const MemTable& table) {
    std::vector<HomeNotice> out;
    if (!table.isOpen()) return out;
    const int opdate = table.fieldIndex("opdate");
    for (int r = 0; r < table.recordCount(); ++r) {
        HomeNotice n;
        n.id = CellInt(table, r, "callboardid");
        n.title = CellText(table, r, "title");
        n.author = CellText(table, r, "by_op");
        if (opdate >= 0) {
            const Value& v = table.valueAt(r, opdate);
            std::optional<DateTime> dt;
            // The column may hold a real date or its text, so both forms are tried.
            if (auto* d = std::get_if<DateTime>(&v)) dt = *d;
            else if (auto* s = std::get_if<std::string>(&v)) dt = ParseDateTime(*s);
            if (dt)
                n.issued = QDateTime(QDate(dt->year(), dt->month(), dt->day()),
                                     QTime(dt->hour(), dt->minute(), dt->second()));
        }
        out.push_back(std::move(n));
    }
    return out;
}

// No value, as opposed to all zeros, tells the caller that there was no row to read.
std::optional<HomeWarnCounts> WarnCountsFromTable(const MemTable& table) {
    if (!table.isOpen() || table.recordCount() == 0) return std::nullopt;
    // The table's current record is read, or the first when the table has no current one.
    const int row = table.recNo() >= 0 ? table.recNo() : 0;
    HomeWarnCounts c;
    c.arrears = CellFloat(table, row, "t_qkamt");
    c.deposits = CellFloat(table, row, "t_yjamt");
    c.prepaid = CellFloat(table, row, "t_ysamt");
    c.owners = CellInt(table, row, "yzcnt");
    c.charges = CellInt(table, row, "sfcnt");
    c.contracts = CellInt(table, row, "htcnt");
    c.birthdays = CellInt(table, row, "srcnt");
    return c;
}

QString NoticeListHtml(const std::vector<HomeNotice>& notices) {
    // The placeholder entry carries key 0, which HomeLinkActionOf refuses, so clicking it opens
    // nothing.
    if (notices.empty())
        return QStringLiteral("<li><a href=\"ShowForm_NBGG0\" title=\"暂无内部公告\">暂无内部公告！</a></li>");
    QString out;
    int number = 0;
    for (const HomeNotice& n : notices) {
        const QString when = n.issued.isValid() ? n.issued.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
        // All five values go in with a single arg call, which does not scan inserted text again: a
        // title containing "%4" is shown as it is. Chained calls would replace it. The id becomes
        // the link's key, while the running number, from 1, is only for display.
        out += QStringLiteral("<li><a href=\"ShowForm_NBGG%1\" title=\"点击查看详细内容\">%2、%3(%4 发布于 %5)</a></li>")
                   .arg(QString::number(n.id), QString::number(++number), HtmlText(n.title), HtmlText(n.author),
                        when);
    }
    return out;
}

QString GeneralNumber(double value) { return QString::fromStdString(FormatGeneral(value, 15)); }

// Each placeholder is replaced wherever it occurs, so a template may repeat or omit one. A count
// of 3 appears as "(3)". The notice list goes in unescaped, so its texts must have been escaped
// before.
QString FillHomePage(const QString& pageTemplate, const QString& noticeHtml, int styleUpdateCount,
                     const HomeWarnCounts& counts) {
    const auto inParens = [](const QString& s) { return u'(' + s + u')'; };
    QString page = pageTemplate;
    // The counts go in before the notices, so a title that happens to read
    // "$xt_warn2$" is shown as typed and not taken for a placeholder.
    page.replace(QStringLiteral("$xt_warn1$"), inParens(QString::number(styleUpdateCount)));
    page.replace(QStringLiteral("$xt_warn2$"), inParens(GeneralNumber(counts.arrears)));
    page.replace(QStringLiteral("$xt_warn3$"), inParens(GeneralNumber(counts.deposits)));
    page.replace(QStringLiteral("$xt_warn4$"), inParens(GeneralNumber(counts.prepaid)));
    page.replace(QStringLiteral("$xt_warn5$"), inParens(QString::number(counts.owners)));
    page.replace(QStringLiteral("$xt_warn6$"), inParens(QString::number(counts.charges)));
    page.replace(QStringLiteral("$xt_warn7$"), inParens(QString::number(counts.contracts)));
    page.replace(QStringLiteral("$xt_warn8$"), inParens(QString::number(counts.birthdays)));
    page.replace(QStringLiteral("$nbgg$"), noticeHtml);
    return page;
}

// Copies the page piece by piece and rewrites the opening of each link whose name isLive refuses,
// adding the class "off" and taking it out of the tab order. The address stays in place, so a
// click still arrives as a navigation. Only anchors written exactly like the search text, with
// href first, are seen; NoticeListHtml writes its links in that form.
QString MarkUnavailableLinks(const QString& page, const std::function<bool(const QString& linkName)>& isLive) {
    static const QString opening = QStringLiteral("<a href=\"");
    QString out;
    out.reserve(page.size() + 256);
    qsizetype from = 0;
    for (qsizetype at = page.indexOf(opening); at >= 0; at = page.indexOf(opening, from)) {
        const qsizetype nameStart = at + opening.size();
        const qsizetype nameEnd = page.indexOf(u'"', nameStart);
        // Without a closing quote there is no name to judge; the rest of the page is then copied
        // unchanged after the loop.
        if (nameEnd < 0) break;
        out += QStringView(page).mid(from, at - from);
        const QString name = page.mid(nameStart, nameEnd - nameStart);
        out += isLive(name) ? opening : QStringLiteral("<a class=\"off\" tabindex=\"-1\" href=\"");
        out += name;
        // The next piece starts at the closing quote, which has not been copied yet.
        from = nameEnd;
    }
    out += QStringView(page).mid(from);
    return out;
}

QByteArray HomePageBytes(const QString& page) { return QByteArray::fromStdString(Utf8ToGbk(page.toStdString())); }

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure before
// that leaves an earlier page intact. A folder that could not be made shows up as a failed open.
bool WriteHomePageFile(const QString& path, const QString& page, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = HomePageBytes(page);
    // The order matters: a short write ends the chain before the commit, so a cut-off page does
    // not replace the old one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !CommitWhole(file)) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace qv
