// Where a path really leads on Windows: the final path of a file or folder,
// every symbolic link and junction on the way resolved, as the system gives
// it for an open handle.
#pragma once

#include <vector>

namespace quenlet {

// The final path of the existing entry at path (terminated UTF-16), without
// the \\?\ prefix (\\?\UNC\server\... becomes \\server\...), terminated;
// empty when there is no such entry. *folder (may be null) tells whether it
// is a folder.
std::vector<wchar_t> GetFinalPath(const wchar_t* path, bool* folder);

}  // namespace quenlet
