// A shared MIME-info cache made of arbitrary bytes: the check refuses what does not hold
// together, and a cache it accepts is decoded and matched, its magic against data and its globs
// against names taken from the same bytes. Nothing the check accepts may read outside the bytes
// or run without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/mime_cache.h"
#include "content/mime_magic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (peruton::CheckMimeCache(bytes)) return 0;
  peruton::MimeMagic magic;
  if (magic.Load(bytes)) {
    magic.Match(bytes);
    magic.Match(std::string_view(bytes).substr(size / 2));
    magic.Match({});
  }
  const peruton::MimeGlobs globs(bytes);
  for (std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{12}, size}) {
    peruton::GlobMatches matches;
    const std::string name = bytes.substr(size - std::min(size, length));
    if (!name.empty()) globs.AddMatches(name, matches);
  }
  return 0;
}
