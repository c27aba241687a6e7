/*
 * Searches, reads out and shifts pages that are already laid out. Search and page text both take
 * their wording from ItemText(), so rich text is matched by its plain text and not by its HTML
 * tags. Moving an item goes through TranslatePrimitive(), which knows where each kind of primitive
 * keeps its coordinates.
 */
#include "client/platform/report/PreparedReport.h"

#include <QTextDocumentFragment>

namespace qv::report {

namespace {

// Lines, shapes and pictures give an empty string, so a search passes over them and pageText()
// leaves them out.
QString ItemText(const Primitive& p) {
    if (const auto* t = std::get_if<PText>(&p)) return t->text;
    if (const auto* r = std::get_if<PRichText>(&p)) return QTextDocumentFragment::fromHtml(r->html).toPlainText();
    return QString();
}

QRectF ItemRect(const Primitive& p) {
    if (const auto* t = std::get_if<PText>(&p)) return t->rect;
    if (const auto* r = std::get_if<PRichText>(&p)) return r->rect;
    return QRectF();
}

}  // namespace

void TranslatePrimitive(Primitive& p, QPointF d) {
    std::visit(
        [&](auto& x) {
            using T = std::decay_t<decltype(x)>;
            // A new primitive type without a `rect` needs its own branch here, or the last one
            // will not compile.
            if constexpr (std::is_same_v<T, PLine>) {
                x.from += d;
                x.to += d;
            } else if constexpr (std::is_same_v<T, PImage>) {
                x.rect.translate(d);
                x.clip.translate(d);
            } else {
                x.rect.translate(d);
            }
        },
        p);
}

FindHit PreparedReport::find(const QString& needle, int fromPage, int fromItem, Qt::CaseSensitivity cs) const {
    if (needle.isEmpty() || pages.empty()) return {};
    const int n = pageCount();
    if (fromPage < 0 || fromPage >= n) {
        fromPage = 0;
        fromItem = -1;
    }
    // One full round from just after the start, coming back to the start item itself last.
    for (int step = 0; step <= n; ++step) {
        // With 3 pages and a start at (1, 2), the steps visit page 1 from item 3, page 2, page 0,
        // then page 1 again up to item 2.
        const int p = (fromPage + step) % n;
        const auto& items = pages[static_cast<size_t>(p)].items;
        const int first = step == 0 ? fromItem + 1 : 0;
        const int last = step == n ? fromItem : static_cast<int>(items.size()) - 1;
        for (int i = std::max(first, 0); i <= last && i < static_cast<int>(items.size()); ++i)
            if (ItemText(items[static_cast<size_t>(i)]).contains(needle, cs))
                return {p, i, ItemRect(items[static_cast<size_t>(i)])};
    }
    return {};
}

QString PreparedReport::pageText(int page) const {
    if (page < 0 || page >= pageCount()) return QString();
    QStringList lines;
    for (const auto& item : pages[static_cast<size_t>(page)].items) {
        const QString t = ItemText(item);
        if (!t.isEmpty()) lines << t;
    }
    return lines.join(QLatin1Char('\n'));
}

void PreparedReport::applyPageSettings(const PageSettings& s) {
    for (PreparedPage& pg : pages) {
        // A left margin going from 10 to 15 moves the items 5 to the right. Only positions change:
        // line and page breaks stay as prepared.
        const QPointF d(s.marginLeft - pg.page.marginLeft, s.marginTop - pg.page.marginTop);
        if (!d.isNull())
            for (Primitive& p : pg.items) TranslatePrimitive(p, d);
        // Must follow the move, since the shift is taken from the old margins.
        pg.page = s;
    }
}

}  // namespace qv::report
