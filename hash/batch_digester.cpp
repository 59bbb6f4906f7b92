// The batch digester: a lane per open file, each refilled with the file's next piece as soon as
// its MD5 lane has consumed the previous one.
#include "hash/batch_digester.h"

#include <memory>
#include <optional>
#include <utility>

#include "hash/file_digester.h"
#include "hash/hex.h"
#include "hash/md5_lanes.h"
#include "hash/pause_schedule.h"
#include "hash/piece_reader.h"
#include "hash/running_digests.h"

namespace peruton {
namespace {

// One piece of a file per read: 8 blocks of 8192 bytes. Sixteen lanes of these stay within a
// core's second-level cache between the read, the CRCs and the MD5 lanes.
constexpr std::size_t kPieceSize = 8 * 8192;
// Files from this size on are announced to the host as read from start to end.
constexpr std::uint64_t kAdviseFrom = 16 * kPieceSize;

BatchDigest Failed(const FileError& failure) {
  BatchDigest digest;
  digest.outcome = BatchDigest::Outcome::kFailed;
  digest.failure = failure;
  return digest;
}

}  // namespace

// One DigestAll call: the lanes and what each holds.
class BatchDigester::Run {
 public:
  Run(const BatchDigester& owner, const std::vector<std::string>& paths, const Done& done,
      std::vector<OpenedFile>* opened)
      : owner_(owner),
        paths_(paths),
        done_(done),
        opened_(opened),
        md5_(owner.kernel_),
        lanes_(md5_.Width()) {}

  void Execute() {
    for (;;) {
      bool open = false;
      for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
        Advance(lane);
        open = open || lanes_[lane].file != nullptr;
      }
      if (!open) break;
      md5_.Run();
    }
    while (next_ < paths_.size()) done_(next_++, BatchDigest{});
  }

 private:
  struct Lane {
    std::unique_ptr<InputFile> file;  // null while the lane is free
    bool ended = false;               // all read and fed; digested once the lane has run
    std::size_t index = 0;
    std::uint64_t size = 0;
    std::optional<PieceReader> reader;  // of `file`, read directly: the lanes are the overlap
    PauseSchedule pauses;
    std::optional<RunningDigests> digests;  // every engine but MD5, which runs in the lane
  };
  enum class Fed { kMore, kEnded, kStopped };

  bool StopRequested() {
    if (!stopped_ && owner_.stop_ && owner_.stop_()) stopped_ = true;
    return stopped_;
  }

  // Gives the lane new pieces until its MD5 lane has blocks waiting or no file is left.
  void Advance(std::size_t lane) {
    Lane& l = lanes_[lane];
    while (!md5_.Pending(lane)) {
      if (l.file && l.ended) {
        EndFile(lane);
        continue;
      }
      if (!l.file && !OpenNext(lane)) break;
      Fed fed;
      // A read that fails ends the file at EndFailure; what raises here is a SHA engine the
      // library refused, or the caller's progress hook.
      try {
        fed = Feed(lane);
      } catch (const std::exception& e) {
        EndFile(lane, Failed(FileError(e.what(), 0)));
        continue;
      }
      // Its last blocks may still wait in the lane: the file ends once they are compressed.
      if (fed == Fed::kEnded) l.ended = true;
      if (fed == Fed::kStopped) EndFile(lane, BatchDigest{BatchDigest::Outcome::kCancelled});
    }
  }

  // The digests of the lane's file, whose reads have all been fed and compressed.
  BatchDigest Finished(std::size_t lane) {
    DigestTexts texts;
    try {
      texts = lanes_[lane].digests->Finish();
    } catch (const std::exception& e) {  // a SHA engine the library refused
      return Failed(FileError(e.what(), 0));
    }
    if (owner_.use_.md5) {
      std::uint8_t bytes[16];
      md5_.Final(lane, bytes);
      texts.md5 = HexUpper(bytes, 16);
    }
    BatchDigest digest{BatchDigest::Outcome::kDigested};
    digest.md5 = std::move(texts.md5);
    digest.crc16 = std::move(texts.crc16);
    digest.crc32 = std::move(texts.crc32);
    digest.sha1 = std::move(texts.sha1);
    digest.sha256 = std::move(texts.sha256);
    digest.sha512 = std::move(texts.sha512);
    return digest;
  }

