// Digests of many files at once: one MD5 lane per file on the widest lane kernel, CRC-16, CRC-32
// and the SHA engines of each piece right after it is read, while it is in cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hash/md5_lane_kernels.h"
#include "hash/running_digests.h"
#include "platform/file.h"

namespace peruton {

// What the batch gave for one file.
struct [[nodiscard]] BatchDigest {
  enum class Outcome {
    kDigested,    // the texts of the digests asked for belong to the file
    kFailed,      // not a regular file, could not be opened, or a failure while digesting
    kCancelled,   // started, then stopped by the stop request
    kNotStarted,  // the stop request came before the file was opened
  };
  Outcome outcome = Outcome::kNotStarted;
  // Upper-case hex digits of the digests asked for, when digested.
  std::string md5{}, crc16{}, crc32{}, sha1{}, sha256{}, sha512{};
  // Why a failed file failed, when the system said so: an open or read that failed, a path that
  // could not be examined, a length that moved while it was read. Empty for a path that is
  // surely no regular file, and when no digest was asked for.
  std::optional<FileError> failure{};
};

class BatchDigester {
 public:
  // Files are read through `files`, which must outlive the digester. The lane kernel decides how
  // many files are read at once.
  explicit BatchDigester(const FileSystem& files = HostFileSystem(),
                         md5::LaneKernel kernel = md5::ActiveLaneKernel());

  // The digests to compute. With none on, DigestAll reads nothing and every file fails.
  void SetUse(bool md5, bool crc16, bool crc32);
  void SetUse(DigestSwitches on);
  // Files digested side by side.
  std::size_t Width() const;

  // Called after every 65 blocks of 8192 bytes of a file (532,480 bytes), with the file's index,
  // the bytes read of it, its size taken when it was opened and the percentage the single-file
  // digester would show (rounded, an exact half to even, 100 once the size is passed). A hook
  // that raises makes that file fail.
  using ProgressHook = std::function<void(std::size_t file, std::uint64_t position,
                                          std::uint64_t size, int percent)>;
  void SetProgressHook(ProgressHook hook) { progress_ = std::move(hook); }
  // Asked where the single-file digester tests its cancel request, at each file's pauses (after
  // each progress call), and before each file but the first is opened. Once it returns true, a
  // file being read ends as cancelled at its next pause (one that ends before is digested) and
  // no further file is opened.
  void SetStopRequest(std::function<bool()> stop) { stop_ = std::move(stop); }

  // Digests every path, each lane taking the next path when its file ends, and calls
  // done(index, digest) for every path once, in the order the files finish (a path not started
  // because of the stop request last). Gives the same texts and failures as FileDigester for
  // every file: a read that fails, or a file whose reads end before or run past its length at the
  // open, fails that file. Never raises from a file's failure.
  // `opened`, when given, holds for each path either nothing or the file already open at that
  // path (a regular file), which is taken and read instead of opening the path again.
  using Done = std::function<void(std::size_t index, BatchDigest digest)>;
  void DigestAll(const std::vector<std::string>& paths, const Done& done,
                 std::vector<OpenedFile>* opened = nullptr);

 private:
  class Run;

  const FileSystem& files_;
  md5::LaneKernel kernel_;
  DigestSwitches use_;
  ProgressHook progress_;
  std::function<bool()> stop_;
};

}  // namespace peruton
