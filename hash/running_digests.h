// The digest state of one run, whoever reads for it (a file, a lane of many files, a stream):
// which engines are started, their running values, the bytes each was fed and the bytes of the
// stream so far. It never reads: a reader feeds it, and brings back the bytes an engine missed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hash/crc16.h"
#include "hash/crc32.h"
#include "hash/md5.h"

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

// CRC values kept apart from a run's state, by a reader that runs them on its own thread.
struct CrcValues {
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
  // the order MD5, CRC-16, CRC-32; those engines must be started and caught up (Lagging false).
  // Every byte counts in Fed(), whichever engines take it.
  void Update(DigestSwitches on, const std::uint8_t* bytes, std::size_t n);
  void Update(const std::uint8_t* bytes, std::size_t n) { Update(on_, bytes, n); }
  // The same for the CRCs alone, for a caller that runs MD5 elsewhere (the lanes).
  void UpdateCrcs(const std::uint8_t* bytes, std::size_t n) {
    Update(DigestSwitches{false, on_.crc16, on_.crc32}, bytes, n);
  }

  // True when an engine of `on` that does not run ahead is not started or has missed bytes of
  // the stream: a switch turned on, or off and on again, since the stream began.
  bool Lagging(DigestSwitches on) const;
  // Fills `buffer` with the `n` bytes of the stream from `offset` again, or raises FileError.
  using Reread = std::function<void(std::uint64_t offset, std::uint8_t* buffer, std::size_t n)>;
  // Starts the engines of `on` that are not started and feeds every engine of `on` that does not
  // run ahead the bytes it missed, read again through `reread`, so that each covers the whole
  // stream so far. Raises what `reread` raises.
  void CatchUp(DigestSwitches on, const Reread& reread);

  // The CRCs that `crcs` switches on are run by a reader from the start of the stream: they are
  // started now, take the reader's values through TakeAhead, and are never fed or caught up here
  // for the rest of the run.
  void RunAhead(DigestSwitches crcs);
  // Takes the values of the CRCs that run ahead from `values`, where it holds them.
  void TakeAhead(const CrcValues& values);
  // The running values of the started CRCs.
  CrcValues Crcs() const;

  // Finishes the engines of `on`, which must be caught up; they take no further bytes.
  DigestTexts Finish(DigestSwitches on);
  DigestTexts Finish() { return Finish(on_); }

  // The bytes of the stream fed so far.
  std::uint64_t Fed() const { return fed_; }

 private:
  enum EngineIndex { kMd5, kCrc16, kCrc32, kEngines };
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
  std::uint64_t fed_ = 0;
  std::unique_ptr<std::uint8_t[]> scratch_;  // for catching up, allocated when first needed
};

}  // namespace peruton
