// The file digester: one pass over the file, 8192-byte blocks fed to every switched-on engine,
// a pause for the host after every 65 blocks; large files are read ahead on a second thread,
// which also runs the CRCs, so that the digest's own thread does little but MD5.
#include "hash/file_digester.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "hash/hex.h"
#include "hash/pause_schedule.h"
#include "hash/running_digests.h"

namespace peruton {
namespace {

constexpr std::size_t kBlockSize = 8192;
// The file is read in pieces of 32 blocks: 8 KiB read calls alone would cap a pass at a few
// GB/s, well below what the CRC kernels do.
constexpr std::size_t kReadSize = 32 * kBlockSize;

// Files from this size on are read ahead on a thread of their own; below it a thread would cost
// more than the copy it takes off the digest's path.
constexpr std::uint64_t kReadAheadFrom = 4 * kReadSize;
// Pieces read ahead at most. A reader that has filled them all sleeps until half are free, so
// that it is woken once per kAheadPieces / 2 pieces, not once per piece.
constexpr std::size_t kAheadPieces = 16;
constexpr std::size_t kRefillAt = kAheadPieces / 2;

// CRCs that a source keeps over every byte it has read, from the start of the file.
struct SourceCrcs {
  bool crc16 = false;
  bool crc32 = false;
  Crc16Value crc16_value = 0;
  Crc32Value crc32_value = 0;
};

// Where the pieces of a file come from: read when asked for, or read ahead by a thread. The file
// is used by one thread at a time, so positioned reads never meet a running Read.
class PieceSource {
 public:
  virtual ~PieceSource() = default;
  // The next piece of up to kReadSize bytes; an empty one at the end. The piece given before is
  // given up.
  virtual const std::uint8_t* Next(std::size_t& length) = 0;
  // The CRCs the source keeps, over every byte up to the end of the piece given last.
  virtual SourceCrcs CrcsAfterPiece() const { return {}; }
  // Keeps the source off the file until Resume, for positioned reads of the caller.
  virtual void Hold() {}
  virtual void Resume() {}
};

class DirectSource final : public PieceSource {
 public:
  explicit DirectSource(InputFile& file) : file_(file), buffer_(new std::uint8_t[kReadSize]) {}
  const std::uint8_t* Next(std::size_t& length) override {
    length = file_.Read(buffer_.get(), kReadSize);
    return buffer_.get();
  }

 private:
  InputFile& file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

// Reads up to kAheadPieces pieces ahead of the digest, so that the copy out of the system's cache
// runs beside the digest work; the CRCs asked for are run there too, over each piece as it is
// read. A read that delivers nothing is not taken as the end until it is made again with every
// piece before it digested, as a direct read would be made: a file that grows during a pause is
// read to its new end all the same.
class AheadSource final : public PieceSource {
 public:
  AheadSource(InputFile& file, bool crc16, bool crc32) : file_(file) {
    running_.crc16 = crc16;
    running_.crc32 = crc32;
    Crc16().Init(running_.crc16_value);
    Crc32().Init(running_.crc32_value);
    for (auto& piece : pieces_) piece.bytes.reset(new std::uint8_t[kReadSize]);
    thread_ = std::thread([this] { ReadLoop(); });
  }
  ~AheadSource() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  AheadSource(const AheadSource&) = delete;
  AheadSource& operator=(const AheadSource&) = delete;

  const std::uint8_t* Next(std::size_t& length) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_piece_) {
      head_ = (head_ + 1) % kAheadPieces;
      --ready_;
      holding_piece_ = false;
    }
    waiting_ = true;
    if (ready_ <= kRefillAt) changed_.notify_all();
    changed_.wait(lock, [this] { return ready_ > 0 || ended_; });
    waiting_ = false;
    if (ready_ == 0) {
      if (failure_) std::rethrow_exception(failure_);
      length = 0;
      return nullptr;
    }
    holding_piece_ = true;
    given_crcs_ = pieces_[head_].crcs;
    length = pieces_[head_].length;
    return pieces_[head_].bytes.get();
  }

  SourceCrcs CrcsAfterPiece() const override { return given_crcs_; }

