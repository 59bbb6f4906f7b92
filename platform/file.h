// Read-only file access with the system's error texts, behind a seam that tests can replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_error.h"
#include "platform/result.h"

namespace peruton {

// The text of a failed open: "ﾌｧｲﾙ <path> は開けません".
std::string OpenErrorText(const std::string& path);
// The text of a read that delivered fewer bytes than asked for.
inline constexpr const char* kReadErrorText = "ｽﾄﾘｰﾑからの読み込みｴﾗｰ";
// The text of a file whose reads ended before the length it had when it was opened, or went on
// past it: what was read is neither the old file nor the new one.
inline constexpr const char* kFileChangedText = "ﾌｧｲﾙが読み込み中に変更されました";

// One file opened for reading; the position starts at 0 and only moves forward by reads.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Length of the file in bytes, taken from the open file.
  virtual std::uint64_t Size() const = 0;
  // Reads up to n bytes at the position. Fewer only at the end of the file or where a read
  // fails: the bytes before the failure are delivered, and every later Read delivers 0, as a
  // failed device does not come back within one inspection. Reads past the length taken at
  // the open go on to the file's current end.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // Number of bytes read so far.
  virtual std::uint64_t Position() const = 0;
  // Reads up to n bytes starting at `offset` without moving the position; fewer only at the end
  // of the file or where the read fails (0 when it fails at once). A failure here does not end
  // the sequential reads.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
  // Tells the host that the whole file will be read from the start, so it may read further
  // ahead. Only a hint: a host without one ignores it.
  virtual void AdviseSequential() {}
  // The system's error number of the read that failed, 0 while none has.
  virtual int ReadError() const { return 0; }
  // The system's error number of the last positioned read that fell short for a failure, 0 when
  // it fell short only at the end of the file or none has.
  virtual int ReadAtError() const { return 0; }
  // True when the file is no longer as it was at the open: its length, its modification time or
  // its change time moved (its last-write time on Windows), so that bytes read may mix the old
  // file and the new one, even where the length came out the same. A stream, and a host that
  // cannot tell, answer false.
  virtual bool ChangedSinceOpen() const { return false; }
};

// A file already open and the bytes already read from its start, handed from one reader to the
// next so that the file is opened once: the next reader takes `head` first, then reads on.
struct OpenedFile {
  std::unique_ptr<InputFile> file;
  std::string head;
};

// Reads exactly n bytes; else FileError(kReadErrorText) with the file's ReadError().
[[nodiscard]] std::optional<FileError> ReadExact(InputFile& file, void* buffer, std::size_t n);

// The file of `opened` as one read from its start: Read hands out the head first, then reads on
// from the file; Position counts from the start of the file. Null when `opened` holds no file.
std::unique_ptr<InputFile> ResumeOpenedFile(OpenedFile opened);

// A file of `size` bytes of which only `bytes`, its start, are held in memory: reads end where
// the held bytes end. `bytes` must outlive it.
std::unique_ptr<InputFile> HeldBytesFile(std::string_view bytes, std::uint64_t size);

// A second reader of the open `file`, from its start: its reads are positioned reads of `file`,
// so the position of `file` stays where it stands. `file` must outlive it.
std::unique_ptr<InputFile> ReadFromStart(InputFile& file);

// What a path names, as far as the system can tell.
struct [[nodiscard]] PathLookup {
  bool regular_file = false;  // a regular file after following symlinks
  std::uint64_t size = 0;     // its length, when it is one
  // The system's error number when the path could not be examined (a folder on the way that may
  // not be searched, a name too long, no descriptors left): then nobody can tell whether a file
  // is there. 0 when the answer is sure: a regular file, nothing at all, or something else (a
  // folder, a FIFO, a device).
  int error_number = 0;
  // When the answer is sure and no regular file is there, what is there instead: a folder, or
  // something else that is no file (a FIFO, a socket, a device); neither when nothing is.
  bool folder = false;
  bool special = false;
  // When nothing is there, the system's error number that said so (ENOENT, ENOTDIR; on Windows
  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND); 0 where the file system does not tell.
  int absent_error = 0;

  bool operator==(const PathLookup&) const = default;
};

// The system's error number of a folder named where a file is wanted: EISDIR (POSIX),
// ERROR_DIRECTORY_NOT_SUPPORTED (Windows).
int FolderErrorNumber();
// The text of a path that names a FIFO, a socket or a device where a file is wanted: it is never
// opened, as an open or a read of one can wait for ever or never end.
inline constexpr const char* kNotRegularFileText = "not a regular file";

