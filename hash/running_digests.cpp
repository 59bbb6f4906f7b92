// The digest state of one run: engines started, fed, caught up and finished.
#include "hash/running_digests.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "hash/hex.h"

namespace peruton {
namespace {

// Bytes read again per call when an engine catches up.
constexpr std::size_t kCatchUpChunk = 256 * 1024;

// Indexed by engine - kSha1, as shas_ is, so the order must match EngineIndex: kSha512 is 5 and
// kSha1 is 3, which gives entry 2.
constexpr ShaAlgorithm kShaAlgorithms[] = {ShaAlgorithm::kSha1, ShaAlgorithm::kSha256,
                                           ShaAlgorithm::kSha512};

// The finished SHA digest of `context` as upper-case hex.
std::string FinishSha(ShaContext& context) {
  // Sized for the longest digest; only the first ShaDigestSize bytes go into the text.
  std::uint8_t digest[kMaxShaDigestSize];
  context.Final(digest);
  return HexUpper(digest, ShaDigestSize(context.Algorithm()));
}

}  // namespace

RunningDigests::RunningDigests(DigestSwitches on) : on_(on) {
  for (int engine = 0; engine < kEngines; ++engine) {
    if (Switched(on, engine)) Start(engine);
  }
}

bool RunningDigests::Switched(DigestSwitches on, int engine) {
  switch (engine) {
    case kMd5:
      return on.md5;
    case kCrc16:
      return on.crc16;
    case kCrc32:
      return on.crc32;
    case kSha1:
      return on.sha1;
    case kSha256:
      return on.sha256;
    default:
      return on.sha512;
  }
}

void RunningDigests::Start(int engine) {
  if (engine == kMd5) Md5().Init(md5_);
  if (engine == kCrc16) Crc16().Init(crc16_);
  if (engine == kCrc32) Crc32().Init(crc32_);
  // Raises when the library refuses the algorithm, before the engine is marked as started.
  if (engine >= kSha1) shas_[engine - kSha1].emplace(kShaAlgorithms[engine - kSha1]);
  engines_[engine].started = true;
  engines_[engine].fed = 0;
}

void RunningDigests::Feed(int engine, const std::uint8_t* bytes, std::size_t n) {
  if (engine == kMd5) Md5().Update(md5_, bytes, n);
  if (engine == kCrc16) Crc16().Update(crc16_, bytes, n);
  if (engine == kCrc32) Crc32().Update(crc32_, bytes, n);
  if (engine >= kSha1) shas_[engine - kSha1]->Update(bytes, n);
  engines_[engine].fed += n;
}

void RunningDigests::Update(DigestSwitches on, const std::uint8_t* bytes, std::size_t n) {
  for (int engine = 0; engine < kEngines; ++engine) {
    if (Switched(on, engine) && !engines_[engine].ahead) Feed(engine, bytes, n);
  }
  // Counted once per call even for engines that were skipped; the gap between this and an engine's
  // own count is how Lagging and CatchUp find the bytes it missed.
  fed_ += n;
}

bool RunningDigests::Lagging(DigestSwitches on) const {
  for (int engine = 0; engine < kEngines; ++engine) {
    const Engine& e = engines_[engine];
    if (Switched(on, engine) && !e.ahead && (!e.started || e.fed != fed_)) return true;
  }
  return false;
}

// An engine switched on after 600,000 bytes starts at 0 and is fed 262,144, 262,144 and then
// 75,712 bytes, which brings it level with fed_.
std::optional<FileError> RunningDigests::CatchUp(DigestSwitches on, const Reread& reread) {
  for (int engine = 0; engine < kEngines; ++engine) {
    Engine& e = engines_[engine];
    // An engine run ahead keeps a count of 0 here, so without this test the whole stream would be
    // read again for it.
    if (!Switched(on, engine) || e.ahead) continue;
    if (!e.started) Start(engine);
    while (e.fed < fed_) {
      if (!scratch_) scratch_.reset(new std::uint8_t[kCatchUpChunk]);
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kCatchUpChunk, fed_ - e.fed));
      // Returns before the chunk is fed, so the engine's count still matches its state and a later
      // call resumes at the same offset.
      if (auto failure = reread(e.fed, scratch_.get(), n)) return failure;
      Feed(engine, scratch_.get(), n);
    }
  }
  return std::nullopt;
}

void RunningDigests::RunAhead(DigestSwitches ahead) {
  // Begins past kMd5, so MD5 is fed here even when `ahead` switches it on.
  for (int engine = kCrc16; engine < kEngines; ++engine) {
    if (!Switched(ahead, engine)) continue;
    // A SHA engine run ahead gets its context from the reader at the end.
    if (engine < kSha1) Start(engine);
    engines_[engine].started = true;
    engines_[engine].ahead = true;
  }
}

void RunningDigests::TakeAhead(const CrcValues& values) {
  // A value not held leaves the last one in place; the reader hands out empty values between
  // pieces.
  if (engines_[kCrc16].ahead && values.crc16) crc16_ = values.crc16_value;
  if (engines_[kCrc32].ahead && values.crc32) crc32_ = values.crc32_value;
}

void RunningDigests::TakeAheadShas(RunningDigests& reader) {
  for (int engine = kSha1; engine < kEngines; ++engine) {
    if (engines_[engine].ahead && reader.shas_[engine - kSha1]) {
      shas_[engine - kSha1] = std::move(reader.shas_[engine - kSha1]);
      // A moved-from optional still counts as filled; emptying it keeps a second call from
      // replacing the good context with a spent one.
      reader.shas_[engine - kSha1].reset();
    }
  }
}

CrcValues RunningDigests::Crcs() const {
  return CrcValues{engines_[kCrc16].started, engines_[kCrc32].started, crc16_, crc32_};
}

DigestTexts RunningDigests::Finish(DigestSwitches on) {
  DigestTexts texts;
  if (on.md5) {
    std::uint8_t digest[16];
    Md5().Final(digest, md5_);
    texts.md5 = HexUpper(digest, sizeof digest);
  }
  if (on.crc16) texts.crc16 = Crc16().Final(crc16_);
  if (on.crc32) texts.crc32 = Crc32().Final(crc32_);
  // In the order of shas_, since both are indexed by engine - kSha1.
  std::string* sha_texts[] = {&texts.sha1, &texts.sha256, &texts.sha512};
  for (int engine = kSha1; engine < kEngines; ++engine) {
    if (!Switched(on, engine)) continue;
    std::optional<ShaContext>& context = shas_[engine - kSha1];
    if (!context) throw std::logic_error("a SHA digest run ahead was not taken from its reader");
    *sha_texts[engine - kSha1] = FinishSha(*context);
    // Finishing the same SHA engine twice therefore raises the logic_error above instead of
    // reusing a finished context.
    context.reset();
  }
  return texts;
}

}  // namespace peruton
