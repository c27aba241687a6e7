#pragma once
// Helpers the writers share; not part of the library's interface.
#include <string>

#include "common/Status.h"

namespace qv::sheet {

// Invalid UTF-8 sequences become U+FFFD, so a broken text never stops a write.
std::u32string DecodeUtf8(const std::string& s);
std::string EncodeUtf8(const std::u32string& s);
std::u16string Utf8ToUtf16(const std::string& s);

// A temporary file name in the same folder as path, unique in this process.
std::string TemporaryPathBeside(const std::string& path);
// Moves tmp over path (replacing it); removes tmp when that fails.
Status RenameOver(const std::string& tmp, const std::string& path);

}  // namespace qv::sheet
