// The file digester: one pass over the file, 8192-byte blocks fed to every switched-on engine,
// a pause for the host after every 65 blocks.
#include "hash/QuorHash.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "hash/hex.h"

namespace peruton {
namespace {

constexpr std::size_t kBlockSize = 8192;
// Blocks digested between two pauses.
constexpr int kBlocksPerPause = 65;
// The file is read in pieces of 32 blocks: 8 KiB read calls alone would cap a pass at a few
// GB/s, well below what the CRC kernels do.
constexpr std::size_t kReadSize = 32 * kBlockSize;

// Hands out a file in the blocks that 8192-byte reads would deliver (full blocks, then a short
// one at the end), reading 32 blocks at a time. Like those reads it stops only at a read that
// delivers nothing, so a file that grows while it is read is read to its new end. A failed read
// ends the blocks as the end of the file would, after the bytes read before it.
class BlockReader {
 public:
  explicit BlockReader(InputFile& file) : file_(file), buffer_(new std::uint8_t[kReadSize]) {}

  // The next block and its length; length 0 at the end.
  const std::uint8_t* Next(std::size_t& length) {
    if (offset_ == filled_ && !end_) {
      filled_ = file_.Read(buffer_.get(), kReadSize);
      offset_ = 0;
      end_ = filled_ == 0;
    }
    length = std::min(kBlockSize, filled_ - offset_);
    const std::uint8_t* block = buffer_.get() + offset_;
    offset_ += length;
    position_ += length;
    return block;
  }

  // The read position of 8192-byte reads: every byte handed out so far.
  std::uint64_t Position() const { return position_; }

 private:
  InputFile& file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t filled_ = 0;
  std::size_t offset_ = 0;
  bool end_ = false;
  std::uint64_t position_ = 0;
};

}  // namespace

int DigestProgressPercent(std::uint64_t position, std::uint64_t size) {
  if (position >= size) return 100;
  return static_cast<int>(
      std::nearbyint(static_cast<double>(position) / static_cast<double>(size) * 100.0));
}

// Everything that belongs to one run: nested runs started from a pause have their own.
//
// Each engine knows how many bytes it was fed. A switch may be turned on during a pause (its
// engine was never started) or turned off and on again (its engine missed blocks); before such
// an engine takes the next block, or is finished, it is caught up by reading the missing bytes
// again from the open file, so a digest always covers exactly the bytes of this file.
struct TQuorHashDig::TRun {
  struct Lane {
    bool started = false;
    std::uint64_t fed = 0;
  };

  InputFile* file = nullptr;
  std::uint64_t size = 0;
  std::uint64_t digested = 0;
  TMD5Context md5{};
  TCRC16Value crc16 = 0;
  TCRC32Value crc32 = 0;
  Lane md5_lane, crc16_lane, crc32_lane;
  std::unique_ptr<std::uint8_t[]> scratch;  // for catching up, allocated when first needed

  // Starts the lane's engine if it is not started, then feeds it every digested byte it has
  // not seen. Raises when the file no longer delivers those bytes.
  template <typename FeedFn, typename InitFn>
  void CatchUp(Lane& lane, InitFn init, FeedFn feed) {
    if (!lane.started) {
      init();
      lane.started = true;
      lane.fed = 0;
    }
    if (lane.fed == digested) return;
    if (!scratch) scratch.reset(new std::uint8_t[kReadSize]);
    while (lane.fed < digested) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, digested - lane.fed));
      const std::size_t got = file->ReadAt(lane.fed, scratch.get(), want);
      if (got == 0) throw std::runtime_error("file changed while it was digested");
      feed(scratch.get(), got);
      lane.fed += got;
    }
  }
};

TQuorHashDig::TQuorHashDig(const FileSystem& files) : FDigestBits(128), FFiles(&files) {}

bool TQuorHashDig::ComputeDigests(const std::string& path, std::uint8_t (&digest)[40]) {
  if (!FUseMD5 && !FUseCRC16 && !FUseCRC32) return false;
  FCancelRequest = false;
  FProgress = 0;
  try {
    // The path is tested before it is opened, so a FIFO or a device is never opened; the open
    // file is tested again in case the path changed in between.
    if (!FFiles->IsRegularFile(path)) return false;
    const std::unique_ptr<InputFile> file = FFiles->Open(path);
    file->AdviseSequential();
    TRun run;
    run.file = file.get();
    run.size = file->Size();

    auto md5_init = [&] { FMD5Engine.Init(run.md5); };
    auto md5_feed = [&](const std::uint8_t* p, std::size_t n) { FMD5Engine.Update(run.md5, p, n); };
    auto crc16_init = [&] { FCRC16Engine.Init(run.crc16); };
    auto crc16_feed = [&](const std::uint8_t* p, std::size_t n) {
      FCRC16Engine.Update(run.crc16, p, n);
    };
    auto crc32_init = [&] { FCRC32Engine.Init(run.crc32); };
    auto crc32_feed = [&](const std::uint8_t* p, std::size_t n) {
      FCRC32Engine.Update(run.crc32, p, n);
    };
    // Brings every switched-on engine to the bytes digested so far, in the order MD5, CRC-16,
    // CRC-32; at the start this only initialises them.
    auto catch_up = [&] {
      if (FUseMD5) run.CatchUp(run.md5_lane, md5_init, md5_feed);
      if (FUseCRC16) run.CatchUp(run.crc16_lane, crc16_init, crc16_feed);
      if (FUseCRC32) run.CatchUp(run.crc32_lane, crc32_init, crc32_feed);
    };
    catch_up();

    BlockReader reader(*file);
    std::size_t n = 0;
    const std::uint8_t* block = reader.Next(n);
    int blocks_since_pause = 0;
    while (n > 0) {
      catch_up();
      if (FUseMD5) {
        md5_feed(block, n);
        run.md5_lane.fed += n;
      }
      if (FUseCRC16) {
        crc16_feed(block, n);
        run.crc16_lane.fed += n;
      }
      if (FUseCRC32) {
        crc32_feed(block, n);
        run.crc32_lane.fed += n;
      }
      run.digested += n;

      block = reader.Next(n);
      if (++blocks_since_pause >= kBlocksPerPause) {
        blocks_since_pause = 0;
        FProgress = DigestProgressPercent(reader.Position(), run.size);
        // A copy, so a hook that replaces itself stays alive until it returns.
        if (const PauseHook hook = FPauseHook) hook(reader.Position(), run.size);
      }
      // The block just read is not digested when the run stops here.
      if (FCancelRequest) break;
    }
    FProgress = 100;
    // A cancelled run's digests are thrown away, so they are not finished.
    if (FCancelRequest) return false;

    catch_up();
    if (FUseMD5) FMD5Engine.Final(digest, run.md5);
    if (FUseCRC16) FCRC16Engine.Final(run.crc16);
    if (FUseCRC32) FCRC32Engine.Final(run.crc32);
    return true;
  } catch (...) {
    // Any failure of a run, including one raised by the pause hook, is a false result.
    return false;
  }
}

bool TQuorHashDig::HashFile(const std::string& path) {
  std::uint8_t digest[40] = {};
  if (!ComputeDigests(path, digest)) return false;
  const std::string md5 = HexUpper(digest, static_cast<std::size_t>(FDigestBits / 8));
  if (FUseMD5) FMD5Text = md5;
  if (FUseCRC16) FCRC16Text = FCRC16Engine.HashText();
  if (FUseCRC32) FCRC32Text = FCRC32Engine.HashText();
  return true;
}

}  // namespace peruton
