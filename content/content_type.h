// The content type of a file's first bytes and the types its name's extension stands for, from a
// maintained file-type database, and the judgement of a name against its content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace peruton {

// How many bytes from the start of a file the content type may be taken from. The first 1024
// decide for nearly every kind; the database's rules for a few kinds look further (Word and Excel
// in OLE storage up to byte 2140, QML up to 3010, MOD music, PDF after leading bytes), so an
// answer that may still narrow is asked again of at most this many.
inline constexpr std::size_t kContentReadLimit = 4096;

struct ContentType {
  std::string mime;         // canonical MIME name; empty when the content is unknown
  std::string description;  // the database's description, Japanese where it has one
  // A text type: the guess rests on the text itself (source code, configuration, markup), which
  // tells the kinds of text apart only weakly.
  bool weak = false;
  bool Known() const { return !mime.empty(); }
};

// A file-type database. Implementations are safe to call from several threads at once.
class ContentDatabase {
 public:
  virtual ~ContentDatabase() = default;
  // The content type of `head`, the first bytes of a file. When the answer from `head` may still
  // narrow with more bytes and `file` (the open file they came from) is longer than `head`, up to
  // kContentReadLimit bytes from its start are read with InputFile::ReadAt and asked again; a
  // failed read leaves the answer from `head`. Unknown for empty content and for bytes the
  // database names only as generic binary data.
  virtual ContentType OfContent(std::string_view head, InputFile* file) const = 0;
  // The canonical names of the types whose patterns the extension (".pdf", dot included)
  // matches, case-insensitively; empty when none does.
  virtual std::vector<std::string> OfExtension(std::string_view extension) const = 0;
  // True when `type` is `ancestor` or inherits from it in the database's hierarchy.
  virtual bool Inherits(const std::string& type, const std::string& ancestor) const = 0;
  // The database's description of a type, Japanese where it has one.
  virtual std::string Description(const std::string& type) const = 0;
  // The extensions the database gives a type (".pdf"), its preferred one first.
  virtual std::vector<std::string> Extensions(const std::string& type) const = 0;
};

// The database the program ships with: the freedesktop.org shared MIME-info database as QtCore
// reads it (the system's copy on Linux, QtCore's own on Windows).
const ContentDatabase& HostContentDatabase();

enum class NameJudgement {
  kUnknown,    // the content is unknown, or the extension names no type
  kAgrees,     // an extension type is the content type, or related to it
  kDisguised,  // the content is known and no extension type is related to it
};

// Judges a name's extension (dot included, as ExtensionOf gives it; empty when there is none)
// against the content: it agrees when one of the extension's types is the content type, one of
// its ancestors or one of its descendants; text content (weak) also agrees with any text type.
// A double extension is judged by its last one, which is what `extension` holds.
NameJudgement JudgeName(const ContentDatabase& database, const ContentType& content,
                        std::string_view extension);

// The judgement as the analysis list shows it: "一致", "偽装の疑い：<description>", or empty when
// unknown.
std::string JudgementText(NameJudgement judgement, const ContentType& content);

}  // namespace peruton
