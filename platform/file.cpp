// The file errors' texts, the same on every host.
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace peruton {

// Holds the host-independent part of file reading: the open error's text, the exact read and three
// readers that stand in for a plain file. One owns an opened file and replays its head before
// reading on, one keeps its own position over a borrowed file, and one serves bytes held in
// memory. Callers get them through the factory functions at the end, as plain InputFile objects.
std::string OpenErrorText(const std::string& path) {
  return "ﾌｧｲﾙ " + path + " は開けません";
}

std::optional<FileError> ReadExact(InputFile& file, void* buffer, std::size_t n) {
  // When the file merely ended early, ReadError() is 0 and the error carries no system number.
  if (file.Read(buffer, n) != n) return FileError(kReadErrorText, file.ReadError());
  return std::nullopt;
}

namespace {

class ResumedFile final : public InputFile {
 public:
  explicit ResumedFile(OpenedFile opened) : opened_(std::move(opened)) {}
  std::uint64_t Size() const override { return opened_.file->Size(); }
  // With a head of 16 bytes the file starts at 16: after 10 bytes this is 10 + 16 - 16 = 10, after
  // 20 it is 16 + 20 - 16 = 20.
  std::uint64_t Position() const override { return given_ + opened_.file->Position() - start_; }
  int ReadError() const override { return opened_.file->ReadError(); }
  void AdviseSequential() override { opened_.file->AdviseSequential(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    return opened_.file->ReadAt(offset, buffer, n);
  }
  int ReadAtError() const override { return opened_.file->ReadAtError(); }
  bool ChangedSinceOpen() const override { return opened_.file->ChangedSinceOpen(); }
  std::size_t Read(void* buffer, std::size_t n) override {
    auto* out = static_cast<char*>(buffer);
    const std::size_t from_head = std::min(n, opened_.head.size() - given_);
    std::memcpy(out, opened_.head.data() + given_, from_head);
    given_ += from_head;
    // A request the head can fill never touches the file, so it cannot wait or fail there.
    if (from_head == n) return n;
    return from_head + opened_.file->Read(out + from_head, n - from_head);
  }

 private:
  // Must stay declared before `start_`, whose initialiser takes the position from it.
  OpenedFile opened_;
  std::size_t given_ = 0;  // bytes of the head handed out
  // Where the file stood when it came: just past the head, or at 0 where the host opened it
  // again.
  std::uint64_t start_ = opened_.file ? opened_.file->Position() : 0;
};

class FromStartFile final : public InputFile {
 public:
  explicit FromStartFile(InputFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  std::uint64_t Position() const override { return position_; }
  int ReadError() const override { return error_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    // Keeps the rule of InputFile that nothing is delivered after a failed read.
    if (error_ != 0) return 0;
    const std::size_t got = file_.ReadAt(position_, buffer, n);
    // The error is copied at once because a later ReadAt on the shared file replaces it; a read
    // that is short only at the end leaves 0.
    error_ = got < n ? file_.ReadAtError() : 0;
    position_ += got;
    return got;
  }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    return file_.ReadAt(offset, buffer, n);
  }
  int ReadAtError() const override { return file_.ReadAtError(); }
  bool ChangedSinceOpen() const override { return file_.ChangedSinceOpen(); }

 private:
  InputFile& file_;
  std::uint64_t position_ = 0;
  int error_ = 0;
};

class HeldFile final : public InputFile {
 public:
  HeldFile(std::string_view bytes, std::uint64_t size) : bytes_(bytes), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    n = ReadAt(position_, buffer, n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    // Keeps the subtraction below from wrapping. With 100 bytes held, 20 asked for at offset 90
    // give 10, and at offset 100 give 0, even if `size_` is larger.
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<InputFile> HeldBytesFile(std::string_view bytes, std::uint64_t size) {
  return std::make_unique<HeldFile>(bytes, size);
}

std::unique_ptr<InputFile> ReadFromStart(InputFile& file) {
  return std::make_unique<FromStartFile>(file);
}

std::unique_ptr<InputFile> ResumeOpenedFile(OpenedFile opened) {
  if (!opened.file) return nullptr;
  // A head that is not where the file stands (a host that opened it again) is read again.
  if (opened.file->Position() != opened.head.size()) opened.head.clear();
  return std::make_unique<ResumedFile>(std::move(opened));
}

}  // namespace peruton
