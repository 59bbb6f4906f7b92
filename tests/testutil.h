// Fixtures shared by the tests: a temporary folder and a file system whose reads can fail.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "platform/file.h"
#include "riff/avi_inspector.h"
#ifndef _WIN32
#include "riff/ffmpeg_drivers.h"
#endif

namespace peruton::test {

// Paths in the tests are UTF-8 texts, as the program keeps them; these turn them into
// std::filesystem paths and back the same way on every host (std::string would mean the ANSI
// code page on Windows).
inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// Forward slashes throughout, which Windows takes as well: the paths then quote and escape the
// same way on every host.
inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int tries = 0;; ++tries) {
      path_ = temp / ("peruton-test-" + std::to_string(random()));
      // create_directory is false when the name is taken: try another.
      if (std::filesystem::create_directory(path_)) break;
      if (tries == 100) std::abort();
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return Utf8Path(path_ / FsPath(name)); }

  // Writes `bytes` to the file `name` in this folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / FsPath(name), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

 private:
  std::filesystem::path path_;
};

// A FIFO that no one writes to, so that a reader waiting for data would hang: made with mkfifo
// in `dir` on POSIX; on Windows, whose FIFOs live apart from the file system, a named pipe
// under \\.\pipe\ that this object serves while it lives.
class Fifo {
 public:
  explicit Fifo([[maybe_unused]] const TempDir& dir) {
#ifdef _WIN32
    static int count = 0;
    path_ = "\\\\.\\pipe\\peruton-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(++count);
    const std::wstring wide(path_.begin(), path_.end());
    server_ = ::CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                 PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    if (server_ == INVALID_HANDLE_VALUE) std::abort();
#else
    path_ = dir.Path("fifo");
    if (::mkfifo(path_.c_str(), 0600) != 0) std::abort();
#endif
  }
  ~Fifo() {
#ifdef _WIN32
    ::CloseHandle(server_);
#endif
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;
  const std::string& Path() const {
    return path_;
  }

 private:
  std::string path_;
#ifdef _WIN32
  HANDLE server_;
#endif
};

// A device that reads without end: /dev/zero, or the null device on Windows (which reads
// nothing, but is no file either).
#ifdef _WIN32
inline constexpr const char* kDevicePath = "NUL";
#else
inline constexpr const char* kDevicePath = "/dev/zero";
#endif

// The error number of a read that FaultyFileSystem makes fail.
inline constexpr int kInjectedReadError = EIO;

// The host's file system, except that:
// - looking up a path listed in `fail_lookup` fails with that error number (the path cannot be
//   examined);
// - opening a path listed in `fail_open` fails with the open error, with that error number (0 for
//   none);
// - reads of a path listed in `fail_read_at` fail at that offset with kInjectedReadError (the
//   bytes before it are delivered, nothing after);
// - positioned reads of a path listed in `fail_read_at_offset` fail at that offset;
// - a path listed in `size_at_open` reports that length when opened, as a file would that was
//   cut or grew between the open and its reads;
// - a path listed in `changed_in_place` reports itself changed since its open once that many
//   bytes have been read, as a file rewritten in place with the same length would.
// `opens` counts the opens of each path.
class FaultyFileSystem final : public FileSystem {
 public:
  mutable std::map<std::string, int> opens;
  std::map<std::string, int> fail_lookup;
  std::map<std::string, int> fail_open;
  std::map<std::string, std::uint64_t> fail_read_at;
  std::map<std::string, std::uint64_t> fail_read_at_offset;
  std::map<std::string, std::uint64_t> size_at_open;
  std::map<std::string, std::uint64_t> changed_in_place;

