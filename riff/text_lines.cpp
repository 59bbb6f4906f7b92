// Loads a text file as lines, bytes as they stand.
#include "riff/text_lines.h"

#include "platform/numfmt.h"

namespace peruton {

std::string CatalogueTooLargeText(std::uint64_t size) {
  return GroupDigits(std::to_string(size), ",") +
         " bytes, more than a codec catalogue may hold (4 MiB); not loaded";
}

std::size_t ForEachTextLine(std::string_view text,
                            const std::function<void(std::size_t, std::size_t)>& line) {
  // With no NUL, find gives npos and substr keeps the whole text. Cutting first keeps every
  // offset, and the returned length, short of the NUL.
  text = text.substr(0, text.find('\0'));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      line(start, text.size() - start);
      break;
    }
    line(start, end - start);
    start = end + 1;
    // Skipping the LF of a CR LF keeps the pair from yielding an extra empty line: "a\r\n\r\nb"
    // gives (0,1), (3,0) and (5,1).
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return text.size();
}

std::vector<std::string> SplitTextLines(std::string_view text, std::size_t shortest) {
  std::vector<std::string> lines;
  ForEachTextLine(text, [&](std::size_t start, std::size_t length) {
    // The length leaves out the line break, so `shortest` counts content bytes only; at 0 empty
    // lines stay.
    if (length >= shortest) lines.emplace_back(text.substr(start, length));
  });
  return lines;
}

Result<std::string> ReadCatalogueText(const FileSystem& files, const std::string& path) {
  const Result<std::unique_ptr<InputFile>> file = files.Open(path);
  if (!file) return file.Error();
  const std::uint64_t size = (*file)->Size();
  // Checked before the buffer is allocated, so an oversized file costs no memory and the cast
  // below cannot truncate.
  if (size > kMaxCatalogueBytes) return FileError(CatalogueTooLargeText(size));
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!text.empty()) {
    if (std::optional<FileError> error = ReadExact(**file, text.data(), text.size())) {
      return *std::move(error);
    }
  }
  return text;
}

Result<std::vector<std::string>> ReadTextLines(const FileSystem& files, const std::string& path,
                                               std::size_t shortest) {
  const Result<std::string> text = ReadCatalogueText(files, path);
  // The size error names no path; FileDriverSource puts it in front.
  if (!text) return text.Error();
  return SplitTextLines(*text, shortest);
}

}  // namespace peruton
