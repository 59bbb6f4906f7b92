// A file system of one file whose bytes are the fuzzer's input.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/file.h"

namespace peruton::fuzz {

// Serves a single in-memory file under one exact path: Lookup reports it as regular with its size,
// and Open hands out a reader over the same bytes. Nothing is copied, so the buffer behind the
// view must outlive this object and each reader it opened.
class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem(std::string path, std::string_view bytes)
      : path_(std::move(path)), bytes_(bytes) {}

  PathLookup Lookup(const std::string& path) const override {
    PathLookup found;
    found.regular_file = path == path_;
    if (found.regular_file) found.size = bytes_.size();
    return found;
  }

  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override {
    if (path != path_) return FileError(OpenErrorText(path));
    // Each open gets its own reader starting at position 0, so readers don't disturb one another.
    return std::make_unique<MemoryFile>(bytes_);
  }

 private:
  class MemoryFile final : public InputFile {
   public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::uint64_t Position() const override { return position_; }
    std::size_t Read(void* buffer, std::size_t n) override {
      // Cannot wrap below zero, since position_ grows by at most what is left; at the end the
      // count is 0.
      std::size_t available = bytes_.size() - position_;
      std::size_t count = n < available ? n : available;
      std::memcpy(buffer, bytes_.data() + position_, count);
      position_ += count;
      return count;
    }
    // Leaves position_ alone, so it can be mixed with sequential Read calls.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
      if (offset >= bytes_.size()) return 0;
      // With 10 bytes, offset 8 and n 4, this gives 2. The check above keeps the unsigned
      // subtraction from wrapping.
      std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(n, bytes_.size() - offset));
      std::memcpy(buffer, bytes_.data() + offset, count);
      return count;
    }

   private:
    std::string_view bytes_;
    std::size_t position_ = 0;
  };

  std::string path_;
  std::string_view bytes_;
};

}  // namespace peruton::fuzz
