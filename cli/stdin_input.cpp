// Reads standard input once: keeps its head for the inspection, digests and counts all of it.
#include "cli/stdin_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hash/QuorHashCRC16.h"
#include "hash/QuorHashCRC32.h"
#include "hash/QuorHashMD5.h"
#include "view/digest_line.h"

namespace peruton {
namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// The head of standard input as an open file: reads end where the head ends.
class HeadFile final : public InputFile {
 public:
  explicit HeadFile(const StandardInputCopy& copy) : copy_(copy) {}
  std::uint64_t Size() const override { return copy_.size; }
  std::uint64_t Position() const override { return position_; }
  std::size_t Read(void* buffer, std::size_t n) override {
    n = ReadAt(position_, buffer, n);
    position_ += n;
    return n;
  }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset >= copy_.head.size()) return 0;
    n = std::min<std::size_t>(n, copy_.head.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, copy_.head.data() + offset, n);
    return n;
  }

 private:
  const StandardInputCopy& copy_;
  std::size_t position_ = 0;
};

}  // namespace

StandardInputCopy ReadStandardInput(InputFile& in, const DigestRequest& request,
                                    const std::atomic<bool>* interrupted) {
  StandardInputCopy copy;
  copy.digest = NotDigested(request);
  THashAlgMD5Engine md5;
  THashAlgCRC16Engine crc16;
  THashAlgCRC32Engine crc32;
  TMD5Context md5_context;
  TCRC16Value crc16_value;
  TCRC32Value crc32_value;
  md5.Init(md5_context);
  crc16.Init(crc16_value);
  crc32.Init(crc32_value);
  std::vector<std::uint8_t> block(1 << 16);
  for (;;) {
    if (interrupted && interrupted->load(std::memory_order_relaxed)) {
      copy.interrupted = true;
      return copy;
    }
    const std::size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    const std::size_t keep = std::min(got, kStandardInputHead - copy.head.size());
    copy.head.append(reinterpret_cast<const char*>(block.data()), keep);
    copy.size += got;
    if (request.md5) md5.Update(md5_context, block.data(), got);
    if (request.crc16) crc16.Update(crc16_value, block.data(), got);
    if (request.crc32) crc32.Update(crc32_value, block.data(), got);
  }
  if (in.ReadError() != 0) {
    copy.error.emplace(kReadErrorText, in.ReadError());
    return copy;
  }
  if (!request.Any()) return copy;
  DigestResult& digest = copy.digest;
  if (request.md5) {
    std::uint8_t bytes[16];
    md5.Final(bytes, md5_context);
    digest.md5 = Hex(bytes, sizeof bytes);
  }
  if (request.crc16) {
    crc16.Final(crc16_value);
    digest.crc16 = Lower(crc16.HashText());
  }
  if (request.crc32) {
    crc32.Final(crc32_value);
    digest.crc32 = Lower(crc32.HashText());
  }
  digest.ok = true;
  digest.line =
      DigestLine(request.md5, digest.md5, request.crc16, digest.crc16, request.crc32, digest.crc32);
  return copy;
}

bool StandardInputFiles::IsRegularFile(const std::string& path, std::uint64_t* size) const {
  if (path != "-") return host_.IsRegularFile(path, size);
  if (size) *size = copy_.size;
  return true;
}

std::unique_ptr<InputFile> StandardInputFiles::Open(const std::string& path) const {
  if (path != "-") return host_.Open(path);
  return std::make_unique<HeadFile>(copy_);
}

}  // namespace peruton
