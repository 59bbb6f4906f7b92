// POSIX binding of the file seam: O_RDONLY | O_CLOEXEC, reads retried on EINTR and short reads.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/interrupt_posix.h"

namespace peruton {

namespace {

class PosixFile final : public InputFile {
 public:
  // `size` < 0: a stream, whose size is what has been read; `owned` false leaves fd open.
  PosixFile(int fd, std::int64_t size, bool owned = true) : fd_(fd), size_(size), owned_(owned) {}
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
      ssize_t got = ::read(fd_, out + done, n - done);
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

 private:
  int fd_;
  std::int64_t size_;
  bool owned_;
  std::uint64_t position_ = 0;
  bool failed_ = false;
  int error_ = 0;
  int read_at_error_ = 0;
};

class HostFs final : public FileSystem {
 public:
  bool IsRegularFile(const std::string& path, std::uint64_t* size) const override {
    const PathLookup found = Lookup(path);
    if (size && found.regular_file) *size = found.size;
    return found.regular_file;
  }

  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      // Only these say that nothing is there; any other failure leaves it unknown.
      if (errno != ENOENT && errno != ENOTDIR) found.error_number = errno;
      return found;
    }
    found.regular_file = S_ISREG(st.st_mode);
    found.other = !found.regular_file;
    if (found.regular_file) found.size = static_cast<std::uint64_t>(st.st_size);
    return found;
  }

  std::unique_ptr<InputFile> Open(const std::string& path) const override {
    // O_NONBLOCK keeps a FIFO swapped in after the regular-file test from hanging the open.
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError(OpenErrorText(path), errno);
    struct stat st;
    // A path that stopped being a regular file since it was tested has no error number.
    const int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw FileError(OpenErrorText(path), error);
    }
    // Regular files ignore O_NONBLOCK for reads, so it can stay set.
    return std::make_unique<PosixFile>(fd, static_cast<std::int64_t>(st.st_size));
  }
};

}  // namespace

const FileSystem& HostFileSystem() {
  static const HostFs fs;
  return fs;
}

std::unique_ptr<InputFile> StandardInput() {
  return std::make_unique<PosixFile>(STDIN_FILENO, -1, false);
}

}  // namespace peruton
