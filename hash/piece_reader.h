// The one reader of every digest run (a file, a lane of many files, standard input): reads its
// file in pieces, directly or ahead on a thread of its own, hands them out whole or in the
// 8192-byte blocks the engines take, and tells whether the reads ended as a whole file's do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "hash/running_digests.h"
#include "platform/file.h"

namespace peruton {

class ReadAheadThread;

// Like reads of its piece size, the reader stops only at a read that delivers nothing, so a
// file that grows while it is read is read to its new end. A failed read ends the pieces as the
// end of the file would, after the bytes read before it; EndFailure then tells it.
class PieceReader {
 public:
  static constexpr std::size_t kBlockSize = 8192;

  // Reads `file` when a piece is asked for, `piece_size` bytes a read.
  PieceReader(InputFile& file, std::size_t piece_size);
  // Reads `file` up to 16 pieces ahead on a thread of its own, which also runs the engines but
  // MD5 that `ahead` switches on over each piece as it is read (TakeFinishedCrcs gives the CRCs'
  // values, AheadDigestsAtEnd the SHA engines). Where that thread or its memory cannot be had,
  // reads directly instead (ReadsAhead false).
  PieceReader(InputFile& file, std::size_t piece_size, DigestSwitches ahead);
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  // The next block of up to kBlockSize bytes and its length: full blocks, then a short one where
  // a piece ends; length 0 at the end. Valid until the piece it lies in is left.
  const std::uint8_t* NextBlock(std::size_t& length) {
    if (offset_ == filled_ && !end_) TakePiece();
    length = std::min(kBlockSize, filled_ - offset_);
    const std::uint8_t* block = piece_ + offset_;
    offset_ += length;
    position_ += length;
    return block;
  }

  // Hands out up to `most` more bytes of the piece in hand, right after the bytes given last, as
  // the blocks that follow them would be; fewer where the piece ends. Returns how many.
  std::size_t Extend(std::size_t most) {
    const std::size_t more = std::min(most, filled_ - offset_);
    offset_ += more;
    position_ += more;
    return more;
  }

  // The rest of the piece in hand, or else the next piece whole, and its length; 0 at the end.
  const std::uint8_t* NextPiece(std::size_t& length) {
    const std::uint8_t* bytes = NextBlock(length);
    length += Extend(filled_ - offset_);
    return bytes;
  }

  // Every byte handed out so far.
  std::uint64_t Position() const { return position_; }

  // True when a thread reads ahead and runs the CRCs asked for; false when reading directly.
  bool ReadsAhead() const { return ahead_ != nullptr; }

  // Reading ahead: the CRCs after the last piece whose bytes have all been handed out; taken
  // once. Reading directly: none.
  CrcValues TakeFinishedCrcs() { return std::exchange(finished_crcs_, CrcValues{}); }

  // Reading ahead, once the pieces have ended without a failed read: the reading thread's digest
  // state, whose engines have taken every byte read (RunningDigests::TakeAheadShas takes its SHA
  // engines). Null otherwise.
  RunningDigests* AheadDigestsAtEnd();

  // Fills `buffer` with the `n` bytes of the file from `offset` by positioned reads, with the
  // thread reading ahead kept off the file meanwhile. The read error (kReadErrorText with the
  // file's reason) when the file no longer delivers them.
  [[nodiscard]] std::optional<FileError> ReadAgain(std::uint64_t offset, std::uint8_t* buffer,
                                                   std::size_t n);

  // Once the pieces have ended, the failure behind them, or nothing when the reads ended as a
  // whole file's do: a read that failed (kReadErrorText with the file's error number), or reads
  // that delivered fewer or more bytes than `size_at_open` or a file changed in place since the
  // open, its length, modification or change time moved (kFileChangedText). A stream has no
  // size to hold to.
  std::optional<FileError> EndFailure(std::optional<std::uint64_t> size_at_open) const;

 private:
  // Gives up the piece in hand and takes the next one.
  void TakePiece();

  InputFile& file_;
  std::size_t piece_size_;
  std::unique_ptr<std::uint8_t[]> buffer_;  // reading directly
  std::unique_ptr<ReadAheadThread> ahead_;  // reading ahead
  CrcValues finished_crcs_;
  const std::uint8_t* piece_ = nullptr;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
  bool end_ = false;
  std::uint64_t position_ = 0;
};

}  // namespace peruton
