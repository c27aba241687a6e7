#pragma once
// Rich Text Format read by our own parser: groups, control words, "\'hh" bytes in the declared
// code page (or the font's character set), "\uN" with its fallback skipped, paragraphs, line
// breaks, tabs, table cells and rows, bold, italic, underline, size and the colour table.
// Destinations it does not show (fonts, styles, pictures, objects, field instructions, "\*")
// are skipped. More than kMaxRtfDepth nested groups end the read with what was read so far.
#include <QByteArray>

#include "client/platform/documents/RichText.h"

namespace qv::doc {

inline constexpr int kMaxRtfDepth = 1000;

DocRead ReadRtf(const QByteArray& bytes);

}  // namespace qv::doc
