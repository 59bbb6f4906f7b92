// Windows reads the starts of files path by path.
#include "platform/file.h"

namespace peruton {

std::unique_ptr<HeadBatch> HostHeadBatch(std::size_t) {
  return nullptr;
}

}  // namespace peruton
