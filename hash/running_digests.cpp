// The running digests of one run and the test of how its reads ended.
#include "hash/running_digests.h"

#include "hash/hex.h"

namespace peruton {

RunningDigests::RunningDigests(DigestSwitches on) : on_(on) {
  if (on_.md5) Md5().Init(md5_);
  if (on_.crc16) Crc16().Init(crc16_);
  if (on_.crc32) Crc32().Init(crc32_);
}

void RunningDigests::Update(const std::uint8_t* bytes, std::size_t n) {
  if (on_.md5) Md5().Update(md5_, bytes, n);
  UpdateCrcs(bytes, n);
}

void RunningDigests::UpdateCrcs(const std::uint8_t* bytes, std::size_t n) {
  if (on_.crc16) Crc16().Update(crc16_, bytes, n);
  if (on_.crc32) Crc32().Update(crc32_, bytes, n);
  fed_ += n;
}

DigestTexts RunningDigests::Finish() {
  DigestTexts texts;
  if (on_.md5) {
    std::uint8_t digest[16];
    Md5().Final(digest, md5_);
    texts.md5 = HexUpper(digest, sizeof digest);
  }
  if (on_.crc16) {
    Crc16 engine;
    engine.Final(crc16_);
    texts.crc16 = engine.HashText();
  }
  if (on_.crc32) {
    Crc32 engine;
    engine.Final(crc32_);
    texts.crc32 = engine.HashText();
  }
  return texts;
}

std::optional<FileError> ReadEndFailure(const InputFile& file, std::uint64_t bytes_read,
                                        std::optional<std::uint64_t> size_at_open) {
  if (file.ReadError() != 0) return FileError(kReadErrorText, file.ReadError());
  if (size_at_open && bytes_read != *size_at_open) return FileError(kFileChangedText, 0);
  return std::nullopt;
}

}  // namespace peruton
