// Win32 binding of the file seam: CreateFileW on the UTF-16 path, 64-bit sizes and reads.
#include <windows.h>

#include <algorithm>

#include "platform/file.h"
#include "platform/utf16.h"

namespace peruton {
namespace {

// One ReadFile call moves at most this much, well inside its 32-bit count.
constexpr std::size_t kMaxReadChunk = std::size_t{1} << 30;

class Win32File final : public InputFile {
 public:
  Win32File(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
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

// True when the handle is a file on a disk rather than a directory, pipe or device; its
// length goes to *size.
bool IsRegularHandle(HANDLE handle, std::uint64_t* size) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  if (size) *size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return true;
}

class HostFs final : public FileSystem {
 public:
  bool IsRegularFile(const std::string& path, std::uint64_t* size) const override {
    const PathLookup found = Lookup(path);
    if (size && found.regular_file) *size = found.size;
    return found.regular_file;
  }

  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    // No access asked for: the test works whatever share mode others hold the file in.
    HANDLE handle = OpenHandle(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (handle == INVALID_HANDLE_VALUE) {
      // An empty path is no name at all. Only these codes say that nothing is there, or that a
      // pipe is (a pipe whose instances are all taken); any other failure leaves it unknown.
      const DWORD code = path.empty() ? ERROR_FILE_NOT_FOUND : ::GetLastError();
      if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
          code != ERROR_INVALID_NAME && code != ERROR_BAD_NETPATH && code != ERROR_PIPE_BUSY) {
        found.error_number = static_cast<int>(code);
      }
      found.other = code == ERROR_PIPE_BUSY;
      return found;
    }
    found.regular_file = IsRegularHandle(handle, &found.size);
    found.other = !found.regular_file;
    ::CloseHandle(handle);
    return found;
  }

  std::unique_ptr<InputFile> Open(const std::string& path) const override {
    return OpenShared(path, FILE_SHARE_READ);
  }

  std::unique_ptr<InputFile> OpenUnshared(const std::string& path) const override {
    return OpenShared(path, 0);
  }

  std::unique_ptr<InputFile> Reshare(std::unique_ptr<InputFile> file,
                                     const std::string& path) const override {
    file.reset();  // its share mode would refuse the new open
    return Open(path);
  }

 private:
  static std::unique_ptr<InputFile> OpenShared(const std::string& path, DWORD share) {
    HANDLE handle = OpenHandle(path, GENERIC_READ, share);
    if (handle == INVALID_HANDLE_VALUE) {
      throw FileError(OpenErrorText(path), static_cast<int>(::GetLastError()));
    }
    std::uint64_t size = 0;
    if (!IsRegularHandle(handle, &size)) {
      // No system call failed: the path names no regular file.
      ::CloseHandle(handle);
      throw FileError(OpenErrorText(path), 0);
    }
    return std::make_unique<Win32File>(handle, size);
  }
};

// Standard input: a pipe or console is read in order, without offsets; its size is what has been
// read, and the handle stays open, as it belongs to the process.
class Win32Stream final : public InputFile {
 public:
  explicit Win32Stream(HANDLE handle) : handle_(handle) {}

  std::uint64_t Size() const override { return position_; }
  std::uint64_t Position() const override { return position_; }
  int ReadError() const override { return error_; }

  std::size_t Read(void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n && error_ == 0) {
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
  std::uint64_t position_ = 0;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> StandardInput() {
  return std::make_unique<Win32Stream>(::GetStdHandle(STD_INPUT_HANDLE));
}

const FileSystem& HostFileSystem() {
  static const HostFs fs;
  return fs;
}

}  // namespace peruton
