// The directory of the running executable, where fourcc.txt is looked for first.
#pragma once

#include <string>

namespace peruton {

// Directory of /proc/self/exe, always ending in "/"; "./" when it cannot be read.
std::string ExeDir();

// Directory part of a path up to and including its last "/", with a "/" appended when the
// result does not end in one (an empty text included).
std::string DirectoryWithSlash(const std::string& path);

}  // namespace peruton