  // Ends the lane's file with `digest`, or, without one, with its digests when its reads ended
  // as a whole file's do.
  void EndFile(std::size_t lane, std::optional<BatchDigest> digest = std::nullopt) {
    Lane& l = lanes_[lane];
    if (!digest) {
      if (auto failure = l.reader->EndFailure(l.size)) {
        digest = Failed(*failure);
      } else {
        digest = Finished(lane);
      }
    }
    // A file that ends otherwise drops the blocks its lane still holds.
    if (digest->outcome != BatchDigest::Outcome::kDigested) md5_.Init(lane);
    l.reader.reset();
    l.file.reset();
    l.ended = false;
    done_(l.index, std::move(*digest));
  }

  // Opens the next path in the lane; false when there is none left to open.
  bool OpenNext(std::size_t lane) {
    Lane& l = lanes_[lane];
    // The first file is opened whatever the stop request says, as a digest once begun runs to
    // its first pause.
    while (next_ < paths_.size() && (next_ == 0 || !StopRequested())) {
      const std::size_t index = next_++;
      Result<std::unique_ptr<InputFile>> opened = Open(index);
      if (!opened) {
        done_(index, Failed(opened.Error()));
        continue;
      }
      l.file = std::move(*opened);
      if (!l.file) {
        done_(index, BatchDigest{BatchDigest::Outcome::kFailed});
        continue;
      }
      // A small file is read in a piece or two: the hint would only cost a call.
      if (l.file->Size() >= kAdviseFrom) l.file->AdviseSequential();
      l.index = index;
      l.size = l.file->Size();
      l.reader.emplace(*l.file, kPieceSize);
      l.pauses = PauseSchedule();
      DigestSwitches others = owner_.use_;
      others.md5 = false;
      l.digests.emplace(others);
      md5_.Init(lane);
      return true;
    }
    return false;
  }

  // The file of path `index`: the one already open for it, else the path opened when it names a
  // regular file (tested first, so a FIFO or a device is never opened); null when it surely
  // names none; the error when it cannot be examined or opened.
  Result<std::unique_ptr<InputFile>> Open(std::size_t index) {
    if (opened_ && (*opened_)[index].file) return ResumeOpenedFile(std::move((*opened_)[index]));
    const std::string& path = paths_[index];
    const PathLookup found = owner_.files_.Lookup(path);
    if (found.error_number != 0) return FileError(OpenErrorText(path), found.error_number);
    if (!found.regular_file) return std::unique_ptr<InputFile>();
    return owner_.files_.Open(path);
  }

  // Reads the lane's next piece and feeds it. The piece stays in the reader's buffer until the
  // next is asked for, which Advance does only once the MD5 lane has taken it. The reads go on
  // until one delivers nothing, so a file that grew is seen to have grown.
  Fed Feed(std::size_t lane) {
    Lane& l = lanes_[lane];
    std::size_t n = 0;
    const std::uint8_t* piece = l.reader->NextPiece(n);
    if (n > 0) {
      l.digests->UpdateAllButMd5(piece, n);
      if (owner_.use_.md5) md5_.Give(lane, piece, n);
    }
    const std::uint64_t position = l.reader->Position();
    while (const auto reported = l.pauses.Due(position, position, n < kPieceSize)) {
      if (owner_.progress_) {
        owner_.progress_(l.index, *reported, l.size, DigestProgressPercent(*reported, l.size));
      }
      if (StopRequested()) return Fed::kStopped;
    }
    return n == 0 ? Fed::kEnded : Fed::kMore;
  }

  const BatchDigester& owner_;
  const std::vector<std::string>& paths_;
  const Done& done_;
  std::vector<OpenedFile>* opened_;
  md5::Md5Lanes md5_;
  std::vector<Lane> lanes_;
  std::size_t next_ = 0;
  bool stopped_ = false;
};

BatchDigester::BatchDigester(const FileSystem& files, md5::LaneKernel kernel)
    : files_(files), kernel_(kernel) {}

void BatchDigester::SetUse(bool md5, bool crc16, bool crc32) {
  use_ = DigestSwitches{md5, crc16, crc32};
}

void BatchDigester::SetUse(DigestSwitches on) {
  use_ = on;
}

std::size_t BatchDigester::Width() const {
  return md5::LaneWidth(kernel_);
}

void BatchDigester::DigestAll(const std::vector<std::string>& paths, const Done& done,
                              std::vector<OpenedFile>* opened) {
  if (!use_.Any()) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      done(i, BatchDigest{BatchDigest::Outcome::kFailed});
    }
    return;
  }
  Run(*this, paths, done, opened).Execute();
}

}  // namespace peruton
