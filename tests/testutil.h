// Fixtures shared by the tests: a temporary folder and a file system whose reads can fail.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/file.h"
#include "riff/UnitRiff.h"

namespace peruton::test {

// Paths in the tests are UTF-8 texts, as the program keeps them; these turn them into
// std::filesystem paths and back the same way on every host (std::string would mean the ANSI
// code page on Windows).
inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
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

// The host's file system, except that opening a path listed in `fail_open` raises the open
// error and reads of a path listed in `fail_read_at` deliver no byte at or past that offset.
class FaultyFileSystem final : public FileSystem {
 public:
  std::map<std::string, bool> fail_open;
  std::map<std::string, std::uint64_t> fail_read_at;

  bool IsRegularFile(const std::string& path, std::uint64_t* size) const override {
    return HostFileSystem().IsRegularFile(path, size);
  }

  std::unique_ptr<InputFile> Open(const std::string& path) const override {
    if (fail_open.count(path)) throw FileError(OpenErrorText(path));
    auto file = HostFileSystem().Open(path);
    auto it = fail_read_at.find(path);
    if (it == fail_read_at.end()) return file;
    return std::make_unique<FailingFile>(std::move(file), it->second);
  }

 private:
  class FailingFile final : public InputFile {
   public:
    FailingFile(std::unique_ptr<InputFile> inner, std::uint64_t fail_at)
        : inner_(std::move(inner)), fail_at_(fail_at) {}
    std::uint64_t Size() const override { return inner_->Size(); }
    std::uint64_t Position() const override { return inner_->Position(); }
    std::size_t Read(void* buffer, std::size_t n) override {
      if (inner_->Position() + n > fail_at_) return 0;
      return inner_->Read(buffer, n);
    }

   private:
    std::unique_ptr<InputFile> inner_;
    std::uint64_t fail_at_;
  };
};

// A driver list source with no drivers, so that tests never load the host's.
class NoDrivers final : public DriverListSource {
 public:
  void FillDriverList(std::vector<std::string>&) const override {}
};
inline const NoDrivers kNoDrivers;

}  // namespace peruton::test
