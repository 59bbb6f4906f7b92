// The digest state of one run, whoever reads for it (a file, a lane of many files, a stream):
// which engines are started, their running values, the bytes each was fed and the bytes of the
// stream so far. It never reads: a reader feeds it, and brings back the bytes an engine missed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hash/crc16.h"
#include "hash/crc32.h"
#include "hash/md5.h"
#include "hash/sha.h"
#include "platform/file.h"

namespace peruton {

struct DigestSwitches {
  bool md5 = false;
  bool crc16 = false;
  bool crc32 = false;
  bool sha1 = false;
  bool sha256 = false;
  bool sha512 = false;
  bool AnySha() const { return sha1 || sha256 || sha512; }
  bool Any() const { return md5 || crc16 || crc32 || AnySha(); }
};

// Finished digests as upper-case hex texts; empty for the engines that were off.
struct [[nodiscard]] DigestTexts {
  std::string md5, crc16, crc32, sha1, sha256, sha512;
};

// CRC values kept apart from a run's state, by a reader that runs them on its own thread.
struct [[nodiscard]] CrcValues {
  bool crc16 = false;  // crc16_value holds a value
  bool crc32 = false;
  Crc16Value crc16_value = 0;
  Crc32Value crc32_value = 0;
};

class RunningDigests {
 public:
  // Starts every engine that `on` switches on; the stream is at its start. `on` is also what the
  // calls without switches feed and finish.
  explicit RunningDigests(DigestSwitches on = {});

  // Feeds the next `n` bytes of the stream to every engine of `on` that does not run ahead, in
  // the order MD5, CRC-16, CRC-32, SHA-1, SHA-256, SHA-512; those engines must be started and
  // caught up (Lagging false). Every byte counts in Fed(), whichever engines take it. Raises
  // what a SHA engine raises.
  void Update(DigestSwitches on, const std::uint8_t* bytes, std::size_t n);
  void Update(const std::uint8_t* bytes, std::size_t n) { Update(on_, bytes, n); }
  // The same for every engine but MD5, for a caller that runs MD5 elsewhere (the lanes).
  void UpdateAllButMd5(const std::uint8_t* bytes, std::size_t n) {
    DigestSwitches others = on_;
    others.md5 = false;
    Update(others, bytes, n);
  }

  // True when an engine of `on` that does not run ahead is not started or has missed bytes of
  // the stream: a switch turned on, or off and on again, since the stream began.
  bool Lagging(DigestSwitches on) const;
  // Fills `buffer` with the `n` bytes of the stream from `offset` again; the failure when it
  // cannot.
  using Reread = std::function<std::optional<FileError>(std::uint64_t offset, std::uint8_t* buffer,
                                                        std::size_t n)>;
  // Starts the engines of `on` that are not started and feeds every engine of `on` that does not
  // run ahead the bytes it missed, read again through `reread`, so that each covers the whole
  // stream so far. Stops at the first failure of `reread` and returns it.
  [[nodiscard]] std::optional<FileError> CatchUp(DigestSwitches on, const Reread& reread);

  // The engines but MD5 that `ahead` switches on are run by a reader from the start of the
  // stream: they take the reader's values (the CRCs through TakeAhead, the SHA engines through
  // TakeAheadShas at the end), and are never fed or caught up here for the rest of the run.
  void RunAhead(DigestSwitches ahead);
  // Takes the values of the CRCs that run ahead from `values`, where it holds them.
  void TakeAhead(const CrcValues& values);
  // Takes the SHA engines that run ahead from `reader`, the reader's own state, once it has fed
  // them the whole stream.
  void TakeAheadShas(RunningDigests& reader);
  // The running values of the started CRCs.
  CrcValues Crcs() const;

  // Finishes the engines of `on`, which must be caught up; they take no further bytes. Raises
  // what a SHA engine raises, and std::logic_error for a SHA engine run ahead and not taken.
  DigestTexts Finish(DigestSwitches on);
  DigestTexts Finish() { return Finish(on_); }

  // The bytes of the stream fed so far.
  std::uint64_t Fed() const { return fed_; }

 private:
  enum EngineIndex { kMd5, kCrc16, kCrc32, kSha1, kSha256, kSha512, kEngines };
  struct Engine {
    bool started = false;
    bool ahead = false;
    std::uint64_t fed = 0;  // the bytes its value covers, unless it runs ahead
  };
  static bool Switched(DigestSwitches on, int engine);
  void Start(int engine);
  void Feed(int engine, const std::uint8_t* bytes, std::size_t n);

  DigestSwitches on_;
  Engine engines_[kEngines];
  Md5Context md5_{};
  Crc16Value crc16_ = 0;
  Crc32Value crc32_ = 0;
  std::optional<ShaContext> shas_[3];  // SHA-1, SHA-256, SHA-512, while started
  std::uint64_t fed_ = 0;
  std::unique_ptr<std::uint8_t[]> scratch_;  // for catching up, allocated when first needed
};

}  // namespace peruton
