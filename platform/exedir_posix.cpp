// The folder of the running program, from /proc/self/exe.
#include "platform/exedir.h"

#include <unistd.h>
#include <climits>

namespace peruton {

std::string ExeDir() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buffer)) return "./";
  return DirectoryWithSlash(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace peruton
