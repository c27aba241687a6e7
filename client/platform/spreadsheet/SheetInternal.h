#pragma once
// Helpers the writers share; not part of the library's interface.
#include <string>

#include "common/Status.h"
#include "common/Utf8.h"

namespace qv::sheet {

// A temporary file name in the same folder as path, unique in this process.
std::string TemporaryPathBeside(const std::string& path);
// Moves tmp over path (replacing it); removes tmp when that fails.
Status RenameOver(const std::string& tmp, const std::string& path);

}  // namespace qv::sheet
