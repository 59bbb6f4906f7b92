// A shared MIME-info cache made of arbitrary bytes: the check refuses what does not hold
// together, and a cache it accepts is decoded and matched, its magic against data and its globs
// against names taken from the same bytes, and its hierarchy between those names. Nothing the check
// accepts may read outside the bytes or run without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/mime_cache.h"
#include "content/mime_magic.h"
#include "content/mime_type_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (peruton::CheckMimeCache(bytes)) return 0;
  peruton::MimeMagic magic;
  if (magic.Load(bytes)) {
    magic.Match(bytes);
    magic.Match(std::string_view(bytes).substr(size / 2));
    magic.Match({});
  }
  std::vector<peruton::MimeGlobs> caches;
  const peruton::MimeGlobs& globs = caches.emplace_back(bytes);
  std::vector<std::string> names;
  for (std::size_t length : {std::size_t{1}, std::size_t{5}, std::size_t{12}, size}) {
    peruton::GlobMatches matches;
    const std::string name = bytes.substr(size - std::min(size, length));
    const peruton::GlobSubjects subjects = peruton::GlobSubjectsOf(name);
    globs.AddMatches(subjects.name, subjects.lower, matches);
    names.push_back(name);
  }
  // The hierarchy, with the same bytes as the list of types, between names taken from them.
  const peruton::MimeHierarchy hierarchy(caches, {bytes});
  for (const std::string& type : names) {
    for (const std::string& ancestor : names) hierarchy.Inherits(type, ancestor);
    hierarchy.Inherits(type, "text/plain");
    hierarchy.Canonical(type);
  }
  // The same bytes as a type's XML file.
  if (const std::optional<peruton::MimeTypeFile> file = peruton::ReadMimeTypeFile(bytes)) {
    peruton::ExtensionsOfPatterns(file->patterns);
  }
  return 0;
}
