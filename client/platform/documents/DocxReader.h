#pragma once
// Office Open XML word-processing documents: "word/document.xml" out of the guarded zip reader
// (at most kMaxDocxXmlBytes inflated) and read as a stream: paragraphs, runs, tabs, breaks,
// bold, italic, underline, and table rows as lines of cells separated by tabs. A DOCTYPE
// refuses the file, so no entity is ever expanded.
#include <QByteArray>

#include "client/platform/documents/RichText.h"

namespace qv::doc {

inline constexpr qsizetype kMaxDocxXmlBytes = qsizetype(100) * 1024 * 1024;

DocRead ReadDocx(const QByteArray& bytes);
// The body of "word/document.xml" alone (for tests and fuzzing).
DocRead ReadDocxDocumentXml(const QByteArray& xml);

}  // namespace qv::doc
