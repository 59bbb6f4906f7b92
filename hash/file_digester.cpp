// The file digester: one pass over the file, 8192-byte blocks fed to every switched-on engine,
// a pause for the host after every 65 blocks; large files are read ahead on a second thread,
// which also runs the CRCs, so that the digest's own thread does little but MD5.
#include "hash/file_digester.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "hash/pause_schedule.h"
#include "hash/piece_reader.h"

namespace peruton {
namespace {

constexpr std::size_t kBlockSize = PieceReader::kBlockSize;
// The file is read in pieces of 32 blocks: 8 KiB read calls alone would cap a pass at a few
// GB/s, well below what the CRC kernels do.
constexpr std::size_t kReadSize = 32 * kBlockSize;

// Files from this size on are read ahead on a thread of their own; below it a thread would cost
// more than the copy it takes off the digest's path.
constexpr std::uint64_t kReadAheadFrom = 4 * kReadSize;

// The engines a reading thread runs beside the digest's own thread: the CRCs, and the SHA
// engines too when MD5 keeps the digest's thread busy, so that MD5 and SHA run side by side.
// Without MD5 the SHA engines stay on the digest's thread while the reading thread copies the
// next pieces.
DigestSwitches AheadEngines(DigestSwitches on) {
  DigestSwitches ahead{false, on.crc16, on.crc32};
  if (on.md5) {
    ahead.sha1 = on.sha1;
    ahead.sha256 = on.sha256;
    ahead.sha512 = on.sha512;
  }
  return ahead;
}

// The reader of one run: ahead on a thread of its own, which also runs AheadEngines, or
// directly.
PieceReader RunReader(InputFile& file, bool ahead, DigestSwitches on) {
  if (ahead) return PieceReader(file, kReadSize, AheadEngines(on));
  return PieceReader(file, kReadSize);
}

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
// A CRC that is on when a file is read ahead is run by the reading thread instead ("ahead"),
// over each piece while it is still in that core's cache: at the end of each piece the state
// takes the reader's value. A SHA engine beside MD5 likewise, its state taken once at the end.
// Such an engine stays so for the whole run whatever its switch does, so switched off and on
// again it has nothing to catch up.
struct FileDigester::RunState {
  RunState(InputFile& file, bool ahead, DigestSwitches on)
      : size(file.Size()), reader(RunReader(file, ahead, on)) {
    // A reader that could not have its thread reads directly: its engines then run here.
    if (ahead && reader.ReadsAhead()) digests.RunAhead(AheadEngines(on));
  }

  std::uint64_t size;
  RunningDigests digests;
  PieceReader reader;
};

FileDigester::FileDigester(const FileSystem& files) : files_(&files) {}

std::optional<FileError> FileDigester::CatchUpAll(RunState& run) {
  return run.digests.CatchUp(use_, [&](std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
    return run.reader.ReadAgain(offset, buffer, n);
  });
}

std::optional<FileError> FileDigester::FeedBlock(RunState& run, const std::uint8_t* block,
                                                 std::size_t n) {
  if (run.digests.Lagging(use_)) {
    if (auto failure = CatchUpAll(run)) return failure;
  }
  run.digests.Update(use_, block, n);
  return std::nullopt;
}

Result<bool> FileDigester::DigestBlocks(RunState& run) {
  PieceReader& reader = run.reader;
  PauseSchedule pauses;
  std::size_t n = 0;
  const std::uint8_t* block = reader.NextBlock(n);
  while (n > 0) {
    // Nothing but this loop looks at the run between two pauses, so CRCs alone, which run at
    // tens of GB/s where a call per 8192-byte block shows, are fed the blocks up to the next
    // pause in one call where they lie in one piece. MD5 is measured slower so: it keeps blocks.
    const std::uint64_t next_pause = pauses.NextPauseEnd();
    const std::uint64_t digested = run.digests.Fed();
    if (!use_.md5 && digested + n < next_pause) {
      n += reader.Extend(
          static_cast<std::size_t>(std::min<std::uint64_t>(next_pause - digested - n, kReadSize)));
    }
    if (auto failure = FeedBlock(run, block, n)) return std::move(*failure);
    block = reader.NextBlock(n);
    run.digests.TakeAhead(reader.TakeFinishedCrcs());
    // The block after the one digested is always in hand here, so the reads count as ended.
    if (const auto position = pauses.Due(run.digests.Fed(), reader.Position(), true)) {
      progress_ = DigestProgressPercent(*position, run.size);
      // A copy, so a hook that replaces itself stays alive until it returns.
      if (const PauseHook hook = pause_hook_) hook(*position, run.size);
    }
    // The block just read is not digested when the run stops here.
    if (cancel_requested_) return false;
  }
  // A run whose reads failed, or met a file whose length moved, fails with the progress of its
  // last pause.
  if (auto failure = reader.EndFailure(run.size)) return std::move(*failure);
  return true;
}

DigestResult FileDigester::Stream(InputFile& file, const DigestSwitches& asked) {
  // The reading thread passes on what its engines raised (a SHA engine the library refused), and
  // the pause hook may raise anything: each ends this run as its failure.
  try {
    file.AdviseSequential();
    // Only MD5 and SHA are slow enough to gain from a reading thread: CRCs alone run at many
    // times the speed of the copy out of the system's cache, so they read the way a plain copy
    // does.
    RunState run(file, file.Size() >= kReadAheadFrom && (use_.md5 || use_.AnySha()), use_);
    // At the start this only starts the engines: there is nothing to read again.
    if (auto failure = CatchUpAll(run)) return NotDigested(asked, std::move(*failure));

    const Result<bool> completed = DigestBlocks(run);
    // A failed run keeps the progress of its last pause.
    if (!completed) return NotDigested(asked, completed.Error());
    progress_ = 100;
    // A cancelled run's digests are thrown away, so they are not finished.
    if (!*completed) return NotDigested(asked);
    // The ahead CRCs took the reader's values after the last piece when the end was read; the
    // ahead SHA engines are taken now.
    if (RunningDigests* ahead = run.reader.AheadDigestsAtEnd()) run.digests.TakeAheadShas(*ahead);
    if (auto failure = CatchUpAll(run)) return NotDigested(asked, std::move(*failure));
    return Digested(use_, run.digests.Finish(use_));
  } catch (const std::exception& e) {
    return NotDigested(asked, FileError(e.what(), 0));
  } catch (...) {
    return NotDigested(asked, FileError(kReadErrorText, 0));
  }
}

DigestResult FileDigester::HashFile(const std::string& path) {
  const DigestSwitches asked = use_;
  if (!asked.Any()) return NotDigested(asked);
  cancel_requested_ = false;
  progress_ = 0;
  // The path is tested before it is opened, so a FIFO or a device is never opened; the open file
  // is tested again in case the path changed in between.
  const PathLookup found = files_->Lookup(path);
  if (!found.regular_file) {
    if (found.error_number == 0) return NotDigested(asked);
    return NotDigested(asked, FileError(OpenErrorText(path), found.error_number));
  }
  const Result<std::unique_ptr<InputFile>> file = files_->Open(path);
  if (!file) return NotDigested(asked, file.Error());
  return Stream(**file, asked);
}

DigestResult FileDigester::HashOpenedFile(OpenedFile opened) {
  const DigestSwitches asked = use_;
  if (!asked.Any()) return NotDigested(asked);
  cancel_requested_ = false;
  progress_ = 0;
  const std::unique_ptr<InputFile> file = ResumeOpenedFile(std::move(opened));
  if (!file) return NotDigested(asked);
  return Stream(*file, asked);
}

}  // namespace peruton
