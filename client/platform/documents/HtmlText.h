#pragma once
// HTML from outside: its encoding (a charset the file declares wins when it names UTF-8, GB2312,
// GBK or GB18030; otherwise the rule of DecodeText) and a text document that never loads
// anything the HTML names (no file, no network address, no image, no style sheet).
#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <functional>

#include "client/platform/documents/TextDecode.h"

namespace qv::doc {

// The charset named in the first 4 KB (a meta charset or a content type's "charset="), lower
// case, or "" when none is named.
QString DeclaredHtmlCharset(const QByteArray& bytes);
// The declared charset as an encoding, when it is one of the four the rule accepts.
bool AcceptedHtmlCharset(const QString& charset, TextEncoding* encoding);
// A mark first, then an accepted declaration, then DecodeText.
DecodedText DecodeHtml(const QByteArray& bytes);

// A text document whose resources are always empty: every request is only reported.
class GuardedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit GuardedTextDocument(QObject* parent = nullptr);
    // Called with every address the document asked for (for tests).
    std::function<void(int type, const QUrl& name)> onResourceRequest;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Puts the HTML into the document as rich text (scripts are never run by it).
void SetGuardedHtml(GuardedTextDocument& doc, const QByteArray& bytes);

}  // namespace qv::doc
