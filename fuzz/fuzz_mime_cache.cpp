// The magic list of a shared MIME-info cache made of arbitrary bytes: decoding refuses what does
// not hold together, and a cache that decodes is matched against data taken from the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/mime_magic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  peruton::MimeMagic magic;
  if (!magic.Load(bytes)) return 0;
  magic.Match(bytes);
  magic.Match(std::string_view(bytes).substr(size / 2));
  magic.Match({});
  return 0;
}
