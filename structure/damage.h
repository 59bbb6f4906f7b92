// Why a structure a file claims to have could not be read: a damaged or forged directory.
#pragma once

#include <string>

namespace peruton {

struct Damage {
  std::string reason;  // in words, for --explain and the notes ("central directory cut short")
};

}  // namespace peruton