  void Hold() override {
    std::unique_lock<std::mutex> lock(mutex_);
    hold_ = true;
    changed_.wait(lock, [this] { return !reading_; });
  }
  void Resume() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }

 private:
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
    SourceCrcs crcs;  // the kept CRCs after this piece
  };

  void ReadLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    bool confirm_end = false;  // the last read delivered nothing
    bool filling = true;       // not yet filled every piece since the last wait
    for (;;) {
      changed_.wait(lock, [&] {
        return stop_ || (!hold_ && ready_ < kAheadPieces && (filling || ready_ <= kRefillAt) &&
                         (!confirm_end || (ready_ == 0 && waiting_)));
      });
      if (stop_) return;
      filling = ready_ + 1 < kAheadPieces;
      Piece& piece = pieces_[(head_ + ready_) % kAheadPieces];
      reading_ = true;
      lock.unlock();
      std::size_t n = 0;
      std::exception_ptr failure;
      try {
        n = file_.Read(piece.bytes.get(), kReadSize);
      } catch (...) {
        failure = std::current_exception();
      }
      if (running_.crc16) Crc16().Update(running_.crc16_value, piece.bytes.get(), n);
      if (running_.crc32) Crc32().Update(running_.crc32_value, piece.bytes.get(), n);
      piece.crcs = running_;
      lock.lock();
      reading_ = false;
      if (failure || (n == 0 && confirm_end)) {
        failure_ = failure;
        ended_ = true;
        changed_.notify_all();
        return;
      }
      confirm_end = n == 0;
      if (n > 0) {
        piece.length = n;
        ++ready_;
      }
      changed_.notify_all();
    }
  }

  InputFile& file_;
  Piece pieces_[kAheadPieces];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t head_ = 0;   // the piece given out last, or to be given out next
  std::size_t ready_ = 0;  // pieces read and not given up, from head_ on
  bool holding_piece_ = false;
  bool waiting_ = false;  // the digest waits in Next
  bool reading_ = false;
  bool hold_ = false;
  bool ended_ = false;
  bool stop_ = false;
  SourceCrcs running_;     // reading thread only: the CRCs after the last piece read
  SourceCrcs given_crcs_;  // digest thread only
  std::exception_ptr failure_;
  std::thread thread_;
};

// Hands out a file in the blocks that 8192-byte reads would deliver (full blocks, then a short
// one at the end), from pieces of 32 blocks. Like those reads it stops only at a read that
// delivers nothing, so a file that grows while it is read is read to its new end. A failed read
// ends the blocks as the end of the file would, after the bytes read before it.
class BlockReader {
 public:
  explicit BlockReader(PieceSource& source) : source_(source) {}

  // The next block and its length; length 0 at the end.
  const std::uint8_t* Next(std::size_t& length) {
    if (offset_ == filled_ && !end_) {
      // Every block of the piece in hand has been handed out: its CRCs are final.
      finished_crcs_ = source_.CrcsAfterPiece();
      piece_ = source_.Next(filled_);
      offset_ = 0;
      end_ = filled_ == 0;
    }
    length = std::min(kBlockSize, filled_ - offset_);
    const std::uint8_t* block = piece_ + offset_;
    offset_ += length;
    position_ += length;
    return block;
  }

  // Hands out up to `most` more bytes of the piece in hand, right after the block given last, as
  // the blocks that follow it would be; fewer where the piece ends. Returns how many.
  std::size_t Extend(std::size_t most) {
    const std::size_t more = std::min(most, filled_ - offset_);
    offset_ += more;
    position_ += more;
    return more;
  }

  // The read position of 8192-byte reads: every byte handed out so far.
  std::uint64_t Position() const { return position_; }

  // The source's CRCs after the last piece whose blocks have all been handed out; taken once.
  SourceCrcs TakeFinishedCrcs() { return std::exchange(finished_crcs_, SourceCrcs{}); }

 private:
  PieceSource& source_;
  SourceCrcs finished_crcs_;
  const std::uint8_t* piece_ = nullptr;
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
//
// A CRC lane that is on when a file is read ahead is run by the reading thread instead
// ("ahead"), over each piece while it is still in that core's cache: at the end of each piece the
// lane takes the reader's value. It stays so for the whole run whatever its switch does, so
// switched off and on again it has nothing to catch up.
struct FileDigester::RunState {
  struct Lane {
    bool started = false;
    bool ahead = false;
    std::uint64_t fed = 0;  // the bytes the lane's value covers, unless it runs ahead
  };

