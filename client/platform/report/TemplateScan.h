#pragma once
// A quick look at a template's bytes before the XML parser sees them. The parser's cost grows
// with the square of the attributes of one element (every attribute is compared with those
// before it), so an element with 100 000 attributes would hold the window for minutes; one
// pass over the bytes refuses such a file, a start tag longer than the limit and a file with
// more attributes in all than the limit, first.
#include <QByteArray>

#include "client/platform/report/TemplateIO.h"

namespace qv::report {

// Counts the attributes and the length of every start tag, skipping comments, CDATA sections,
// processing instructions and declarations, and refuses NUL bytes (XML has no such character;
// a UTF-16 or UTF-32 file is full of them). Ok when nothing is over a limit; anything the scan
// cannot read as a tag ends the scan and is left to the parser, which stops there as well.
ReportStatus ScanTemplateTags(const QByteArray& bytes, const TemplateLimits& limits);

}  // namespace qv::report
