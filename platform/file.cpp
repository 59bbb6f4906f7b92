// The file errors' texts, the same on every host.
#include "platform/file.h"

namespace peruton {

std::string OpenErrorText(const std::string& path) {
  return "ﾌｧｲﾙ " + path + " は開けません";
}

void ReadExact(InputFile& file, void* buffer, std::size_t n) {
  if (file.Read(buffer, n) != n) throw FileError(kReadErrorText, file.ReadError());
}

}  // namespace peruton
