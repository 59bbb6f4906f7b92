// The digests of one run as they go: which engines are on, their running values and the bytes
// fed; and how a run's reads must have ended for its digests to stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hash/crc16.h"
#include "hash/crc32.h"
#include "hash/md5.h"
#include "platform/file.h"

namespace peruton {

struct DigestSwitches {
  bool md5 = false;
  bool crc16 = false;
  bool crc32 = false;
  bool Any() const { return md5 || crc16 || crc32; }
};

// Finished digests as upper-case hex texts; empty for the engines that were off.
struct DigestTexts {
  std::string md5, crc16, crc32;
};

class RunningDigests {
 public:
  // Starts every engine that `on` switches on, in the order MD5, CRC-16, CRC-32.
  explicit RunningDigests(DigestSwitches on);

  // Feeds `n` bytes to every engine that is on, in the same order.
  void Update(const std::uint8_t* bytes, std::size_t n);
  // Feeds them to the CRCs alone, for a caller that runs MD5 elsewhere (the lanes).
  void UpdateCrcs(const std::uint8_t* bytes, std::size_t n);

  // Finishes the engines that are on; the running values take no further bytes.
  DigestTexts Finish();

  DigestSwitches On() const { return on_; }
  std::uint64_t Fed() const { return fed_; }

 private:
  DigestSwitches on_;
  Md5Context md5_{};
  Crc16Value crc16_ = 0;
  Crc32Value crc32_ = 0;
  std::uint64_t fed_ = 0;
};

// The failure behind a run whose reads are over, or nothing when its digests stand: a read that
// failed (kReadErrorText with the file's error number), or a file whose reads delivered fewer or
// more bytes than `size_at_open` (kFileChangedText). A stream has no size to hold to.
std::optional<FileError> ReadEndFailure(const InputFile& file, std::uint64_t bytes_read,
                                        std::optional<std::uint64_t> size_at_open);

}  // namespace peruton
