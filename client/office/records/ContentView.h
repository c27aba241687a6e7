#pragma once
// The read-only content of a notice or a note: plain text with its http,
// https and mailto addresses shown as links; activating one hands it to the
// desktop (OpenOnDesktop, which says so when it cannot be opened), and no other
// link is ever followed.
#include <QTextBrowser>
#include <functional>

namespace qv {

class ContentView : public QTextBrowser {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);

    // The text, never read as markup; its addresses become links.
    void setContent(const QString& text);
    QString content() const { return content_; }

    // Where an activated link goes (tests replace it); by default the desktop.
    std::function<bool(const QString& address)> OpenAddress;

private:
    QString content_;
};

// Marks the addresses of the document's plain text as anchors (blue, underlined).
void MarkContentLinks(class QTextDocument* doc);

}  // namespace qv
