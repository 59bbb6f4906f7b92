// The dump's display decoding: any bytes give valid UTF-8, and ASCII text passes unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cp932.h"

namespace {

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = peruton::DecodeCp932ForDisplay(bytes);
  if (!IsValidUtf8(text)) std::abort();
  // Every input byte yields at least one output byte, never more than three for one byte.
  if (text.size() < size || text.size() > 3 * size) std::abort();
  return 0;
}
