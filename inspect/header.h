// Header inspection: read a file's first bytes, dump them and name the file kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "riff/avi_inspector.h"

namespace peruton {

class HeaderInspector {
 public:
  // `riff` walks the AVI files met; it loads its codec catalogue on the first one.
  explicit HeaderInspector(AviInspector& riff, const FileSystem& files = HostFileSystem())
      : riff_(riff), files_(files) {}

  // Reads up to kHeaderSize bytes of the file at `path` and classifies them. Clears all outputs
  // first. A missing path (or one that is no regular file) gives false with everything empty and
  // size 0. `size` is set from the open file before the read; `dump` is set before the
  // classification runs. Raises FileError when the file cannot be opened or the read falls short,
  // and lets errors of the classification pass. True when the kind was named; only then are
  // `type_code` and `type_description` set.
  // A path that could not be examined (its folder may not be searched, its name is too long)
  // raises FileError with the system's error number.
  // When `exists` is given, it is set to whether a regular file was found at `path`, or may be
  // there (it could not be examined). When `keep` is given, the file read stays open in it,
  // opened as FileSystem::Open opens files, for a reader of the whole file that follows; it
  // stays empty when the header could not be read, and holds the file when the classification
  // raised after the header was read.
  bool ReadHeader(const std::string& path, std::string& dump, std::string& type_code,
                  std::string& type_description, std::int64_t& size, bool* exists = nullptr,
                  OpenedFile* keep = nullptr);

  // Runs the signature tests over `header` in their fixed order. True when one matched; the
  // outputs are touched only then.
  // `file`, when given, is the file open at `path`, which an AVI walk reads instead of opening
  // the path again.
  bool IdentifyHeader(const std::string& path, std::string_view header, std::string& type_code,
                      std::string& type_description, InputFile* file = nullptr);

  // Refines a RIFF file. A header holding "WAVE" anywhere gives "WAV" / "WAVEファイル" and true
  // without walking the file. Otherwise a header holding "AVI " anywhere is walked by the
  // AviInspector: the outputs get "AVI" and the composed AVI description, and the walker's result
  // is returned. Otherwise false and nothing is set. The outputs are for the caller only when the
  // result is true; the walker's errors pass.
  bool DescribeRiff(const std::string& path, std::string_view header, std::string& type_code,
                    std::string& type_description, InputFile* file = nullptr);

  const FileSystem& Files() const { return files_; }

  // A caller that shows no dump (the command line without --dump) can spare building it; the
  // dump text then stays empty. On by default.
  void SetBuildDump(bool on) { build_dump_ = on; }

 private:
  AviInspector& riff_;
  const FileSystem& files_;
  bool build_dump_ = true;
};

}  // namespace peruton
