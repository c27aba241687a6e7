#pragma once
// Removing a folder with everything under it, safely: symbolic links are
// removed as links and never followed, so nothing outside the folder is ever
// touched, even when a link inside points elsewhere or the folder itself is
// a link.
#include <QString>

namespace qv {

// Removes parentDir/name (a plain name, no separators) and its contents.
// Nothing happens for an empty or bad name or when the entry does not exist.
// An entry that cannot be listed or removed is left; the rest goes on.
// True when nothing of it is left afterwards.
bool RemoveFolderTree(const QString& parentDir, const QString& name);

}  // namespace qv
