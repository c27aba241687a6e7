/*
 * Turns HTML bytes into a string and shows it in a document that answers resource requests with
 * nothing. DecodeHtml looks for a byte order mark, then for a charset found by DeclaredHtmlCharset
 * and mapped by AcceptedHtmlCharset, and leaves what remains to DecodeText. SetGuardedHtml passes
 * on the finished string, so Qt has no encoding left to detect.
 */
#include "client/platform/documents/HtmlText.h"

#include <QRegularExpression>

namespace qv::doc {

QString DeclaredHtmlCharset(const QByteArray& bytes) {
    // Latin-1 gives one character per byte, so the search works before the encoding is known.
    // Lower-casing makes "CHARSET=GBK" match and yield "gbk".
    const QString head = QString::fromLatin1(bytes.left(4096)).toLower();
    static const QRegularExpression meta(QStringLiteral(R"(<meta\b[^>]*?\bcharset\s*=\s*["']?\s*([a-z0-9_\-:.]+))"));
    const QRegularExpressionMatch m = meta.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool AcceptedHtmlCharset(const QString& charset, TextEncoding* encoding) {
    const QString c = charset.toLower();
    if (c == QLatin1String("utf-8") || c == QLatin1String("utf8")) {
        *encoding = TextEncoding::Utf8;
        return true;
    }
    // GB18030 reads GB2312 and GBK text unchanged.
    if (c == QLatin1String("gb2312") || c == QLatin1String("gbk") || c == QLatin1String("gb18030")) {
        *encoding = TextEncoding::Gb18030;
        return true;
    }
    return false;
}

DecodedText DecodeHtml(const QByteArray& bytes) {
    TextEncoding e;
    // DecodeText finds the same mark again and strips it, so a mark beats a contradicting
    // declaration.
    if (EncodingFromMark(bytes, &e, nullptr)) return DecodeText(bytes);
    if (AcceptedHtmlCharset(DeclaredHtmlCharset(bytes), &e)) {
        DecodedText out;
        QByteArray head = bytes;
        if (head.size() > kMaxDecodedTextBytes) {
            head.truncate(kMaxDecodedTextBytes);
            out.cut = true;
        }
        out.encoding = e;
        out.text = DecodeAs(head, e);
        return out;
    }
    return DecodeText(bytes);
}

GuardedTextDocument::GuardedTextDocument(QObject* parent) : QTextDocument(parent) {
    // Without this the application's default provider would be asked after loadResource.
    setResourceProvider([](const QUrl&) { return QVariant(); });
}

QVariant GuardedTextDocument::loadResource(int type, const QUrl& name) {
    if (onResourceRequest) onResourceRequest(type, name);
    return QVariant();
}

void SetGuardedHtml(GuardedTextDocument& doc, const QByteArray& bytes) {
    doc.setBaseUrl(QUrl());
    doc.setHtml(DecodeHtml(bytes).text);
}

}  // namespace qv::doc
