// The directory of the running executable, where fourcc.txt is looked for first.
#pragma once

#include <string>

namespace peruton {

// Folder of the running program (/proc/self/exe, GetModuleFileNameW on Windows), always ending
// in a separator; "./" (".\\" on Windows) when it cannot be read.
std::string ExeDir();

// Directory part of a path up to and including its last separator (kPathSeparators), with the
// system's separator appended when the result does not end in one (an empty text included).
std::string DirectoryWithSlash(const std::string& path);

}  // namespace peruton
