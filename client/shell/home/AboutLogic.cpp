/*
 * Builds the about dialog's strings from an ini file and version numbers, and works out which
 * ranges of the upgrade log get a colour or a link. No widget is touched: text goes in, and
 * strings or start and length pairs come out. UpdateLogSpans uses FindWholeWords to turn a line
 * into an offset in the whole text, then AddSpan to clip the run. Offsets count the characters of
 * the string passed in, so a caller must apply them to that same text.
 */
#include "client/shell/home/AboutLogic.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// A failed search hands in -1 and is dropped here, so callers pass the result of FindWholeWords
// unchecked. In a text of 200 characters the run 171, 83 is cut to length 29.
void AddSpan(std::vector<LogSpan>& out, int size, int start, int length, const QColor& color, bool bold) {
    if (start < 0 || start >= size) return;
    out.push_back(LogSpan{start, std::min(length, size - start), color, bold});
}

}  // namespace

QString AboutVersionText(double version, int clientBuild, int actDbVersion, int sysDbVersion) {
    return u'V' + FormatOneDecimal(version) + QStringLiteral("(Build") + QString::number(clientBuild) + u')' +
           QStringLiteral("[A") + QString::number(actDbVersion) + QStringLiteral("-S") +
           QString::number(sysDbVersion) + u']';
}

QString MakerContacts::qqLink() const {
    if (qq.trimmed().isEmpty()) return QString();
    // Percent-encoding keeps a character such as "&" in the setting from adding parameters to the
    // address.
    return QString(qqLinkPattern).replace(QLatin1String("%1"), QString::fromLatin1(QUrl::toPercentEncoding(qq.trimmed())));
}

MakerContacts LoadMakerContacts(const QString& iniPath) {
    MakerContacts c;
    if (!QFile::exists(iniPath)) return c;
    const QSettings s(iniPath, QSettings::IniFormat);
    const auto text = [&s](const char* key) { return s.value(QStringLiteral("Other/") + QLatin1String(key)).toString().trimmed(); };
    c.phone = text("makerphone");
    c.qq = text("makerqq");
    // A configured pattern without "%1" is ignored and the default stays, since the number would
    // have no place to go.
    if (const QString p = text("makerqqlink"); p.contains(QLatin1String("%1"))) c.qqLinkPattern = p;
    c.bannerFile = text("aboutbanner");
    return c;
}

QString UpdateLogFileName(double version) {
    return QStringLiteral("WQ_updatelog") + FormatOneDecimal(version) + QStringLiteral(".txt");
}

QString UpdateLogPath(const QString& programDir, double version) {
    return programDir + u'/' + UpdateLogFileName(version);
}

int FindWholeWords(const QString& text, const QString& what, int from) {
    if (what.isEmpty()) return -1;
    // The search moves on by one character after a rejected place. "cat" in "concat cat" is found
    // at 3, refused because "n" stands before it, then accepted at 7.
    for (int at = text.indexOf(what, from, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(what, at + 1, Qt::CaseSensitive)) {
        const int end = at + what.size();
        // A side fails only when the characters on both sides of the edge are word characters, so
        // a search text that begins or ends with punctuation needs no gap there.
        const bool before = at == 0 || !IsWordChar(text.at(at - 1)) || !IsWordChar(what.front());
        const bool after = end >= text.size() || !IsWordChar(text.at(end)) || !IsWordChar(what.back());
        if (before && after) return at;
    }
    return -1;
}

std::vector<LogSpan> UpdateLogSpans(const QString& text) {
    std::vector<LogSpan> out;
    const int size = static_cast<int>(text.size());
    AddSpan(out, size, 171, 83, QColor(0, 128, 0), false);
    for (const QString& line : text.split(u'\n')) {
        QString l = line;
        if (l.endsWith(u'\r')) l.chop(1);
        if (l.contains(QStringLiteral("升级内容："))) {
            AddSpan(out, size, FindWholeWords(text, l), 13, QColor(255, 0, 0), true);
        } else if (l.contains(QStringLiteral("正式版发布！"))) {
            AddSpan(out, size, FindWholeWords(text, l), 14, QColor(128, 0, 0), true);
        }
    }
    return out;
}

std::vector<std::pair<int, int>> FindWebAddresses(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"((?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)"));
    std::vector<std::pair<int, int>> out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        int length = static_cast<int>(m.capturedLength());
        // A full stop or bracket that closes the sentence is not part of the address.
        while (length > 0 && QStringLiteral(".,;:!?)]'").contains(text.at(m.capturedStart() + length - 1))) --length;
        out.emplace_back(static_cast<int>(m.capturedStart()), length);
    }
    return out;
}

}  // namespace qv
