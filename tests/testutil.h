// Fixtures shared by the tests: a temporary folder and a file system whose reads can fail.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/file.h"
#include "riff/UnitRiff.h"

namespace peruton::test {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "peruton-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

  // Writes `bytes` to the file `name` in this folder and returns its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string p = Path(name);
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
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
