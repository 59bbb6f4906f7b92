// Where a digest pauses for its host: after every 65 blocks of 8192 bytes, with the read
// position one block ahead of the bytes digested. The single-file run, the lanes of the batch and
// standard input all pause by this one schedule, whatever the size of their reads.
#pragma once

#include <cstdint>
#include <optional>

namespace peruton {

class PauseSchedule {
 public:
  static constexpr std::uint64_t kBlockSize = 8192;
  static constexpr std::uint64_t kBlocksPerPause = 65;

  // The bytes digested once the block of the next pause has been: 65 blocks past the last pause.
  std::uint64_t NextPauseEnd() const { return (made_ + 1) * kBlocksPerPause * kBlockSize; }

  // The next pause that is due once `digested` bytes have been fed to the engines and `read`
  // bytes have been read (`ended` when the reads met the end): the read position it reports, or
  // nothing yet. Pause p falls once block 65p has been digested and block 65p + 1 read (or the
  // reads ended before it), so a file of 524,288 bytes (64 blocks) never pauses and one of
  // 1,000,000 bytes first pauses at 540,672. Call again after each pause: several may be due
  // after one large read.
  std::optional<std::uint64_t> Due(std::uint64_t digested, std::uint64_t read, bool ended) {
    const std::uint64_t pause_block = (made_ + 1) * kBlocksPerPause;
    if (digested <= (pause_block - 1) * kBlockSize) return std::nullopt;
    const std::uint64_t ahead = (pause_block + 1) * kBlockSize;
    if (read < ahead && !ended) return std::nullopt;
    ++made_;
    return read < ahead ? read : ahead;
  }

 private:
  std::uint64_t made_ = 0;  // pauses made so far
};

}  // namespace peruton
