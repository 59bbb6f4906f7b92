// The digest state of one run: engines started, fed, caught up and finished.
#include "hash/running_digests.h"

#include <algorithm>

#include "hash/hex.h"

namespace peruton {
namespace {

// Bytes read again per call when an engine catches up.
constexpr std::size_t kCatchUpChunk = 256 * 1024;

}  // namespace

RunningDigests::RunningDigests(DigestSwitches on) : on_(on) {
  for (int engine = 0; engine < kEngines; ++engine) {
    if (Switched(on, engine)) Start(engine);
  }
}

bool RunningDigests::Switched(DigestSwitches on, int engine) {
  return engine == kMd5 ? on.md5 : engine == kCrc16 ? on.crc16 : on.crc32;
}

void RunningDigests::Start(int engine) {
  if (engine == kMd5) Md5().Init(md5_);
  if (engine == kCrc16) Crc16().Init(crc16_);
  if (engine == kCrc32) Crc32().Init(crc32_);
  engines_[engine].started = true;
  engines_[engine].fed = 0;
}

void RunningDigests::Feed(int engine, const std::uint8_t* bytes, std::size_t n) {
  if (engine == kMd5) Md5().Update(md5_, bytes, n);
  if (engine == kCrc16) Crc16().Update(crc16_, bytes, n);
  if (engine == kCrc32) Crc32().Update(crc32_, bytes, n);
  engines_[engine].fed += n;
}

void RunningDigests::Update(DigestSwitches on, const std::uint8_t* bytes, std::size_t n) {
  for (int engine = 0; engine < kEngines; ++engine) {
    if (Switched(on, engine) && !engines_[engine].ahead) Feed(engine, bytes, n);
  }
  fed_ += n;
}

bool RunningDigests::Lagging(DigestSwitches on) const {
  for (int engine = 0; engine < kEngines; ++engine) {
    const Engine& e = engines_[engine];
    if (Switched(on, engine) && !e.ahead && (!e.started || e.fed != fed_)) return true;
  }
  return false;
}

void RunningDigests::CatchUp(DigestSwitches on, const Reread& reread) {
  for (int engine = 0; engine < kEngines; ++engine) {
    Engine& e = engines_[engine];
    if (!Switched(on, engine) || e.ahead) continue;
    if (!e.started) Start(engine);
    while (e.fed < fed_) {
      if (!scratch_) scratch_.reset(new std::uint8_t[kCatchUpChunk]);
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kCatchUpChunk, fed_ - e.fed));
      reread(e.fed, scratch_.get(), n);
      Feed(engine, scratch_.get(), n);
    }
  }
}

void RunningDigests::RunAhead(DigestSwitches crcs) {
  for (const int engine : {kCrc16, kCrc32}) {
    if (!Switched(crcs, engine)) continue;
    Start(engine);
    engines_[engine].ahead = true;
  }
}

void RunningDigests::TakeAhead(const CrcValues& values) {
  if (engines_[kCrc16].ahead && values.crc16) crc16_ = values.crc16_value;
  if (engines_[kCrc32].ahead && values.crc32) crc32_ = values.crc32_value;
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
  if (on.crc16) {
    Crc16 engine;
    engine.Final(crc16_);
    texts.crc16 = engine.HashText();
  }
  if (on.crc32) {
    Crc32 engine;
    engine.Final(crc32_);
    texts.crc32 = engine.HashText();
  }
  return texts;
}

}  // namespace peruton
