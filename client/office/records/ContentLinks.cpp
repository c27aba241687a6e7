/*
 * Finds addresses in two steps: a broad pattern collects candidates, then IsContentLinkAddress
 * parses each one and drops those that don't hold up. The second step also stands alone, so a
 * viewer can test an address again before opening it.
 */
#include "client/office/records/ContentLinks.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv {

std::vector<ContentLink> FindContentLinks(const QString& text) {
    static const QRegularExpression candidate(
        QStringLiteral("(?:https?://|mailto:)[^\\s<>\"'`，。；：！？、（）【】《》“”‘’]+"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<ContentLink> out;
    auto it = candidate.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Trailing punctuation is cut one character at a time, so an ending like ")." loses both.
        // The length stored below is that of the shortened address.
        QString address = m.captured(0);
        while (!address.isEmpty() && QStringLiteral(".,;:!?)]").contains(address.back())) address.chop(1);
        if (!IsContentLinkAddress(address)) continue;
        out.push_back({static_cast<int>(m.capturedStart(0)), static_cast<int>(address.size()), address});
    }
    return out;
}

bool IsContentLinkAddress(const QString& address) {
    const QUrl u(address, QUrl::StrictMode);
    if (!u.isValid()) return false;
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !u.host().isEmpty();
    if (scheme != QLatin1String("mailto")) return false;
    const QString box = u.path();
    const qsizetype at = box.indexOf(u'@');
    // Needs exactly one "@" with text on both sides: "a@b" passes, while "@b", "a@" and "a@b,c"
    // fail.
    return at > 0 && at == box.lastIndexOf(u'@') && at + 1 < box.size() && !box.contains(u',');
}

}  // namespace qv
