// The files a run inspects, found as the run goes: the arguments, and with -r the files below
// each directory argument.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace peruton {

// The text of a folder whose entries could not be read.
std::string FolderErrorText(const std::string& path);

// One step of the walk: a path to inspect, or a folder that could not be listed.
struct WalkItem {
  std::string path;
  bool unlisted = false;  // `path` is a folder whose entries could not (all) be read
  int error_number = 0;   // the system's error number when unlisted
};

// The paths of a list (--files-from, --files0-from) read one at a time, each ended by
// `separator` or by the end of the list; empty ones are passed over. Only the path being read is
// held, whatever the length of the list. A path "-" from a list names a file called "-", not
// standard input.
class PathList {
 public:
  PathList(std::unique_ptr<InputFile> file, char separator)
      : file_(std::move(file)), separator_(separator), buffer_(1 << 16) {}

  // The next path, or false at the end of the list or when a read failed (ReadError()).
  bool Next(std::string& path);
  // The system's error number of a read of the list that failed, 0 while none has.
  int ReadError() const { return file_->ReadError(); }

 private:
  std::unique_ptr<InputFile> file_;
  const char separator_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool ended_ = false;
};

// Hands out the paths named by the arguments one at a time, then those of `list` when given. With
// `recursive`, a directory argument is replaced by the regular files below it, each folder's names
// sorted (bytes) before its files are handed out, symlinked directories not followed, symlinks to
// files kept; anything else stays as given. Only the folders on the path to the current one are
// held, so memory follows the largest folder, not the number of files.
class FileWalk {
 public:
  FileWalk(const std::vector<std::string>& arguments, bool recursive, PathList* list = nullptr)
      : arguments_(arguments), recursive_(recursive), list_(list) {}

  // The next item, or false when there is none.
  bool Next(WalkItem& item);

 private:
  struct Entry {
    std::string name;
    bool directory;
  };
  struct Folder {
    std::string path;  // with a trailing "/"
    std::vector<Entry> entries;
    std::size_t next = 0;
  };
  // Lists `path` onto the stack; an error goes to `item` and true is returned when it failed.
  bool Enter(const std::string& path, WalkItem& item);

  const std::vector<std::string>& arguments_;
  const bool recursive_;
  PathList* const list_;
  std::size_t next_argument_ = 0;
  std::vector<Folder> stack_;
};

}  // namespace peruton
