// Windows: files are kernel handles, of which a process may hold millions; no limit to raise.
#include "platform/open_files.h"

namespace peruton {

std::size_t RaiseOpenFileLimit() {
  return std::size_t{1} << 24;
}

}  // namespace peruton
