// Where desktop programs find shared data on a POSIX host, after the XDG Base Directory
// convention, as QtCore's QStandardPaths finds them.
#pragma once

#include <string>
#include <vector>

namespace peruton {

// The folders of shared data, the user's own first: $XDG_DATA_HOME (else $HOME/.local/share),
// then each absolute folder of $XDG_DATA_DIRS once (when it is empty, /usr/local/share and
// /usr/share).
std::vector<std::string> SharedDataFolders();

// `path` without "." steps, empty steps, and ".." steps that have a folder to go back out of, as
// QDir::cleanPath gives it: "/usr//share/./mime/" is "/usr/share/mime"; "/.." stays.
std::string CleanPath(const std::string& path);

}  // namespace peruton
