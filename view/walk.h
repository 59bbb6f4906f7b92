// The files a run inspects, found as the run goes: the arguments, and with -r the files below
// each directory argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "view/string_list.h"

namespace peruton {

// The text of a folder whose entries could not be read.
std::string FolderErrorText(const std::string& path);

// One step of the walk: a path to inspect, a folder that could not be listed, or an entry of the
// list too long to be a path.
struct WalkItem {
  std::string path;
  bool unlisted = false;  // `path` is a folder whose entries could not (all) be read
  int error_number = 0;   // the system's error number when unlisted
  // The number (from 1) of the list's entry that is longer than any path can be; 0 for none.
  std::uint64_t too_long_entry = 0;
};

// The paths of a list (--files-from, --files0-from) read one at a time as a stream, each ended
// by `separator` or by the end of the list; empty ones are passed over, and with a line feed as
// the separator a carriage return before it is part of the line end (CR LF). Only the path being
// read is held, and never more than `limit` bytes of it, whatever the list holds. A path "-" from
// a list names a file called "-", not standard input.
class PathList {
 public:
  PathList(std::unique_ptr<InputFile> file, char separator, std::size_t limit)
      : file_(std::move(file)), separator_(separator), limit_(limit), buffer_(1 << 16) {}

  enum class Entry {
    kPath,     // a path
    kTooLong,  // an entry longer than `limit` bytes, passed over; EntryNumber() tells which
    kEnd,      // the end of the list, or a read of it that failed (ReadError())
  };
  // The next entry. A list whose read failed ends there, without the piece read before the
  // failure: it may be a cut path.
  Entry Next(std::string& path);
  // The number (from 1, empty ones counted) of the entry Next gave last.
  std::uint64_t EntryNumber() const { return entry_; }
  // The system's error number of a read of the list that failed, 0 while none has.
  int ReadError() const { return file_->ReadError(); }

 private:
  // What the entry just ended is: a path, too long, or nothing (an empty one, passed over).
  std::optional<Entry> EndEntry(std::string& path, bool too_long);

  std::unique_ptr<InputFile> file_;
  const char separator_;
  const std::size_t limit_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool ended_ = false;
  std::uint64_t entry_ = 0;
};

// Hands out the paths named by the arguments one at a time, then those of `list` when given. With
// `recursive`, a directory argument is replaced by the regular files below it, each folder's names
// sorted (bytes) before its files are handed out, symlinked directories not followed, symlinks to
// files kept; anything else stays as given. Only the folders on the path to the current one are
// held, so memory follows the largest folder, not the number of files.
class FileWalk {
 public:
  FileWalk(const StringList& arguments, bool recursive, PathList* list = nullptr)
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

  const StringList& arguments_;
  const bool recursive_;
  PathList* const list_;
  std::size_t next_argument_ = 0;
  std::vector<Folder> stack_;
};

}  // namespace peruton
