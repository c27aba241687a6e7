/*
 * Turns each reader into a yes or no check: an input passes if it was read or refused with Chinese
 * text, and for HTML if decoding did not make it longer.
 */
#include "tests/client/platform/documents/FuzzChecks.h"

#include "client/platform/documents/DocxReader.h"
#include "client/platform/documents/HtmlText.h"
#include "client/platform/documents/RtfReader.h"

namespace qvtest {

namespace {
// The range is the main block of Chinese characters, so Chinese punctuation alone does not count.
bool HasChinese(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    return false;
}
bool Holds(const qv::doc::DocRead& r) { return r.ok() || HasChinese(r.error); }
}  // namespace

bool RtfReadHolds(const QByteArray& input) { return Holds(qv::doc::ReadRtf(input)); }
bool DocxReadHolds(const QByteArray& input) { return Holds(qv::doc::ReadDocx(input)); }
bool DocxXmlReadHolds(const QByteArray& input) { return Holds(qv::doc::ReadDocxDocumentXml(input)); }
bool HtmlCharsetHolds(const QByteArray& input) {
    // Every byte decodes to at most one character (a mark adds none).
    return qv::doc::DecodeHtml(input).text.size() <= input.size();
}

}  // namespace qvtest