  InputFile* file = nullptr;
  PieceSource* source = nullptr;  // kept off the file while catching up
  std::uint64_t size = 0;
  std::uint64_t digested = 0;
  Md5Context md5{};
  Crc16Value crc16 = 0;
  Crc32Value crc32 = 0;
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
    struct Held {
      PieceSource& source;
      explicit Held(PieceSource& s) : source(s) { source.Hold(); }
      ~Held() { source.Resume(); }
    } held(*source);
    while (lane.fed < digested) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kReadSize, digested - lane.fed));
      const std::size_t got = file->ReadAt(lane.fed, scratch.get(), want);
      // Positioned reads tell no error number: the bytes are simply not there.
      if (got == 0) throw FileError(kReadErrorText, 0);
      feed(scratch.get(), got);
      lane.fed += got;
    }
  }

  // Takes the reader's CRCs for the ahead lanes after a piece.
  void TakeAhead(const SourceCrcs& crcs) {
    if (crc16_lane.ahead && crcs.crc16) crc16 = crcs.crc16_value;
    if (crc32_lane.ahead && crcs.crc32) crc32 = crcs.crc32_value;
  }
};

FileDigester::FileDigester(const FileSystem& files) : digest_bits_(128), files_(&files) {}

bool FileDigester::ComputeDigests(const std::string& path, std::uint8_t (&digest)[40]) {
  if (!use_md5_ && !use_crc16_ && !use_crc32_) return false;
  cancel_requested_ = false;
  progress_ = 0;
  try {
    // The path is tested before it is opened, so a FIFO or a device is never opened; the open
    // file is tested again in case the path changed in between.
    const PathLookup found = files_->Lookup(path);
    if (!found.regular_file) {
      if (found.error_number != 0) throw FileError(OpenErrorText(path), found.error_number);
      return false;
    }
    const std::unique_ptr<InputFile> file = files_->Open(path);
    return Stream(*file, digest);
  } catch (const FileError& e) {
    failure_ = e;
    return false;
  }
}

void FileDigester::CatchUpAll(RunState& run) {
  if (use_md5_) {
    run.CatchUp(
        run.md5_lane, [&] { md5_.Init(run.md5); },
        [&](const std::uint8_t* p, std::size_t n) { md5_.Update(run.md5, p, n); });
  }
  if (use_crc16_ && !run.crc16_lane.ahead) {
    run.CatchUp(
        run.crc16_lane, [&] { crc16_.Init(run.crc16); },
        [&](const std::uint8_t* p, std::size_t n) { crc16_.Update(run.crc16, p, n); });
  }
  if (use_crc32_ && !run.crc32_lane.ahead) {
    run.CatchUp(
        run.crc32_lane, [&] { crc32_.Init(run.crc32); },
        [&](const std::uint8_t* p, std::size_t n) { crc32_.Update(run.crc32, p, n); });
  }
}

void FileDigester::FeedBlock(RunState& run, const std::uint8_t* block, std::size_t n) {
  CatchUpAll(run);
  if (use_md5_) {
    md5_.Update(run.md5, block, n);
    run.md5_lane.fed += n;
  }
  if (use_crc16_ && !run.crc16_lane.ahead) {
    crc16_.Update(run.crc16, block, n);
    run.crc16_lane.fed += n;
  }
  if (use_crc32_ && !run.crc32_lane.ahead) {
    crc32_.Update(run.crc32, block, n);
    run.crc32_lane.fed += n;
  }
  run.digested += n;
}

