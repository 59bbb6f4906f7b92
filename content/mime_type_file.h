// One type's file in a folder of the shared MIME-info database ("image/png.xml", written by
// update-mime-database beside its cache), read for what the cache does not hold: the type's
// description and its name patterns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

// What a type's file gives, as QtCore's reader of the caches takes it.
struct MimeTypeFile {
  // The Japanese comment; else the one without a language; else empty.
  std::string description;
  // The glob patterns in the file's order, each once, the first "*..." one moved to the front;
  // a <glob-deleteall/> drops those before it (the first "*..." one among them too).
  std::vector<std::string> patterns;
};

// Reads the text of a type's file. Nothing when its first element is no <mime-type> naming a
// type: the reader then asks the next folder. Malformed text ends the reading where it is, with
// what came before it.
std::optional<MimeTypeFile> ReadMimeTypeFile(std::string_view xml);

// The extensions the patterns give, as QMimeType::suffixes gives them: ".ext" for each "*.ext"
// with no further "*" or "?", in the patterns' order, each once.
std::vector<std::string> ExtensionsOfPatterns(const std::vector<std::string>& patterns);

}  // namespace peruton
