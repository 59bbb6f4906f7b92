// Loads a text file as lines, bytes as they stand.
#include "riff/text_lines.h"

#include <limits>

namespace peruton {

std::vector<std::string> SplitTextLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::vector<std::string> ReadTextLines(const FileSystem& files, const std::string& path) {
  auto file = files.Open(path);
  std::uint64_t size = file->Size();
  if (size > std::numeric_limits<std::size_t>::max()) throw FileError(kReadErrorText);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!text.empty()) ReadExact(*file, text.data(), text.size());
  return SplitTextLines(text);
}

}  // namespace peruton