bool FileDigester::DigestBlocks(RunState& run) {
  BlockReader reader(*run.source);
  PauseSchedule pauses;
  std::size_t n = 0;
  const std::uint8_t* block = reader.Next(n);
  while (n > 0) {
    // Nothing but this loop looks at the run between two pauses, so CRCs alone, which run at
    // tens of GB/s where a call per 8192-byte block shows, are fed the blocks up to the next
    // pause in one call where they lie in one piece. MD5 is measured slower so: it keeps blocks.
    const std::uint64_t next_pause = pauses.NextPauseEnd();
    if (!use_md5_ && run.digested + n < next_pause) {
      n += reader.Extend(static_cast<std::size_t>(
          std::min<std::uint64_t>(next_pause - run.digested - n, kReadSize)));
    }
    FeedBlock(run, block, n);
    block = reader.Next(n);
    run.TakeAhead(reader.TakeFinishedCrcs());
    // The block after the one digested is always in hand here, so the reads count as ended.
    if (const auto position = pauses.Due(run.digested, reader.Position(), true)) {
      progress_ = DigestProgressPercent(*position, run.size);
      // A copy, so a hook that replaces itself stays alive until it returns.
      if (const PauseHook hook = pause_hook_) hook(*position, run.size);
    }
    // The block just read is not digested when the run stops here.
    if (cancel_requested_) return false;
  }
  // A run whose reads failed, or met a file whose length moved, fails with the progress of its
  // last pause.
  if (auto failure = ReadEndFailure(*run.file, reader.Position(), run.size)) throw *failure;
  return true;
}

bool FileDigester::Stream(InputFile& file, std::uint8_t (&digest)[40]) {
  try {
    file.AdviseSequential();
    RunState run;
    run.file = &file;
    run.size = file.Size();
    std::unique_ptr<PieceSource> source;
    // Only MD5 is slow enough to gain from a reading thread: CRCs alone run at many times the
    // speed of the copy out of the system's cache, so they read the way a plain copy does.
    if (run.size >= kReadAheadFrom && use_md5_) {
      run.crc16_lane.ahead = run.crc16_lane.started = use_crc16_;
      run.crc32_lane.ahead = run.crc32_lane.started = use_crc32_;
      if (use_crc16_) crc16_.Init(run.crc16);
      if (use_crc32_) crc32_.Init(run.crc32);
      source = std::make_unique<AheadSource>(file, run.crc16_lane.ahead, run.crc32_lane.ahead);
    } else {
      source = std::make_unique<DirectSource>(file);
    }
    run.source = source.get();
    CatchUpAll(run);  // at the start this only initialises the engines

    const bool completed = DigestBlocks(run);
    progress_ = 100;
    // A cancelled run's digests are thrown away, so they are not finished. It failed in nothing,
    // whatever a run nested in one of its pauses left behind.
    if (!completed) {
      failure_.reset();
      return false;
    }
    // The ahead lanes took the reader's values after the last piece when the end was read.
    CatchUpAll(run);
    if (use_md5_) md5_.Final(digest, run.md5);
    if (use_crc16_) crc16_.Final(run.crc16);
    if (use_crc32_) crc32_.Final(run.crc32);
    return true;
  } catch (const FileError& e) {
    failure_ = e;
    return false;
  } catch (const std::exception& e) {
    // Any other failure of a run, including one raised by the pause hook, is a false result.
    failure_ = FileError(e.what(), 0);
    return false;
  } catch (...) {
    failure_ = FileError(kReadErrorText, 0);
    return false;
  }
}

bool FileDigester::HashFile(const std::string& path) {
  std::uint8_t digest[40] = {};
  failure_.reset();
  if (!ComputeDigests(path, digest)) return false;
  return TakeResults(digest);
}

bool FileDigester::HashOpenedFile(OpenedFile opened) {
  std::uint8_t digest[40] = {};
  failure_.reset();
  if (!use_md5_ && !use_crc16_ && !use_crc32_) return false;
  cancel_requested_ = false;
  progress_ = 0;
  const std::unique_ptr<InputFile> file = ResumeOpenedFile(std::move(opened));
  if (!file || !Stream(*file, digest)) return false;
  return TakeResults(digest);
}

bool FileDigester::TakeResults(const std::uint8_t (&digest)[40]) {
  failure_.reset();  // a run nested in one of this run's pauses may have failed
  const std::string md5 = HexUpper(digest, static_cast<std::size_t>(digest_bits_ / 8));
  if (use_md5_) md5_text_ = md5;
  if (use_crc16_) crc16_text_ = crc16_.HashText();
  if (use_crc32_) crc32_text_ = crc32_.HashText();
  return true;
}

}  // namespace peruton
