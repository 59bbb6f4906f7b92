// Win32 binding of the file seam: CreateFileW on the UTF-16 path, 64-bit sizes and reads.
#include <windows.h>

#include <algorithm>

#include "platform/file.h"
#include "platform/interrupt_win32.h"
#include "platform/utf16.h"

namespace peruton {
namespace {

// One ReadFile call moves at most this much, well inside its 32-bit count.
constexpr std::size_t kMaxReadChunk = std::size_t{1} << 30;

// What tells a file rewritten in place from the one opened: its length and last-write time.
struct Stamp {
  std::uint64_t size = 0;
  FILETIME written{};
};

// The stamp of the open file; false when it is no file on a disk (a folder, pipe or device) or
// cannot be examined.
bool StampOf(HANDLE handle, Stamp& stamp) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.written = info.ftLastWriteTime;
  return true;
}

class Win32File final : public InputFile {
 public:
  Win32File(HANDLE handle, const Stamp& stamp)
      : handle_(handle), size_(stamp.size), stamp_(stamp) {}
  ~Win32File() override { ::CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  int ReadError() const override { return error_; }

  std::size_t Read(void* buffer, std::size_t n) override {
    if (error_ != 0) return 0;
    std::size_t done = ReadFrom(position_, buffer, n, error_);
    position_ += done;
    return done;
  }

  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    read_at_error_ = 0;
    return ReadFrom(offset, buffer, n, read_at_error_);
  }
  int ReadAtError() const override { return read_at_error_; }

  bool ChangedSinceOpen() const override {
    Stamp now;
    return !StampOf(handle_, now) || now.size != stamp_.size ||
           ::CompareFileTime(&now.written, &stamp_.written) != 0;
  }

 private:
  // Every read names its offset (OVERLAPPED on a synchronous handle), so the sequential
  // position and positioned reads never disturb each other. Stops at the end of the file;
  // `error` gets the system's error code when ReadFile fails.
  std::size_t ReadFrom(std::uint64_t offset, void* buffer, std::size_t n, int& error) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const std::uint64_t at = offset + done;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD want = static_cast<DWORD>(std::min(n - done, kMaxReadChunk));
      DWORD got = 0;
      if (!::ReadFile(handle_, out + done, want, &got, &where)) {
        // Reading at or past the end reports ERROR_HANDLE_EOF: no bytes, no failure.
        const DWORD code = ::GetLastError();
        if (code != ERROR_HANDLE_EOF) error = static_cast<int>(code);
        break;
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  HANDLE handle_;
  std::uint64_t size_;
  Stamp stamp_;
  std::uint64_t position_ = 0;
  // The code of the failed read; every later Read delivers nothing, as a failed device does not
  // come back within one inspection.
  int error_ = 0;
  int read_at_error_ = 0;  // the code of the last positioned read that failed
};

// Opens path with the given access and sharing, following symbolic links; a directory opens
// too (for its attributes), so the caller checks what it got.
HANDLE OpenHandle(const std::string& path, DWORD access, DWORD share) {
  if (path.empty()) return INVALID_HANDLE_VALUE;
  std::wstring wide = WideFromUtf8(path);
  if (wide.size() >= MAX_PATH - 12 && wide.rfind(L"\\\\?\\", 0) != 0) {
    // Past MAX_PATH a path opens only in its full "\\?\" form, where no "/" or "." is read for
    // the caller any more, so the full path is made first.
    DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    full.resize(n);
    if (n > 0) {
      wide = full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
    }
  }
  return ::CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What an open handle that is no file on a disk names: a folder, or something else.
bool IsFolderHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

class HostFs final : public FileSystem {
 public:
  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    // No access asked for: the test works whatever share mode others hold the file in.
    HANDLE handle = OpenHandle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == INVALID_HANDLE_VALUE) {
      // An empty path is no name at all. Only these codes say that nothing is there, or that a
      // pipe is (a pipe whose instances are all taken); any other failure leaves it unknown.
      const DWORD code = path.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError();
      if (code == ERROR_PIPE_BUSY) {
        found.special = true;
      } else if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                 code == ERROR_INVALID_NAME || code == ERROR_BAD_NETPATH) {
        found.absent_error = static_cast<int>(code);
      } else {
        found.error_number = static_cast<int>(code);
      }
      return found;
    }
    Stamp stamp;
    found.regular_file = StampOf(handle, stamp);
    found.size = stamp.size;
    found.folder = !found.regular_file && IsFolderHandle(handle);
    found.special = !found.regular_file && !found.folder;
    ::CloseHandle(handle);
    return found;
  }

  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    return OpenShared(path, FILE_SHARE_READ);
  }

  Result<std::unique_ptr<InputFile>> OpenUnshared(const std::string& path) const override {
    return OpenShared(path, 0);
  }

  Result<std::unique_ptr<InputFile>> OpenStream(const std::string& path) const override;

  Result<std::unique_ptr<InputFile>> Reshare(std::unique_ptr<InputFile> file,
                                             const std::string& path) const override {
    file.reset();  // its share mode would refuse the new open
    return Open(path);
  }

 private:
  static Result<std::unique_ptr<InputFile>> OpenShared(const std::string& path, DWORD share) {
    HANDLE handle = OpenHandle(path, GENERIC_READ, share);
    if (handle == INVALID_HANDLE_VALUE) {
      return FileError(OpenErrorText(path), static_cast<int>(::GetLastError()));
    }
    Stamp stamp;
    if (!StampOf(handle, stamp)) {
      // No system call failed: the path names no regular file.
      ::CloseHandle(handle);
      return FileError(OpenErrorText(path), 0);
    }
    return std::make_unique<Win32File>(handle, stamp);
  }
};

