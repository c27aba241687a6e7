/*
 * Shows text read-only, with its addresses turned into anchors, and routes activated anchors
 * through OpenAddress. Each new content first replaces the document and is then scanned for links.
 * The browser's own navigation stays off, so a click reaches only the handler connected in the
 * constructor.
 */
#include "client/office/records/ContentView.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentLinks.h"
#include "client/core/jobs/DesktopOpenBoxes.h"

namespace qv {

void MarkContentLinks(QTextDocument* doc) {
    // Raw text has one character per document position, so link offsets serve directly as cursor
    // positions, across paragraphs too.
    const QString text = doc->toRawText();
    for (const ContentLink& link : FindContentLinks(text)) {
        QTextCursor c(doc);
        c.setPosition(link.start);
        c.setPosition(link.start + link.length, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(link.address);
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        c.mergeCharFormat(f);
    }
}

ContentView::ContentView(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    // Otherwise the browser would load the clicked address itself in place of the content;
    // anchorClicked is still emitted.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OpenAddress = [this](const QString& address) { return OpenOnDesktop(DesktopItem::Link, address, this); };
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        const QString address = url.toString();
        // Only what the text showed as a link: an anchor can hold nothing else.
        if (IsContentLinkAddress(address) && OpenAddress) OpenAddress(address);
    });
}

void ContentView::setContent(const QString& text) {
    // Kept as given, before line breaks are normalised, so the list can compare it with the row's
    // text and skip needless resets.
    content_ = text;
    // Plain text always: markup in a notice is shown as typed.
    setPlainText(EditorLineBreaks(text));
    MarkContentLinks(document());
}

}  // namespace qv
