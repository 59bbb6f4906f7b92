// The folder part of a path, as the catalogue keeps the program's folder.
#include "platform/exedir.h"

#include "platform/text.h"

namespace peruton {

std::string DirectoryWithSlash(const std::string& path) {
  std::size_t last = path.find_last_of(kPathSeparators);
  std::string dir = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  if (dir.empty() || kPathSeparators.find(dir.back()) == std::string_view::npos) {
    dir += kFolderSeparator;
  }
  return dir;
}

}  // namespace peruton