// Standard input: a pipe or console is read in order, without offsets; its size is what has been
// read, and the handle stays open, as it belongs to the process.
class Win32Stream final : public InputFile {
 public:
  // `owned`: the handle is closed with the stream; such a stream (a list) is watched, so that an
  // interrupt cancels its waiting read as it does standard input's.
  explicit Win32Stream(HANDLE handle, bool owned = false) : handle_(handle), owned_(owned) {
    if (owned_) WatchStreamRead(handle_);
  }
  ~Win32Stream() override {
    if (!owned_) return;
    WatchStreamRead(nullptr);
    ::CloseHandle(handle_);
  }
  Win32Stream(const Win32Stream&) = delete;
  Win32Stream& operator=(const Win32Stream&) = delete;

  std::uint64_t Size() const override { return position_; }
  std::uint64_t Position() const override { return position_; }
  int ReadError() const override { return error_; }

  std::size_t Read(void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n && error_ == 0) {
      if (owned_ && InterruptCaught()) {
        error_ = ERROR_OPERATION_ABORTED;
        break;
      }
      DWORD want = static_cast<DWORD>(std::min(n - done, kMaxReadChunk));
      DWORD got = 0;
      if (!::ReadFile(handle_, out + done, want, &got, nullptr)) {
        // A closed pipe is its end, not a failure.
        const DWORD code = ::GetLastError();
        if (code != ERROR_BROKEN_PIPE && code != ERROR_HANDLE_EOF) error_ = static_cast<int>(code);
        break;
      }
      if (got == 0) break;
      done += got;
    }
    position_ += done;
    return done;
  }

  // A stream cannot be read again at an offset.
  std::size_t ReadAt(std::uint64_t, void*, std::size_t) override { return 0; }

 private:
  HANDLE handle_;
  bool owned_;
  std::uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace

Result<std::unique_ptr<InputFile>> HostFs::OpenStream(const std::string& path) const {
  // Writers stay allowed: a list may still be written while it is read.
  HANDLE handle = OpenHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (handle == INVALID_HANDLE_VALUE) {
    return FileError(OpenErrorText(path), static_cast<int>(::GetLastError()));
  }
  if (IsFolderHandle(handle)) {
    ::CloseHandle(handle);
    return FileError(OpenErrorText(path), FolderErrorNumber());
  }
  return std::make_unique<Win32Stream>(handle, true);
}

std::size_t PathLimit() {
  return 32767 * 3;  // UTF-16 units of a "\\?\" path, each at most three bytes of UTF-8
}

int PathTooLongErrorNumber() {
  return ERROR_FILENAME_EXCED_RANGE;
}

int FolderErrorNumber() {
  // "An operation is not supported on a directory." (336): the headers of older toolchains lack
  // its name.
  return 336;
}

std::unique_ptr<InputFile> StandardInput() {
  return std::make_unique<Win32Stream>(::GetStdHandle(STD_INPUT_HANDLE));
}

const FileSystem& HostFileSystem() {
  static const HostFs fs;
  return fs;
}

}  // namespace peruton
