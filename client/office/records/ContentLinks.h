#pragma once
// The web and mail addresses in the plain text of a notice or a note: only
// "http://", "https://" and "mailto:" addresses become links; nothing else in
// the text is ever followed.
#include <QString>
#include <vector>

namespace qv {

struct ContentLink {
    int start = 0;   // offset in the text
    int length = 0;
    QString address; // the text of the link itself
    bool operator==(const ContentLink&) const = default;
};

// The links in text order. An address ends before blanks, quotes, angle
// brackets and full-width punctuation; ".,;:!?)]" at its very end are left out.
std::vector<ContentLink> FindContentLinks(const QString& text);

// An absolute http or https address with a host, or a mailto address naming one mailbox.
bool IsContentLinkAddress(const QString& address);

}  // namespace qv
