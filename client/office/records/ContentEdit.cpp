/*
 * Edits plain text while colouring the addresses in it and opening one on Ctrl+click. Colouring,
 * pointer shape and clicks all rely on FindContentLinks run over a single text block, so what
 * looks like a link is also what opens. Text comes in with its line breaks normalised to "\n" and
 * goes out in the same form, which lets callers compare it with stored values.
 */
#include "client/office/records/ContentEdit.h"

#include <QMouseEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentLinks.h"
#include "client/core/jobs/DesktopOpenBoxes.h"

namespace qv {

namespace {

// Works block by block as the text changes. Its formats belong to the layout only, so they enter
// neither the content nor the undo history.
class LinkHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        QTextCharFormat f;
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        for (const ContentLink& link : FindContentLinks(text)) setFormat(link.start, link.length, f);
    }
};

}  // namespace

ContentEdit::ContentEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    // The document becomes the parent and deletes the highlighter.
    new LinkHighlighter(document());
    OpenAddress = [this](const QString& address) { return OpenOnDesktop(DesktopItem::Link, address, this); };
    // Without tracking, move events arrive only while a button is held, and the hand pointer would
    // not appear on hovering.
    setMouseTracking(true);
}

QString ContentEdit::content() const {
    // toPlainText would turn non-breaking spaces into ordinary ones. The raw text keeps them but
    // marks breaks with Unicode separators, replaced below.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void ContentEdit::setContent(const QString& text) { setPlainText(EditorLineBreaks(text)); }

QString ContentEdit::linkAt(int position) const {
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid()) return {};
    // Link offsets count from the start of the block: in a block starting at 10, position 14 is
    // offset 4. The end is exclusive, so a click in the blank after a link that ends the line
    // opens nothing.
    const int inBlock = position - block.position();
    for (const ContentLink& link : FindContentLinks(block.text()))
        if (inBlock >= link.start && inBlock < link.start + link.length) return link.address;
    return {};
}

void ContentEdit::mouseMoveEvent(QMouseEvent* e) {
    const bool overLink = (e->modifiers() & Qt::ControlModifier) &&
                          !linkAt(cursorForPosition(e->position().toPoint()).position()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QPlainTextEdit::mouseMoveEvent(e);
}

void ContentEdit::mouseReleaseEvent(QMouseEvent* e) {
    // The base class finishes its selection handling before an address is opened.
    QPlainTextEdit::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ControlModifier)) return;
    const QString address = linkAt(cursorForPosition(e->position().toPoint()).position());
    if (!address.isEmpty() && OpenAddress) OpenAddress(address);
}

}  // namespace qv
