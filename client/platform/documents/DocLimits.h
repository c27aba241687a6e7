#pragma once
// The limits every document reader keeps: a file from outside is refused before it is parsed
// when it is larger than an attachment may be.
#include <QByteArray>
#include <cstddef>

namespace qv::doc {

// 51200 KB, the attachment limit.
inline constexpr qsizetype kMaxDocumentBytes = qsizetype(51200) * 1024;
inline bool WithinDocumentLimit(const QByteArray& bytes) { return bytes.size() <= kMaxDocumentBytes; }

}  // namespace qv::doc
