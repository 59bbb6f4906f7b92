// Header inspection: read a file's first bytes, dump them and name the file kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "riff/avi_inspector.h"

namespace peruton {

// How much of a file kept open is read with its header: a small file (most files are) whole, a
// larger one up to the content type's second look, so that neither reads again. The first 4 KiB
// are one page of the page cache; reading them costs about what the first kilobyte does.
inline constexpr std::size_t kKeptHeadBytes = 4096;

// A file kind a header was recognised as: its type code ("ZIP") and its description.
struct [[nodiscard]] HeaderKind {
  std::string code;
  std::string description;
};

// What reading a file's header found.
struct [[nodiscard]] HeaderRead {
  // A regular file is at the path, or may be there (the path could not be examined).
  bool exists = false;
  // The kind was named; only then are `type_code` and `description` set.
  bool recognised = false;
  std::int64_t size = 0;  // taken from the open file before its header is read
  std::string dump;       // CP932 bytes
  std::string type_code;
  std::string description;
  OpenedFile opened;
  std::optional<FileError> error;
  // What the path was found to be before it was opened.
  PathLookup lookup;
};

class HeaderInspector {
 public:
  // `riff` walks the AVI files met; it loads its codec catalogue on the first one.
  explicit HeaderInspector(AviInspector& riff, const FileSystem& files = HostFileSystem())
      : riff_(riff), files_(files) {}

  // Reads up to kHeaderSize bytes of the file at `path` and classifies them. A missing path (or
  // one that is no regular file) gives an empty result. Never raises for the file: a path that
  // could not be examined (its folder may not be searched, its name is too long), an open or a
  // read that failed, and an error of the classification are the result's `error`, beside what
  // was learnt before it (the size from the open file, the dump once the header was read).
  // With `keep_open` the file read stays open in the result's `opened`, opened as
  // FileSystem::Open opens files, for a reader of the whole file that follows; it stays empty
  // when the header could not be read, and holds the file when the classification failed after
  // the header was read. The one read of a kept file takes up to its first kKeptHeadBytes,
  // which `opened.head` holds: a small file whole, what follows needs no read of its own.
  // `prefetched`, when given, is what a HeadBatch found for the path: its lookup and its open
  // (taken from it) stand for those of the inspector's file system.
  HeaderRead ReadHeader(const std::string& path, bool keep_open = false,
                        FileHead* prefetched = nullptr);

  // Runs the signature tests over `header` in their fixed order: the kind of the first that
  // matched, or nothing.
  // `file`, when given, is the file open at `path`, which an AVI walk reads instead of opening
  // the path again.
  Result<std::optional<HeaderKind>> IdentifyHeader(const std::string& path, std::string_view header,
                                                   InputFile* file = nullptr);

  // Refines a RIFF file. A header holding "WAVE" anywhere gives "WAV" / "WAVEファイル" without
  // walking the file. Otherwise a header holding "AVI " anywhere is walked by the AviInspector:
  // "AVI" and the composed AVI description when the walk succeeded, nothing when it did not.
  // Otherwise nothing. The walker's errors pass.
  Result<std::optional<HeaderKind>> DescribeRiff(const std::string& path, std::string_view header,
                                                 InputFile* file = nullptr);

  const FileSystem& Files() const { return files_; }

  // A caller that shows no dump (the command line without --dump) can spare building it; the
  // dump text then stays empty. On by default.
  void SetBuildDump(bool on) { build_dump_ = on; }

 private:
  // Opens the regular file at `path` (or takes the open of `prefetched`), reads its header into
  // `read` and names its kind; what fails, with what was learnt before it left in `read`.
  [[nodiscard]] std::optional<FileError> Classify(const std::string& path, bool keep_open,
                                                  HeaderRead& read, FileHead* prefetched);

  AviInspector& riff_;
  const FileSystem& files_;
  bool build_dump_ = true;
};

}  // namespace peruton