  PathLookup Lookup(const std::string& path) const override {
    if (auto it = fail_lookup.find(path); it != fail_lookup.end()) {
      PathLookup found;
      found.error_number = it->second;
      return found;
    }
    return HostFileSystem().Lookup(path);
  }

  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    ++opens[path];
    if (auto it = fail_open.find(path); it != fail_open.end()) {
      return FileError(OpenErrorText(path), it->second);
    }
    Result<std::unique_ptr<InputFile>> opened = HostFileSystem().Open(path);
    if (!opened) return opened;
    std::unique_ptr<InputFile> file = *std::move(opened);
    const std::uint64_t read_fails = Find(fail_read_at, path);
    const std::uint64_t read_at_fails = Find(fail_read_at_offset, path);
    const std::uint64_t size = Find(size_at_open, path);
    const std::uint64_t changed = Find(changed_in_place, path);
    if (read_fails == kNever && read_at_fails == kNever && size == kNever && changed == kNever) {
      return file;
    }
    const std::uint64_t reported = size == kNever ? file->Size() : size;
    return std::make_unique<FailingFile>(std::move(file), read_fails, read_at_fails, reported,
                                         changed);
  }

 private:
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  static std::uint64_t Find(const std::map<std::string, std::uint64_t>& values,
                            const std::string& path) {
    auto it = values.find(path);
    return it == values.end() ? kNever : it->second;
  }

  class FailingFile final : public InputFile {
   public:
    FailingFile(std::unique_ptr<InputFile> inner, std::uint64_t read_fails,
                std::uint64_t read_at_fails, std::uint64_t size, std::uint64_t changed_at)
        : inner_(std::move(inner)),
          read_fails_(read_fails),
          read_at_fails_(read_at_fails),
          size_(size),
          changed_at_(changed_at) {}
    std::uint64_t Size() const override { return size_; }
    std::uint64_t Position() const override { return inner_->Position(); }
    int ReadError() const override { return failed_ ? kInjectedReadError : 0; }
    bool ChangedSinceOpen() const override {
      return inner_->Position() >= changed_at_ || inner_->ChangedSinceOpen();
    }
    std::size_t Read(void* buffer, std::size_t n) override {
      if (failed_) return 0;
      const std::uint64_t position = inner_->Position();
      if (n <= read_fails_ - std::min(position, read_fails_)) return inner_->Read(buffer, n);
      // The read reaches the failure: what lies before it arrives, then the file is done.
      failed_ = true;
      const std::size_t before = static_cast<std::size_t>(read_fails_ - position);
      return before > 0 ? inner_->Read(buffer, before) : 0;
    }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
      // A positioned read that reaches the fault says so; one that ends before it says what
      // the file says.
      read_at_failed_ = offset + n > read_at_fails_ && offset + n > offset;
      if (offset >= read_at_fails_) return 0;
      const std::uint64_t before = read_at_fails_ - offset;
      return inner_->ReadAt(offset, buffer,
                            static_cast<std::size_t>(std::min<std::uint64_t>(n, before)));
    }
    int ReadAtError() const override {
      return read_at_failed_ ? kInjectedReadError : inner_->ReadAtError();
    }

   private:
    std::unique_ptr<InputFile> inner_;
    std::uint64_t read_fails_;
    std::uint64_t read_at_fails_;
    std::uint64_t size_;
    std::uint64_t changed_at_;
    bool failed_ = false;
    bool read_at_failed_ = false;
  };
};

// The text of the error `result` holds, or "" when it holds a value.
template <class T>
std::string ErrorTextOf(const Result<T>& result) {
  return result ? "" : result.Error().what();
}
inline std::string ErrorTextOf(const std::optional<FileError>& error) {
  return error ? error->what() : "";
}

#ifndef _WIN32
// True when FFmpeg's libraries load and list at least one decoder on this machine.
inline bool FfmpegInstalled() {
  const Result<std::vector<std::string>> lines = FfmpegDriverSource().DriverLines();
  return lines && !lines->empty();
}
#endif

// A driver list source with no drivers, so that tests never load the host's.
class NoDrivers final : public DriverListSource {
 public:
  Result<std::vector<std::string>> DriverLines() const override {
    return std::vector<std::string>();
  }
};
inline const NoDrivers kNoDrivers;

}  // namespace peruton::test
