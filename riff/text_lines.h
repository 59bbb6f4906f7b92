// Text files loaded as a list of lines, bytes as they stand: the codec catalogue's line rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace peruton {

// Splits `text` into lines. A line ends at CR LF, LF or CR; a NUL byte ends the text and nothing
// after it counts; an empty line gives an empty entry; a last line without a line break still
// counts, while a line break at the very end adds no empty entry. No byte is converted.
std::vector<std::string> SplitTextLines(std::string_view text);

// Reads the whole file at `path` through `files` and splits it into lines. Raises FileError with
// the open error text when the file cannot be opened and with kReadErrorText when it cannot be
// read in full.
std::vector<std::string> ReadTextLines(const FileSystem& files, const std::string& path);

}  // namespace peruton
