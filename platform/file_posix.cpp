// POSIX binding of the file seam: O_RDONLY | O_CLOEXEC, reads retried on EINTR and short reads.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/interrupt_posix.h"
#include "platform/posix_file.h"

namespace peruton {

namespace {

// What tells a file rewritten in place from the one opened: its length and its modification and
// change times, to the nanosecond where the file system keeps them. The change time also catches
// a rewrite whose writer set the modification time back (rsync --inplace -t does).
struct Stamp {
  off_t size;
  timespec modified;
  timespec changed;
  nlink_t links;
};

Stamp StampOf(const struct stat& st) {
  return {st.st_size, st.st_mtim, st.st_ctim, st.st_nlink};
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const Stamp& a, const Stamp& b) {
  // A file unlinked or linked meanwhile (another moved over its path, as packages and editors
  // replace files) has a new change time with its bytes untouched: there the length and the
  // modification time tell alone.
  return a.size == b.size && SameTime(a.modified, b.modified) &&
         (SameTime(a.changed, b.changed) || a.links != b.links);
}

class PosixFile final : public InputFile {
 public:
  // `size` < 0: a stream, whose size is what has been read; `owned` false leaves fd open.
  PosixFile(int fd, std::int64_t size, bool owned = true) : fd_(fd), size_(size), owned_(owned) {}
  // A regular file and its stamp at the open.
  PosixFile(int fd, const struct stat& st)
      : fd_(fd), size_(static_cast<std::int64_t>(st.st_size)), owned_(true), stamp_(StampOf(st)) {}
  // A regular file a head batch opened and read `head` of, or whose read failed with
  // `head_error`; the descriptor stays the batch's.
  PosixFile(int fd, const struct stat& st, std::string_view head, int head_error)
      : fd_(fd),
        size_(static_cast<std::int64_t>(st.st_size)),
        owned_(false),
        stamp_(StampOf(st)),
        head_(head),
        head_error_(head_error) {}
  ~PosixFile() override {
    if (owned_) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint64_t Size() const override {
    return size_ < 0 ? position_ : static_cast<std::uint64_t>(size_);
  }
  std::uint64_t Position() const override { return position_; }
  int ReadError() const override { return error_; }

  std::size_t Read(void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n && !failed_) {
      // A stream may wait for its writer as long as it likes; an interrupt ends the wait.
      if (size_ < 0 && !WaitForInput(fd_)) {
        failed_ = true;
        error_ = EINTR;
        break;
      }
      ssize_t got = ReadOnce(out + done, n - done);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        // A regular file read short up to the length it had at the open is at its end: asking
        // again would only return 0. (Files of length 0, such as those of /proc, read short
        // before their end.)
        if (done < n && size_ > 0 && position_ + done >= static_cast<std::uint64_t>(size_)) break;
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        failed_ = true;  // a failed device does not come back within one inspection
        error_ = errno;
      }
    }
    position_ += done;
    return done;
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    read_at_error_ = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got > 0) {
        done += static_cast<std::size_t>(got);
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        read_at_error_ = errno;
        break;
      }
    }
    return done;
  }
  int ReadAtError() const override { return read_at_error_; }

  void AdviseSequential() override { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

  bool ChangedSinceOpen() const override {
    if (size_ < 0) return false;
    struct stat st;
    // A file that can no longer be examined cannot vouch for what was read.
    return ::fstat(fd_, &st) != 0 || !SameStamp(stamp_, StampOf(st));
  }

 private:
  // One read(2) of the file, or what stands for the batch's: the bytes it read, then its error.
  ssize_t ReadOnce(unsigned char* out, std::size_t n) {
    if (!head_.empty()) {
      const std::size_t k = std::min(n, head_.size());
      std::memcpy(out, head_.data(), k);
      head_.remove_prefix(k);
      return static_cast<ssize_t>(k);
    }
    if (head_error_ != 0) {
      errno = std::exchange(head_error_, 0);
      return -1;
    }
    return ::read(fd_, out, n);
  }

  int fd_;
  std::int64_t size_;
  bool owned_;
  Stamp stamp_{};
  std::string_view head_;
  int head_error_ = 0;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  int error_ = 0;
  int read_at_error_ = 0;
};

// Opens `path` read-only without waiting (a FIFO's open does not wait for a writer), again
// where a signal interrupted the open: the descriptor, or the open error with its number.
Result<int> OpenNonBlocking(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileError(OpenErrorText(path), errno);
  return fd;
}

class HostFs final : public FileSystem {
 public:
  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      // Only these say that nothing is there; any other failure leaves it unknown.
      if (errno == ENOENT || errno == ENOTDIR) {
        found.absent_error = errno;
      } else {
        found.error_number = errno;
      }
      return found;
    }
    found.regular_file = S_ISREG(st.st_mode);
    found.folder = S_ISDIR(st.st_mode);
    found.special = !found.regular_file && !found.folder;
    if (found.regular_file) found.size = static_cast<std::uint64_t>(st.st_size);
    return found;
  }

  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    // O_NONBLOCK keeps a FIFO swapped in after the regular-file test from hanging the open.
    const Result<int> opened = OpenNonBlocking(path);
    if (!opened) return opened.Error();
    const int fd = *opened;
    struct stat st;
    // A path that stopped being a regular file since it was tested has no error number.
    const int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return FileError(OpenErrorText(path), error);
    }
    // Regular files ignore O_NONBLOCK for reads, so it can stay set.
    return std::make_unique<PosixFile>(fd, st);
  }

  Result<std::unique_ptr<InputFile>> OpenStream(const std::string& path) const override {
    // O_NONBLOCK: the open of a FIFO does not wait for a writer; the reads wait in WaitForInput,
    // which an interrupt ends.
    const Result<int> opened = OpenNonBlocking(path);
    if (!opened) return opened.Error();
    const int fd = *opened;
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    // A read made once input is there need not fail with EAGAIN for want of more.
    const int flags = ::fcntl(fd, F_GETFL);
    if (error == 0 && (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)) error = errno;
    if (error != 0) {
      ::close(fd);
      return FileError(OpenErrorText(path), error);
    }
    return std::make_unique<PosixFile>(fd, -1);
  }
};

}  // namespace

std::unique_ptr<InputFile> BatchedPosixFile(int fd, const struct stat& st, std::string_view head,
                                            int head_error) {
  return std::make_unique<PosixFile>(fd, st, head, head_error);
}

int FolderErrorNumber() {
  return EISDIR;
}

std::size_t PathLimit() {
  return PATH_MAX;
}

int PathTooLongErrorNumber() {
  return ENAMETOOLONG;
}

const FileSystem& HostFileSystem() {
  static const HostFs fs;
  return fs;
}

std::unique_ptr<InputFile> StandardInput() {
  return std::make_unique<PosixFile>(STDIN_FILENO, -1, false);
}

}  // namespace peruton
