// The batch digester: a lane per open file, each refilled with the file's next piece as soon as
// its MD5 lane has consumed the previous one.
#include "hash/batch_digester.h"

#include <algorithm>
#include <memory>

#include "hash/QuorHash.h"
#include "hash/QuorHashCRC16.h"
#include "hash/QuorHashCRC32.h"
#include "hash/hex.h"
#include "hash/md5_lanes.h"

namespace peruton {
namespace {

// One piece of a file per read: 8 blocks of 8192 bytes. Sixteen lanes of these stay within a
// core's second-level cache between the read, the CRCs and the MD5 lanes.
constexpr std::size_t kPieceSize = 8 * 8192;
// Files from this size on are announced to the host as read from start to end.
constexpr std::uint64_t kAdviseFrom = 16 * kPieceSize;
// Progress is reported where the single-file digester pauses: after every 65 blocks.
constexpr std::uint64_t kBlockSize = 8192;
constexpr std::uint64_t kBlocksPerPause = 65;

}  // namespace

BatchDigester::BatchDigester(const FileSystem& files, md5::LaneKernel kernel)
    : files_(files), kernel_(kernel) {}

void BatchDigester::SetUse(bool md5, bool crc16, bool crc32) {
  use_md5_ = md5;
  use_crc16_ = crc16;
  use_crc32_ = crc32;
}

std::size_t BatchDigester::Width() const {
  return md5::LaneWidth(kernel_);
}

void BatchDigester::DigestAll(
    const std::vector<std::string>& paths,
    const std::function<void(std::size_t index, BatchDigest digest)>& done,
    std::vector<OpenedFile>* opened) {
  struct Lane {
    std::unique_ptr<InputFile> file;  // null while the lane is free
    std::string head;                 // read from the file before it came, not yet fed
    bool ended = false;               // all read and fed; digested once the lane has run
    std::size_t index = 0;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    std::uint64_t pauses_made = 0;
    TCRC16Value crc16 = 0;
    TCRC32Value crc32 = 0;
    std::unique_ptr<std::uint8_t[]> buffer{new std::uint8_t[kPieceSize]};
  };
  if (!use_md5_ && !use_crc16_ && !use_crc32_) {
    for (std::size_t i = 0; i < paths.size(); ++i)
      done(i, BatchDigest{BatchDigest::Outcome::kFailed, {}, {}, {}});
    return;
  }
  md5::Md5Lanes md5(kernel_);
  THashAlgCRC16Engine crc16_engine;
  THashAlgCRC32Engine crc32_engine;
  std::vector<Lane> lanes(md5.Width());
  std::size_t next = 0;
  bool stopped = false;
  auto stop_requested = [&] {
    if (!stopped && stop_ && stop_()) stopped = true;
    return stopped;
  };
  auto end_file = [&](std::size_t lane, BatchDigest::Outcome outcome) {
    Lane& l = lanes[lane];
    BatchDigest digest;
    digest.outcome = outcome;
    if (outcome == BatchDigest::Outcome::kDigested) {
      if (use_md5_) {
        std::uint8_t bytes[16];
        md5.Final(lane, bytes);
        digest.md5 = HexUpper(bytes, 16);
      }
      if (use_crc16_) {
        crc16_engine.Final(l.crc16);
        digest.crc16 = crc16_engine.HashText();
      }
      if (use_crc32_) {
        crc32_engine.Final(l.crc32);
        digest.crc32 = crc32_engine.HashText();
      }
    }
    // A file that ends otherwise drops the blocks its lane still holds.
    if (outcome != BatchDigest::Outcome::kDigested) md5.Init(lane);
    l.file.reset();
    l.ended = false;
    done(l.index, std::move(digest));
  };
  // Opens the next path in the lane; false when there is none left to open.
  auto open_next = [&](std::size_t lane) {
    Lane& l = lanes[lane];
    // The first file is opened whatever the stop request says, as a digest once begun runs to
    // its first pause.
    while (next < paths.size() && (next == 0 || !stop_requested())) {
      const std::size_t index = next++;
      l.head.clear();
      try {
        if (opened && (*opened)[index].file) {
          l.file = std::move((*opened)[index].file);
          l.head = std::move((*opened)[index].head);
        } else if (files_.IsRegularFile(paths[index])) {
          // Tested before it is opened, so a FIFO or a device is never opened.
          l.file = files_.Open(paths[index]);
        }
        // A small file is read in a piece or two: the hint would only cost a call.
        if (l.file && l.file->Size() >= kAdviseFrom) l.file->AdviseSequential();
      } catch (...) {
        l.file.reset();
      }
      if (!l.file) {
        done(index, BatchDigest{BatchDigest::Outcome::kFailed, {}, {}, {}});
        continue;
      }
      l.index = index;
      l.size = l.file->Size();
      l.position = 0;
      l.pauses_made = 0;
      md5.Init(lane);
      crc16_engine.Init(l.crc16);
      crc32_engine.Init(l.crc32);
      return true;
    }
    return false;
  };
  // Reads the lane's next piece and feeds it.
  enum class Fed { kMore, kEnded, kStopped };
  auto feed = [&](std::size_t lane) {
    Lane& l = lanes[lane];
    std::size_t n = 0;
    if (!l.head.empty()) {
      // The bytes read before the file came here start its first piece.
      std::copy(l.head.begin(), l.head.end(), l.buffer.get());
      n = l.head.size();
      l.head.clear();
    }
    n += l.file->Read(l.buffer.get() + n, kPieceSize - n);
    if (n > 0) {
      if (use_crc16_) crc16_engine.Update(l.crc16, l.buffer.get(), n);
      if (use_crc32_) crc32_engine.Update(l.crc32, l.buffer.get(), n);
      if (use_md5_) md5.Give(lane, l.buffer.get(), n);
      l.position += n;
    }
    // The single-file digester pauses once block 65k is digested, with block 65k + 1 read: the
    // report waits until that block is known to be there, or the piece was the file's last.
    const bool last = n < kPieceSize;
    bool paused = false;
    for (;;) {
      const std::uint64_t pause_block = l.pauses_made * kBlocksPerPause + kBlocksPerPause;
      if (l.position <= (pause_block - 1) * kBlockSize) break;
      const std::uint64_t ahead = (pause_block + 1) * kBlockSize;
      if (l.position < ahead && !last) break;
      const std::uint64_t reported = std::min(ahead, l.position);
      ++l.pauses_made;
      paused = true;
      if (progress_) progress_(l.index, reported, l.size, DigestProgressPercent(reported, l.size));
      if (stop_requested()) return Fed::kStopped;
    }
    // A short piece met the end of the file; only a pause, during which the file may have grown,
    // calls for one more read.
    return n == 0 || (last && !paused) ? Fed::kEnded : Fed::kMore;
  };

  for (;;) {
    bool open = false;
    for (std::size_t lane = 0; lane < lanes.size(); ++lane) {
      Lane& l = lanes[lane];
      while (!md5.Pending(lane)) {
        if (l.file && l.ended) {
          end_file(lane, BatchDigest::Outcome::kDigested);
          continue;
        }
        if (!l.file) {
          if (!open_next(lane)) break;
        }
        Fed fed;
        try {
          fed = feed(lane);
        } catch (...) {
          end_file(lane, BatchDigest::Outcome::kFailed);
          continue;
        }
        // Its last blocks may still wait in the lane: the file ends once they are compressed.
        if (fed == Fed::kEnded) l.ended = true;
        if (fed == Fed::kStopped) end_file(lane, BatchDigest::Outcome::kCancelled);
      }
      open = open || l.file != nullptr;
    }
    if (!open) break;
    md5.Run();
  }
  while (next < paths.size()) done(next++, BatchDigest{});
}

}  // namespace peruton