// The longest path, in bytes, that the host's file calls take (PATH_MAX; on Windows 32,767 UTF-16
// units, as UTF-8), and the system's error number of a longer one (ENAMETOOLONG,
// ERROR_FILENAME_EXCED_RANGE).
std::size_t PathLimit();
int PathTooLongErrorNumber();

// Where files come from. The host's is the real one; tests substitute their own.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What `path` names after following symlinks: a regular file and its length, or what else is
  // there, telling a path that is surely no regular file from one that could not be examined.
  // Directories, FIFOs, sockets and devices are not files here: opening a FIFO would hang and a
  // device never ends.
  virtual PathLookup Lookup(const std::string& path) const = 0;
  // True when path names a regular file after following symlinks.
  bool IsRegularFile(const std::string& path) const { return Lookup(path).regular_file; }
  // Opens path read-only; others may read the file while it is open, writers are refused where
  // the host has share modes. FileError(OpenErrorText(path)) when it cannot.
  virtual Result<std::unique_ptr<InputFile>> Open(const std::string& path) const = 0;
  // Opens path read-only as a stream read once from its start, whatever is there: a regular
  // file, a pipe, a FIFO (/dev/stdin, a process substitution's /dev/fd/63), a terminal or
  // another device. The open never waits for a FIFO's writer; each read waits for input, and
  // once an interrupt caught by CatchInterrupts (console.h) has come it fails (EINTR on POSIX),
  // as the reads of standard input do. Size() is the number of bytes read so far.
  // FileError(OpenErrorText(path)) with the system's error number when it cannot be opened, and
  // with FolderErrorNumber() for a folder. The default opens the path as Open does.
  virtual Result<std::unique_ptr<InputFile>> OpenStream(const std::string& path) const {
    return Open(path);
  }
  // The same, but no other program may open the file at all while it is open, where the host
  // has share modes; elsewhere it is Open.
  virtual Result<std::unique_ptr<InputFile>> OpenUnshared(const std::string& path) const {
    return Open(path);
  }
  // Turns `file`, opened from `path` by OpenUnshared, into a file opened as Open opens it: the
  // same file where it stands on a host without share modes, else the file closed and opened
  // again at its start, or the error of that open.
  virtual Result<std::unique_ptr<InputFile>> Reshare(std::unique_ptr<InputFile> file,
                                                     const std::string& path) const {
    (void)path;
    return file;
  }
};

const FileSystem& HostFileSystem();

// What a batch found for one path: the answers Lookup, OpenUnshared and the first Read of the
// host's file system give for it, taken together with those of the other paths.
struct FileHead {
  PathLookup lookup;
  // For a regular file, the outcome of its open: the file, whose Read hands out first the bytes
  // the batch read of its start, or the open's error. Empty when no open was made here (no
  // regular file, or the batch left it to the caller): the caller opens the path itself.
  std::optional<Result<std::unique_ptr<InputFile>>> opened;
};

// Looks up, opens and reads the starts of many files together where the host can (io_uring on
// Linux): a run of small files then costs a few system calls rather than five a file, each of
// which costs more than a small file's inspection on a virtual machine. The answers are those of
// the host's file system path by path, in the same order of calls for each file (the look at
// the path, the open, the check that a regular file was opened, the read), so a FIFO or device
// is never opened and a file swapped in between is found as it would be.
class HeadBatch {
 public:
  virtual ~HeadBatch() = default;
  // Reads at most Capacity() paths, each up to `head_bytes` of its start. What an earlier Read
  // handed out must be gone: its files are closed here.
  virtual std::vector<FileHead>& Read(const std::vector<const std::string*>& paths,
                                      std::size_t head_bytes) = 0;
  // Closes the files of the last Read; every file it handed out must be gone by then.
  virtual void Release() = 0;
  virtual std::size_t Capacity() const = 0;
};

// The host's batch reader for up to `capacity` paths at a time, or null where the host reads
// path by path (Windows; a Linux kernel without io_uring or one that refuses it).
std::unique_ptr<HeadBatch> HostHeadBatch(std::size_t capacity);

// The process's standard input as a stream read once from where it stands. Its length is known
// only at its end, so Size() gives the number of bytes read so far.
std::unique_ptr<InputFile> StandardInput();

}  // namespace peruton
